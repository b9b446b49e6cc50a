#pragma once

#include "screens/widgets/screen_dialog.h"

// "Select Build Target": one button per release target, one above the other, and "Cancel". A
// target closes the dialog, then asks for its build.
class BuildTargetDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("Select Build Target"); }
    static constexpr int buttonSpacing = 12;

    explicit BuildTargetDialog(QWidget *parent = nullptr);

Q_SIGNALS:
    void targetChosen(const QString &target);
};
