#pragma once

#include "shell/navigator.h"

#include <QPointer>

// Whether a screen that awaited something is still in its window: not deleted and not discarded
// (popped, replaced, or swapped out by the gate; Navigator::discard takes it out of the window at
// once). Results that arrive for a screen that is gone are dropped.
template <typename Screen> bool isMounted(const QPointer<Screen> &screen)
{
    return screen && Navigator::of(screen.data()) != nullptr;
}
