#pragma once

#include "screens/widgets/screen_dialog.h"

#include <optional>

class QCheckBox;
class QLineEdit;

// "Generate Keystore": an alias and a masked password, both empty on every opening. "Generate"
// takes the alias trimmed and the password as typed, and does nothing while either is empty.
// For a project whose release builds already sign with a configuration of their own, the dialog
// says so (`existingSigning`) and generates only once "Replace the existing signing" is ticked.
class KeystoreDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("Generate Keystore"); }
    static QString replaceText() { return QStringLiteral("Replace the existing signing"); }

    explicit KeystoreDialog(std::optional<QString> existingSigning = std::nullopt,
                            QWidget *parent = nullptr);

    QLineEdit *aliasField() const { return m_alias; }
    QLineEdit *passwordField() const { return m_password; }
    // Null when the project signs its release builds with nothing of its own.
    QCheckBox *replaceBox() const { return m_replace; }

Q_SIGNALS:
    void generateRequested(const QString &alias, const QString &password, bool replaceSigning);

private:
    QLineEdit *m_alias;
    QLineEdit *m_password;
    QCheckBox *m_replace = nullptr;
};
