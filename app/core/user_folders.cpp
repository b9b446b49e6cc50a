/*
 * Picks the user's folders, inside QUELVO_HOME when it is set and from the platform otherwise,
 * reading the variable at each call.
 */
#include "user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString underHome(const char *name)
{
    const QString home = qEnvironmentVariable("QUELVO_HOME");
    if (home.isEmpty())
        return {};
    // A relative QUELVO_HOME is taken from the current directory, and cleanPath() resolves "..":
    // "/a/../b" with "data" gives "/b/data".
    return QDir::cleanPath(QDir(home).absoluteFilePath(QString::fromLatin1(name)));
}

QString folder(const char *name, QStandardPaths::StandardLocation standard)
{
    const QString moved = underHome(name);
    return moved.isEmpty() ? QStandardPaths::writableLocation(standard) : moved;
}

} // namespace

namespace UserFolders {

QString config()
{
    return folder("config", QStandardPaths::GenericConfigLocation);
}

QString data()
{
    return folder("data", QStandardPaths::GenericDataLocation);
}

QString documents()
{
    return folder("Documents", QStandardPaths::DocumentsLocation);
}

} // namespace UserFolders
