#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class FormField;
class QLabel;
class QPushButton;
class QStackedWidget;

// Sign-in for a user without a session: e-mail and password on one card, the outcome on it.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);
    ~LoginScreen() override;

    bool isBusy() const { return m_busy; }
    // The message shown on the card; empty when none.
    QString errorMessage() const;

private:
    QCoro::Task<> signIn();
    void setBusy(bool busy);
    void setErrorMessage(const QString &message);

    FormField *m_email;
    FormField *m_password;
    QLabel *m_error;
    QStackedWidget *m_action;
    QPushButton *m_loginButton;
    bool m_busy = false;
};
