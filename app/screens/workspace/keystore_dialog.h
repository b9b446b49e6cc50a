#pragma once

#include "screens/widgets/screen_dialog.h"

class QLineEdit;

// "Generate Keystore": an alias and a masked password, both empty on every opening. "Generate"
// takes the alias trimmed and the password as typed, and does nothing while either is empty.
class KeystoreDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("Generate Keystore"); }

    explicit KeystoreDialog(QWidget *parent = nullptr);

    QLineEdit *aliasField() const { return m_alias; }
    QLineEdit *passwordField() const { return m_password; }

Q_SIGNALS:
    void generateRequested(const QString &alias, const QString &password);

private:
    QLineEdit *m_alias;
    QLineEdit *m_password;
};
