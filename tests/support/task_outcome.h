#pragma once

#include "core/errors.h"
#include "core/wait_for_task.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFile>
#include <QString>

// The message of the program's own failure that the task raises; empty when it succeeds. Other
// failures pass through to the test.
template <typename T>
QString failureMessageOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const Failure &failure) {
        return failure.message();
    }
    return {};
}

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
