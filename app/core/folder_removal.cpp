/*
 * Empties a folder tree in one walk, then removes its folders, children before parents. The walk
 * deletes files and links at once and only collects real folders in a list. Both loops share one
 * EventLoopTurns, and an entry that fails clears the result while the others still get their turn.
 */
#include "folder_removal.h"

#include "event_loop_turns.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool removeFile(const QString &path)
{
    if (QFile::remove(path))
        return true;
    // A read-only file keeps its folder on Windows: try again with write permission.
    const QFile::Permissions permissions = QFile::permissions(path);
    // Tries again only when write permission was missing; otherwise the first failure stands.
    return !(permissions & QFile::WriteUser) &&
           QFile::setPermissions(path, permissions | QFile::WriteUser) && QFile::remove(path);
}

} // namespace

// The path is taken by value because the coroutine can suspend and outlive the caller's string.
QCoro::Task<bool> removeFolderRecursively(QString path)
{
    const QFileInfo root(path);
    if (!root.exists())
        co_return true;

    bool removed = true;
    EventLoopTurns turns;
    // Files go as they are met; folders afterwards, each after everything found below it.
    QStringList folders;
    QDirIterator entries(path,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        const QFileInfo info = entries.fileInfo();
        // A link to a folder also answers true to isDir(), so the link test sends it to
        // removeFile() and its target stays untouched.
        if (info.isDir() && !info.isSymLink())
            folders << entry;
        else if (!removeFile(entry))
            removed = false;
        co_await turns.pause();
    }
    // The iterator names a folder before what is inside it, so [a, a/b] becomes [a/b, a]. rmdir()
    // refuses a folder that still has content.
    std::reverse(folders.begin(), folders.end());
    for (const QString &folder : std::as_const(folders)) {
        if (!QDir().rmdir(folder))
            removed = false;
        co_await turns.pause();
    }
    // The root is not among the iterator's entries, so it goes last, and only when everything
    // below it went.
    if (!removed)
        co_return false;
    co_return QDir().rmdir(root.absoluteFilePath());
}
