// quelvo_ai_tool: opens the main window and runs the app library in it.
#include "arguments.h"
#include "engine_project.h"
#include "host_window.h"

#include <QApplication>

#include <cstdio>

#ifdef _WIN32
#include "windows/windows_process.h"
#endif

namespace {

// For start-up measurements: QUELVO_EXIT_AFTER_FIRST_FRAME=1 prints "first frame" once the
// visible window has rendered its first frame, and ends the program.
void exitAfterFirstVisibleFrame(HostWindow &window)
{
    QObject::connect(&window, &HostWindow::shown, &window, [&window] {
        window.afterNextFrame([] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    attachConsoleForProcess();
    initializeComApartment();
#endif
    // Before QApplication, which takes its own options out of argv.
    std::vector<std::string> arguments = argumentsForEngine(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvo"));
    // The window's close ends the program, not the last window of any kind.
    QApplication::setQuitOnLastWindowClosed(false);

    EngineProject project = EngineProject::forBaseFolder(QStringLiteral("data"));
    project.entryPointArguments = std::move(arguments);

    HostWindow window(project);
    // Below this the workspace's columns and the home grid no longer fit their content.
    window.setMinimumSize(800, 600);
    if (!window.open(QStringLiteral("Quelvo"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window.setQuitOnClose(true);
    if (qEnvironmentVariableIntValue("QUELVO_EXIT_AFTER_FIRST_FRAME") == 1)
        exitAfterFirstVisibleFrame(window);

    app.exec();
#ifdef _WIN32
    uninitializeComApartment();
#endif
    return 0;
}
