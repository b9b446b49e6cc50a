/*
 * Builds a message dialog with two buttons. showOver() creates it and opens it above a screen, and
 * that screen is kept so the upgrade button can later find its navigator.
 */
#include "screens/no_credits_dialog.h"

#include "shell/navigator.h"
#include "shell/routes.h"

#include <QPointer>
#include <QPushButton>

QString NoCreditsDialog::messageText()
{
    return QStringLiteral(
        "You have exhausted your monthly free credits. Please upgrade your plan to "
        "continue using AI features.");
}

NoCreditsDialog::NoCreditsDialog(QWidget *screen) : ScreenDialog(titleText(), Closing::Dismissible)
{
    setObjectName(QStringLiteral("noCreditsDialog"));
    addMessage(messageText());
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("Upgrade Plan"), ButtonStyle::Blue), &QPushButton::clicked,
            this, [this, screen = QPointer<QWidget>(screen)] {
                // The navigator is fetched before accept(), so the step after closing needs
                // neither the dialog nor the screen. If the screen was destroyed meanwhile, the
                // QPointer is null and the dialog just closes.
                Navigator *navigator = screen ? Navigator::of(screen) : nullptr;
                accept();
                if (navigator)
                    navigator->replaceNamed(Routes::home);
            });
}

NoCreditsDialog *NoCreditsDialog::showOver(QWidget *screen)
{
    auto *dialog = new NoCreditsDialog(screen);
    dialog->openOver(screen);
    return dialog;
}
