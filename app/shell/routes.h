#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

// The named routes of the program. Each builder makes a fresh screen; none is reused.
namespace Routes {
inline const QString home = QStringLiteral("/home");
inline const QString codeGen = QStringLiteral("/code-gen"); // argument: project name
inline const QString update = QStringLiteral("/update");    // argument: project name
} // namespace Routes

// Makes a screen with its argument, under its final parent where known: moving a built screen
// under another parent restyles all of it.
using ScreenBuilder = std::function<QWidget *(const QString &argument, QWidget *parent)>;

// The screens the shell shows, given to it at start-up by the program's entry point: the shell
// sits beneath the screens and knows them only by route.
struct RouteTable
{
    QHash<QString, ScreenBuilder> routes;
    ScreenBuilder signedOut; // what the sign-in gate shows without a session
};

void installRouteTable(RouteTable table);

// A new screen for `route` with its argument; nullptr for a name that is not a route.
QWidget *createRouteScreen(const QString &route, const QString &argument,
                           QWidget *parent = nullptr);
QWidget *createSignedOutScreen(QWidget *parent);
