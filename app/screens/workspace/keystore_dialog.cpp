/*
 * Collects the alias and password for a new upload key and emits them through generateRequested
 * once they pass. The checks run in order: empty fields, the tool's own judgement of the values,
 * then the tick that a project with existing signing requires. A failed check returns before
 * accept(), so the dialog stays open with what was typed.
 */
#include "screens/workspace/keystore_dialog.h"

#include "core/text.h"
#include "screens/workspace/captioned_field.h"
#include "tools/project_tools.h"
#include "tools/release_signing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

KeystoreDialog::KeystoreDialog(std::optional<QString> existingSigning, QWidget *parent)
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
    // Only a project with existing signing gets the box; otherwise m_replace stays null, and the
    // handler tests it before use.
    if (existingSigning) {
        addMessage(*existingSigning +
                   QStringLiteral(". A new upload key replaces it; the earlier files are "
                                  "kept beside the new ones."));
        m_replace = new QCheckBox(replaceText());
        body()->addWidget(m_replace);
    }
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    QPushButton *generate = addButton(QStringLiteral("Generate"), ButtonStyle::Blue);
    setEnterButton(generate);
    connect(generate, &QPushButton::clicked, this, [this, existingSigning] {
        // Trimmed before the empty test, so an alias made only of spaces counts as missing.
        const QString alias = trim(m_alias->text());
        // A password of spaces is still a password; the service judges its length.
        const QString password = m_password->text();
        if (alias.isEmpty() || password.isEmpty())
            return;
        const bool replace = m_replace && m_replace->isChecked();
        if (showProblem(ProjectTools::problemWith(KeystoreValues{alias, password, replace})))
            return;
        // Comes after the check of the values, so a bad alias or password is reported before the
        // missing tick.
        if (existingSigning && !replace &&
            showProblem(QStringLiteral("Tick \"") + replaceText() +
                        QStringLiteral("\" to sign with a new upload key")))
            return;
        accept();
        Q_EMIT generateRequested(alias, password, replace);
    });
    setInitialFocus(m_alias);
}
