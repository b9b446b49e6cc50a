#pragma once

#include "screens/widgets/screen_dialog.h"
#include "tools/permission_catalogue.h"

#include <QList>
#include <QPointer>

class QCheckBox;
class WorkspaceSession;

// "Manage Permissions": the catalogue as check rows, all unticked, and "Add Manual Permission",
// which opens its own dialog on top. The additions run through the session's tool wrapper.
class PermissionsDialog : public ScreenDialog
{
    Q_OBJECT
public:
    explicit PermissionsDialog(WorkspaceSession *session, QWidget *parent = nullptr);

    // Opens a fresh one over the screen that `context` is in.
    static PermissionsDialog *showOver(QWidget *context, WorkspaceSession *session);

    // "Add Manual Permission" over `context`; only its own buttons close it.
    static ScreenDialog *showManualOver(QWidget *context, WorkspaceSession *session);

private:
    void addRow(int index);
    void addSelected();

    QPointer<WorkspaceSession> m_session;
    QPointer<QWidget> m_context;
    QList<PermissionEntry> m_catalogue;
    QList<QCheckBox *> m_boxes;
};
