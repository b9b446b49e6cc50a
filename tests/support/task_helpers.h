#pragma once

// Running a coroutine to its end from a test, with a deadline: a task that throws fails the test
// at once with what it threw, and one that never ends fails it after the deadline, naming what
// the test waited for. (QCoro's own waitFor never returns when the task throws.)

#include "core/errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>

constexpr std::chrono::milliseconds kAwaitDeadline{30000};

// Raised when an awaited task outlives its deadline; the test has been failed already.
class AwaitTimeout : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace TaskHelpers {

template <typename T> struct AwaitState
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
};

// The state is shared: after a time-out the task may still end, long after the test has gone.
template <typename T>
QCoro::Task<> runAwaited(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->result.emplace(co_await std::move(task));
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

inline QString describe(const QString &what, const std::source_location &where)
{
    const QString place =
        QString::fromUtf8(where.file_name()) + u':' + QString::number(where.line());
    return (what.isEmpty() ? QStringLiteral("the task awaited") : what) + QStringLiteral(" (at ") +
           place + u')';
}

} // namespace TaskHelpers

// Runs the task to its end in a nested event loop and returns its result or rethrows its failure.
// `what` names the task in the time-out failure (the place of the call when empty).
template <typename T>
T await(QCoro::Task<T> &&task, const QString &what = {},
        std::chrono::milliseconds deadline = kAwaitDeadline,
        std::source_location where = std::source_location::current())
{
    auto state = std::make_shared<TaskHelpers::AwaitState<T>>();
    QCoro::Task<> runner = TaskHelpers::runAwaited(std::move(task), state);
    if (!state->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &state->loop, &QEventLoop::quit);
        timer.start(deadline);
        state->loop.exec();
    }
    if (!state->done) {
        const QString message =
            QStringLiteral("Timed out after %1 s waiting for ").arg(deadline.count() / 1000.0) +
            TaskHelpers::describe(what, where);
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << message.toStdString();
        throw AwaitTimeout(message.toStdString());
    }
    if (state->failure)
        std::rethrow_exception(state->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

// The string form of what the task raised; empty when it succeeded.
template <typename T>
QString failureOf(QCoro::Task<T> &&task, const QString &what = {},
                  std::source_location where = std::source_location::current())
{
    try {
        await(std::move(task), what, kAwaitDeadline, where);
    } catch (const AwaitTimeout &) {
        throw;
    } catch (const std::exception &error) {
        return errorString(error);
    }
    return {};
}

// The message of the program's own failure that the task raises; empty when it succeeds. Other
// failures pass through to the test.
template <typename T>
QString failureMessageOf(QCoro::Task<T> &&task, const QString &what = {},
                         std::source_location where = std::source_location::current())
{
    try {
        await(std::move(task), what, kAwaitDeadline, where);
    } catch (const Failure &failure) {
        return failure.message();
    }
    return {};
}

// The message of the program's own failure that a plain call raises; empty when it returns.
template <typename Call> QString failureMessageOfCall(Call &&call)
{
    try {
        call();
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
