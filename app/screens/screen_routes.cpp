/*
 * Fills a RouteTable with functions that each build a new screen under the given parent. The
 * string argument reaches the code generation and workspace screens as their project; the home and
 * login screens ignore it. The login screen is set as signedOut, outside the route map.
 */
#include "screen_routes.h"

#include "screens/auth/login_screen.h"
#include "screens/code_gen/code_gen_screen.h"
#include "screens/home/home_screen.h"
#include "screens/workspace/workspace_screen.h"

RouteTable screenRoutes()
{
    RouteTable table;
    table.routes.insert(Routes::home, [](const QString &, QWidget *parent) -> QWidget * {
        return new HomeScreen(parent);
    });
    table.routes.insert(Routes::codeGen, [](const QString &project, QWidget *parent) -> QWidget * {
        return new CodeGenScreen(project, parent);
    });
    table.routes.insert(Routes::update, [](const QString &project, QWidget *parent) -> QWidget * {
        return new WorkspaceScreen(project, parent);
    });
    table.signedOut = [](const QString &, QWidget *parent) -> QWidget * {
        return new LoginScreen(parent);
    };
    return table;
}
