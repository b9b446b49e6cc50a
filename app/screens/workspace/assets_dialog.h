#pragma once

#include "screens/widgets/screen_dialog.h"

#include <QPointer>

class WorkspaceSession;
struct AssetKind;

// "Manage Assets": one button per asset kind; each opens the file picker with that kind's
// filter and uploads the picked files through the session's tool wrapper. It stays open until
// "Close".
class AssetsDialog : public ScreenDialog
{
    Q_OBJECT
public:
    explicit AssetsDialog(WorkspaceSession *session, QWidget *parent = nullptr);

    static AssetsDialog *showOver(QWidget *context, WorkspaceSession *session);

private:
    QPointer<WorkspaceSession> m_session;
};
