#pragma once

#include "screens/screen_dialog.h"

// "No Credits Available": shown where an AI request was refused for want of credits. "Upgrade
// Plan" closes it and replaces the screen below with a new home screen.
class NoCreditsDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("No Credits Available"); }
    static QString messageText();

    // Opens the dialog over `screen`, the screen that "Upgrade Plan" replaces.
    static NoCreditsDialog *showOver(QWidget *screen);

private:
    explicit NoCreditsDialog(QWidget *screen);
};
