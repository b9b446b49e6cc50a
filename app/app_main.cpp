// The entry point of the app library: the engine calls it once, with the view to fill.
#include "core/allocator.h"
#include "screens/screen_routes.h"
#include "shell/app_startup.h"

#include "engine_context.h"

extern "C" Q_DECL_EXPORT int quelvo_app_main(EngineContext *engine, int argc,
                                             const char *const *argv)
{
    // The program takes nothing from its command line.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    if (!engine)
        return 1;
    keepLargeBlocksForReuse();
    // Enough for the first screens, the window's backing store included.
    reserveHeapOnHugePages(16 * 1024 * 1024);
    installRouteTable(screenRoutes());
    auto *startup = new AppStartup(engine);
    // Runs until its first co_await and continues on the event loop; the engine owns `startup`.
    startup->run();
    return 0;
}
