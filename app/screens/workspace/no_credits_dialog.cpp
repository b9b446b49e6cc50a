/*
 * Tells the user that the free credits are used up and offers the way to the home route. "Upgrade
 * Plan" closes the dialog, then either leaves at once or hands the leaving to the guard.
 */
#include "screens/workspace/no_credits_dialog.h"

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

NoCreditsDialog::NoCreditsDialog(QWidget *screen, LeaveGuard guard)
    : ScreenDialog(titleText(), Closing::Dismissible)
{
    setObjectName(QStringLiteral("noCreditsDialog"));
    addMessage(messageText());
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    // The screen may be destroyed while the dialog is open, so it is held by a guarded pointer.
    connect(addButton(QStringLiteral("Upgrade Plan"), ButtonStyle::Blue), &QPushButton::clicked,
            this, [this, screen = QPointer<QWidget>(screen), guard = std::move(guard)] {
                accept();
                std::function<void()> leave = [screen] {
                    // Looked up only when leaving actually happens, which a guard may delay; with
                    // the screen or its navigator gone, nothing happens.
                    if (Navigator *navigator = screen ? Navigator::of(screen) : nullptr)
                        navigator->replaceNamed(Routes::home);
                };
                if (guard)
                    guard(std::move(leave));
                else
                    leave();
            });
}

NoCreditsDialog *NoCreditsDialog::showOver(QWidget *screen, LeaveGuard guard)
{
    auto *dialog = new NoCreditsDialog(screen, std::move(guard));
    dialog->openOver(screen);
    return dialog;
}
