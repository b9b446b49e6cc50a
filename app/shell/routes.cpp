/*
 * Keeps one table of screen builders for the whole process; until installRouteTable replaces it,
 * lookups give nullptr.
 */
#include "routes.h"

namespace {
RouteTable &installedTable()
{
    static RouteTable table;
    return table;
}
} // namespace

void installRouteTable(RouteTable table)
{
    installedTable() = std::move(table);
}

QWidget *createRouteScreen(const QString &route, const QString &argument, QWidget *parent)
{
    const auto builder = installedTable().routes.constFind(route);
    // An empty function counts as an unknown route, because calling it would throw
    // std::bad_function_call.
    if (builder == installedTable().routes.constEnd() || !*builder)
        return nullptr;
    return (*builder)(argument, parent);
}

QWidget *createSignedOutScreen(QWidget *parent)
{
    const ScreenBuilder &builder = installedTable().signedOut;
    return builder ? builder(QString(), parent) : nullptr;
}
