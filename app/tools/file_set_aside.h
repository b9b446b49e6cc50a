#pragma once

#include <QString>

#include <optional>

// A file the developer may hold no other copy of (an upload keystore, the key.properties that
// names it), moved aside under the local date and time before a tool writes its own in its place,
// and put back when the tool fails. The name is `stem` + "." + yyyyMMdd-HHmmss + `suffix`,
// numbered ("-2") when that name is taken; a rename never replaces a file.
class FileSetAside
{
public:
    // Moves `path` aside when a file or link (a dangling one too) stands there.
    // Raises FileSystemError when the rename fails.
    FileSetAside(QString path, QString stem, QString suffix);

    // Where the earlier file is now; none when there was none.
    const std::optional<QString> &keptAs() const { return m_kept; }
    // Removes what now stands at the path and puts the earlier file back; false when it could
    // not (the earlier file then stays where keptAs() says).
    bool putBack();

    static bool existsOrLinks(const QString &path);

private:
    QString m_path;
    std::optional<QString> m_kept;
};
