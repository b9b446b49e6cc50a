#include "routes.h"

#include "screens/code_gen_screen.h"
#include "screens/home_screen.h"
#include "screens/update_placeholder_screen.h"

QWidget *createRouteScreen(const QString &route, const QString &argument, QWidget *parent)
{
    if (route == Routes::home)
        return new HomeScreen(parent);
    if (route == Routes::codeGen)
        return new CodeGenScreen(argument, parent);
    if (route == Routes::update)
        return new UpdatePlaceholderScreen(argument, parent);
    return nullptr;
}
