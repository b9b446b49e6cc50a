#include "routes.h"

#include "screens/code_gen_screen.h"
#include "screens/home_screen.h"
#include "screens/update_placeholder_screen.h"

QWidget *createRouteScreen(const QString &route, const QString &argument)
{
    if (route == Routes::home)
        return new HomeScreen;
    if (route == Routes::codeGen)
        return new CodeGenScreen(argument);
    if (route == Routes::update)
        return new UpdatePlaceholderScreen(argument);
    return nullptr;
}
