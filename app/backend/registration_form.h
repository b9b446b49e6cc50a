#pragma once

#include <QString>

// The inputs of sign-up, as the register screen collects them.
struct RegistrationForm
{
    QString fullName;
    QString email;
    QString password;
    QString passwordConfirmation;
    QString countryName = QStringLiteral("United States");
    QString dialCode = QStringLiteral("+1"); // the country's code as listed, e.g. "+1-809, +1-829"
    QString phoneNumber;
};
