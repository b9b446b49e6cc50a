#pragma once

#include "screens/auth/auth_card.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class FormField;
class QComboBox;

// Account creation: name, e-mail, password twice, country with its dial code, phone number.
class RegisterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget *parent = nullptr);
    ~RegisterScreen() override;

    bool isBusy() const { return m_card.isBusy(); }
    QString errorMessage() const { return m_card.errorMessage(); }
    QString selectedCountry() const { return m_country; }
    QString dialCode() const { return m_dialCode; }

    // What the form lacks, field by field from the top ("Please enter your full name", ...), or
    // "Passwords do not match"; empty when it can be sent.
    QString missingInput() const;

private:
    QCoro::Task<> registerAccount();
    void selectCountry(const QString &name);

    AuthCard m_card;
    FormField *m_fullName;
    FormField *m_email;
    FormField *m_password;
    FormField *m_confirmation;
    QComboBox *m_countryBox;
    FormField *m_phone;
    QString m_country;
    QString m_dialCode;
};
