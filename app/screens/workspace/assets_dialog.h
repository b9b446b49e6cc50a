#pragma once

#include "screens/widgets/screen_dialog.h"

#include <QStringList>

struct AssetKind;

// "Manage Assets": one button per asset kind; each opens the file picker with that kind's
// filter and hands on the picked files for upload. It stays open until "Close".
class AssetsDialog : public ScreenDialog
{
    Q_OBJECT
public:
    explicit AssetsDialog(QWidget *parent = nullptr);

    static AssetsDialog *showOver(QWidget *context);

Q_SIGNALS:
    // Files of one kind were picked (never none).
    void filesPicked(const QStringList &files);
};
