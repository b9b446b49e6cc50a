#pragma once

// Running a coroutine to its end from a test.

#include "core/errors.h"
#include "core/wait_for_task.h"

#include <QByteArray>
#include <QFile>
#include <QString>

template<typename T>
T await(QCoro::Task<T> &&task)
{
    return waitForTask(std::move(task));
}

// The string form of what the task raised; empty when it succeeded.
template<typename T>
QString failureOf(QCoro::Task<T> &&task)
{
    try {
        waitForTask(std::move(task));
    } catch (const std::exception &error) {
        return errorString(error);
    }
    return {};
}

// The message of the program's own failure that the task raises; empty when it succeeds. Other
// failures pass through to the test.
template<typename T>
QString failureMessageOf(QCoro::Task<T> &&task)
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
