#pragma once

// Running a coroutine to its end from a test.

#include "core/errors.h"
#include "core/wait_for_task.h"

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
