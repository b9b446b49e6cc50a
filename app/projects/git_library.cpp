/*
 * Opens the libgit2 shared library at run time and fills a table of function pointers from it.
 * load() opens the file, resolves each listed function and only then initialises the library,
 * while git() keeps the finished table in a static for the rest of the process. A failure at any
 * of these steps is raised as an environment Failure naming the file.
 */
#include "projects/git_library.h"

#include "core/errors.h"

#include <QLibrary>

namespace {

Failure unusable(const QString &fileName, const QString &why)
{
    return Failure::environment(QStringLiteral("The project history needs the libgit2 library (") +
                                fileName + QStringLiteral("), which ") + why);
}

} // namespace

QString GitLibrary::defaultFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("libgit2.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libgit2." LIBGIT2_SOVERSION ".dylib");
#else
    return QStringLiteral("libgit2.so." LIBGIT2_SOVERSION);
#endif
}

GitLibrary GitLibrary::load(const QString &fileName)
{
    // Never unloaded: handles made from it may live until the end.
    QLibrary library(fileName);
    if (!library.load())
        throw unusable(fileName, QStringLiteral("could not be loaded: ") + library.errorString());
    GitLibrary functions;
// For the entry tree_free this looks up the symbol git_tree_free and stores it in
// functions.tree_free; the first missing symbol ends the load.
#define QUELVO_GIT_RESOLVE(name)                                                                   \
    functions.name = reinterpret_cast<decltype(functions.name)>(library.resolve("git_" #name));    \
    if (!functions.name)                                                                           \
        throw unusable(fileName, QStringLiteral("lacks git_" #name));
    QUELVO_GIT_FUNCTIONS(QUELVO_GIT_RESOLVE)
#undef QUELVO_GIT_RESOLVE
    // Once per process, never shut down.
    if (functions.libgit2_init() < 0)
        throw unusable(fileName, QStringLiteral("could not be initialised"));
    return functions;
}

const GitLibrary &git()
{
    // If load() throws, the static stays unset and the next call starts afresh.
    static const GitLibrary library = GitLibrary::load(GitLibrary::defaultFileName());
    return library;
}
