#pragma once

#include "operation_control.h"

#include <QString>

#include <optional>

// A project folder that existed and held a pubspec.yaml when it was checked, with the control
// of the operation it was checked for. Every project operation takes one, so none can start on
// a folder that was never checked, and every child it starts belongs to that operation.
class ProjectFolder
{
public:
    // In this order: no folder raises "No project selected", a folder that is not there
    // "Project directory does not exist: " + the folder, and one without pubspec.yaml
    // "Not a valid Flutter project: pubspec.yaml not found".
    static ProjectFolder check(const std::optional<QString> &folder,
                               OperationControlPointer control = {});

    const QString &path() const { return m_path; }
    // Empty when the operation cannot be stopped.
    const OperationControlPointer &control() const { return m_control; }
    // A path inside the folder, from one relative with "/" separators.
    QString filePath(const QString &relative) const { return m_path + u'/' + relative; }

private:
    ProjectFolder(QString path, OperationControlPointer control)
        : m_path(std::move(path)), m_control(std::move(control))
    {
    }

    QString m_path;
    OperationControlPointer m_control;
};
