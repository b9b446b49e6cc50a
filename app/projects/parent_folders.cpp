/*
 * Walks a relative path from the project folder downwards and reports the first parent folder that
 * rules out writing or deleting there.
 */
#include "projects/parent_folders.h"

#include <QDir>

namespace ParentFolders {

bool isLink(const QFileInfo &info)
{
    return info.isSymbolicLink() || info.isJunction();
}

std::optional<QString> problem(const QString &projectFolder, const QString &relPath)
{
    const QStringList parts = QString(relPath).replace(u'\\', u'/').split(u'/');
    QString path = projectFolder;
    QString shown;
    // The last part is left out: for "lib/shared/a.txt" only "lib" and "lib/shared" are checked.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts[i];
        shown += (shown.isEmpty() ? QString() : QStringLiteral("/")) + parts[i];
        const QFileInfo folder(path);
        const QString named = QDir::toNativeSeparators(shown);
        // Tested before exists(), which follows links and would take a dangling one for a missing
        // folder.
        if (isLink(folder))
            return named + QStringLiteral(" is a link");
        // Nothing can lie below a missing folder, so the walk ends here.
        if (!folder.exists())
            return std::nullopt;
        if (!folder.isDir())
            return named + QStringLiteral(" is not a folder");
        const QFileInfo git(path + QStringLiteral("/.git"));
        // A ".git" link to nowhere marks a repository as well.
        if (git.isSymLink() || git.exists())
            return named + QStringLiteral(" holds a repository of its own (.git)");
    }
    return std::nullopt;
}

} // namespace ParentFolders
