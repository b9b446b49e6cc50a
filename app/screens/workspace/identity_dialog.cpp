/*
 * Two factories share one private constructor and differ in title, hint, trimming and the function
 * that wraps the text as tool values. "Update" runs that function and lets ProjectTools judge the
 * result; only a value without a problem closes the dialog and is emitted.
 */
#include "screens/workspace/identity_dialog.h"

#include "core/text.h"
#include "screens/workspace/captioned_field.h"

#include <QLineEdit>
#include <QPushButton>

IdentityDialog *IdentityDialog::appName(QWidget *parent)
{
    auto *dialog = new IdentityDialog(
        // The rule AppIdentity::appNameProblem checks: anything but empty or holding "=".
        QStringLiteral("Change App Name"), QStringLiteral("Quelvo App (spaces allowed, no \"=\")"),
        false, [](const QString &name) -> ProjectToolValues { return AppNameValues{name}; },
        parent);
    dialog->setObjectName(QStringLiteral("appNameDialog"));
    return dialog;
}

IdentityDialog *IdentityDialog::packageName(const QString &currentId, QWidget *parent)
{
    auto *dialog = new IdentityDialog(
        QStringLiteral("Change Package Name"), QStringLiteral("com.quelvo.app"), true,
        [](const QString &id) -> ProjectToolValues { return PackageNameValues{id}; }, parent);
    dialog->setObjectName(QStringLiteral("packageNameDialog"));
    // The usual change is to a part of the id, so it starts from the one in use.
    dialog->m_field->setText(currentId);
    // Typing at once replaces the whole id, while moving the cursor first keeps it for editing.
    dialog->m_field->selectAll();
    return dialog;
}

IdentityDialog::IdentityDialog(const QString &title, const QString &hint, bool trimmed,
                               ProjectToolValues (*valuesOf)(const QString &), QWidget *parent)
    : ScreenDialog(title, Closing::ButtonsOnly, parent),
      m_field(addCaptionedField(body(), QString(), hint))
{
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    QPushButton *update = addButton(QStringLiteral("Update"), ButtonStyle::Blue);
    setEnterButton(update);
    connect(update, &QPushButton::clicked, this, [this, trimmed, valuesOf] {
        // Untrimmed, an app name of one space is not empty and goes on to the tool's check; a
        // package name of one space becomes empty and stops here.
        const QString value = trimmed ? trim(m_field->text()) : m_field->text();
        if (value.isEmpty())
            return;
        if (showProblem(ProjectTools::problemWith(valuesOf(value))))
            return;
        accept();
        Q_EMIT updateRequested(value);
    });
    setInitialFocus(m_field);
}
