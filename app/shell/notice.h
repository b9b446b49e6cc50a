#pragma once

#include <QString>

class QWidget;

enum class NoticeKind { Error, Success, Plain };

// Shows `text` in a bar at the bottom of the window that `context` is in, for 4 seconds: in the
// theme's error colour for errors, its success colour for successes, light otherwise. Returns at
// once. A newer notice takes the place of one still showing. Outside a window with an AppShell
// the text goes to the debug console.
void showNotice(QWidget *context, const QString &text, NoticeKind kind = NoticeKind::Plain);

// How long a notice stays, in milliseconds.
inline constexpr int noticeDurationMs = 4000;
