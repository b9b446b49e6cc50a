#pragma once

#include "screens/auth/auth_card.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class FormField;

// Sign-in for a user without a session: e-mail and password on one card, the outcome on it.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);
    ~LoginScreen() override;

    bool isBusy() const { return m_card.isBusy(); }
    // The message shown on the card; empty when none.
    QString errorMessage() const { return m_card.errorMessage(); }

private:
    QCoro::Task<> signIn();

    AuthCard m_card;
    FormField *m_email;
    FormField *m_password;
};
