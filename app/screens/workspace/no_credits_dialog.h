#pragma once

#include "screens/widgets/screen_dialog.h"

#include <functional>

// "No Credits Available": shown where an AI request was refused for want of credits. "Upgrade
// Plan" closes it and replaces the screen below with a new home screen.
class NoCreditsDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("No Credits Available"); }
    static QString messageText();

    // Given the leaving, runs it once the screen may go (or never, when the user stays).
    using LeaveGuard = std::function<void(std::function<void()> leave)>;

    // Opens the dialog over `screen`, the screen that "Upgrade Plan" replaces; `guard`, when
    // given, decides when that happens.
    static NoCreditsDialog *showOver(QWidget *screen, LeaveGuard guard = {});

private:
    NoCreditsDialog(QWidget *screen, LeaveGuard guard);
};
