#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The authorisation code an authentication callback link carries ("...?code=XYZ"); no value for
// any other link.
std::optional<QString> authCodeFromLink(const QString &link);

// Signs in with the code of an authentication callback link; other links are ignored. Failures
// go to the debug console only (the link came from outside, nobody waits for it).
QCoro::Task<> handleAuthLink(QString link);
