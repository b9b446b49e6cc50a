#pragma once

#include <QString>

class QWidget;

// The named routes of the program. Each builder makes a fresh screen; none is reused.
namespace Routes {
inline const QString home = QStringLiteral("/home");
inline const QString codeGen = QStringLiteral("/code-gen"); // argument: project name
inline const QString update = QStringLiteral("/update");    // argument: project name
} // namespace Routes

// A new screen for `route` with its argument; nullptr for a name that is not a route. Made with
// its final parent where known: moving a built screen under another parent restyles all of it.
QWidget *createRouteScreen(const QString &route, const QString &argument,
                           QWidget *parent = nullptr);
