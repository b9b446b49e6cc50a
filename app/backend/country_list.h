#pragma once

#include <QList>
#include <QString>

// One row of the register screen's country drop-down: the name and the dial code as shown
// ("+1-787, +1-939" for a country with several codes).
struct CountryRow
{
    QString name;
    QString code;
};

// The constant table of countries and dial codes, in alphabetical order of name.
class CountryList
{
public:
    static const QList<CountryRow> &rows();

    // The code of the first row with this name; empty when there is none.
    static QString dialCode(const QString &name);

    // How a row reads in the drop-down: "Canada (+1)".
    static QString label(const CountryRow &row);

    static QString defaultCountry() { return QStringLiteral("United States"); }
    static QString defaultDialCode() { return QStringLiteral("+1"); }
};
