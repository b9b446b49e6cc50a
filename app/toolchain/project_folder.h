#pragma once

#include <QString>

#include <optional>

// A project folder that existed and held a pubspec.yaml when it was checked. Every project
// operation takes one, so none can start on a folder that was never checked.
class ProjectFolder
{
public:
    // In this order: no folder raises "No project selected", a folder that is not there
    // "Project directory does not exist: " + the folder, and one without pubspec.yaml
    // "Not a valid Flutter project: pubspec.yaml not found".
    static ProjectFolder check(const std::optional<QString> &folder);

    const QString &path() const { return m_path; }
    // A path inside the folder, from one relative with "/" separators.
    QString filePath(const QString &relative) const { return m_path + u'/' + relative; }

private:
    explicit ProjectFolder(QString path) : m_path(std::move(path)) {}

    QString m_path;
};
