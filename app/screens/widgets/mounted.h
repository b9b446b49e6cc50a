#pragma once

#include "core/errors.h"
#include "shell/navigator.h"
#include "shell/notice.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>
#include <type_traits>

// Whether a screen that awaited something is still in its window: not deleted and not discarded
// (popped, replaced, or swapped out by the gate; Navigator::discard takes it out of the window at
// once). Results that arrive for a screen that is gone are dropped.
template <typename Screen> bool isMounted(const QPointer<Screen> &screen)
{
    return screen && Navigator::of(screen.data()) != nullptr;
}

// What a screen gets from awaitForScreen: the task's value (for a task without one, true), or
// nothing.
template <typename T>
using ForScreen = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// Awaits a task that a screen started. Its outcome is the screen's only while the screen is still
// shown: a failure then becomes a notice (`failurePrefix` + the failure's string form), and a
// result is returned. A screen gone by then gets nothing, and neither does one after a failure.
template <typename T, typename Screen>
QCoro::Task<ForScreen<T>> awaitForScreen(QPointer<Screen> screen, QCoro::Task<T> task,
                                         QString failurePrefix, NoticeKind kind = NoticeKind::Error)
{
    ForScreen<T> outcome{};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome = true;
        } else {
            T value = co_await std::move(task);
            outcome.emplace(std::move(value));
        }
    } catch (const std::exception &error) {
        if (isMounted(screen))
            showNotice(screen.data(), failurePrefix + errorString(error), kind);
        co_return ForScreen<T>{};
    }
    if (!isMounted(screen))
        co_return ForScreen<T>{};
    co_return outcome;
}
