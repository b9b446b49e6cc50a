#include "screens/workspace/keystore_dialog.h"

#include "core/text.h"
#include "screens/workspace/captioned_field.h"
#include "tools/project_tools.h"
#include "tools/release_signing.h"

#include <QLineEdit>
#include <QPushButton>

KeystoreDialog::KeystoreDialog(QWidget *parent)
    : ScreenDialog(titleText(), Closing::ButtonsOnly, parent)
{
    setObjectName(QStringLiteral("keystoreDialog"));
    m_alias =
        addCaptionedField(body(), QStringLiteral("Alias"), QStringLiteral("Enter keystore alias"));
    // The hint names the length that is checked, not a number of its own.
    m_password = addCaptionedField(body(), QStringLiteral("Password"),
                                   QStringLiteral("Enter keystore password (minimum %1)")
                                       .arg(ReleaseSigning::minimumPasswordLength));
    maskField(m_password);
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    QPushButton *generate = addButton(QStringLiteral("Generate"), ButtonStyle::Blue);
    setEnterButton(generate);
    connect(generate, &QPushButton::clicked, this, [this] {
        const QString alias = trim(m_alias->text());
        // A password of spaces is still a password; the service judges its length.
        const QString password = m_password->text();
        if (alias.isEmpty() || password.isEmpty())
            return;
        if (showProblem(ProjectTools::problemWith(KeystoreValues{alias, password})))
            return;
        accept();
        Q_EMIT generateRequested(alias, password);
    });
    setInitialFocus(m_alias);
}
