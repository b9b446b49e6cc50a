/*
 * Declares the sign-up screen, whose state is its input widgets, the chosen country and a busy
 * flag. The getters expose that state read-only, and the private methods change it in answer to
 * the user's clicks and choices.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class FormField;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

// Account creation: name, e-mail, password twice, country with its dial code, phone number.
class RegisterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget *parent = nullptr);
    ~RegisterScreen() override;

    bool isBusy() const { return m_busy; }
    QString errorMessage() const;
    QString selectedCountry() const { return m_country; }
    QString dialCode() const { return m_dialCode; }

private:
    QCoro::Task<> registerAccount();
    void selectCountry(const QString &name);
    void setBusy(bool busy);
    void setErrorMessage(const QString &message);

    FormField *m_fullName;
    FormField *m_email;
    FormField *m_password;
    FormField *m_confirmation;
    QComboBox *m_countryBox;
    FormField *m_phone;
    QLabel *m_error;
    QStackedWidget *m_action;
    QPushButton *m_registerButton;
    // Changed together with m_dialCode in selectCountry(), so the two describe the same country.
    QString m_country;
    QString m_dialCode;
    bool m_busy = false;
};
