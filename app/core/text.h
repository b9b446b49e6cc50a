#pragma once

#include <QString>
#include <QStringList>

// Unicode White_Space, plus U+FEFF (a byte-order mark is white space to every trim here).
bool isWhiteSpace(char32_t c);

// Removes leading and trailing white space in the sense of isWhiteSpace().
QString trim(const QString &text);
QStringView trim(QStringView text);

// Names as a list is printed in a message: "[a, b]".
QString listText(const QStringList &names);

// The first line that holds more than white space, trimmed; empty when there is none.
QString firstLine(const QString &text);
