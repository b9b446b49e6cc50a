#pragma once

#include "screens/widgets/screen_dialog.h"
#include "tools/permission_catalogue.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;

// "Manage Permissions": the catalogue as check rows, unticked but for those the manifest already
// holds (ticked, and not to be unticked here), and "Add Manual Permission", which opens its own
// dialog on top. It only collects: whoever opened it adds what it asks for.
class PermissionsDialog : public ScreenDialog
{
    Q_OBJECT
public:
    // `held`: the permissions the manifest holds now.
    explicit PermissionsDialog(const QStringList &held = {}, QWidget *parent = nullptr);

    // Opens a fresh one over the screen that `context` is in.
    static PermissionsDialog *showOver(QWidget *context, const QStringList &held);

    // "Add Manual Permission" over `context`; only its own buttons close it, and `add` gets the
    // trimmed permission after it has closed.
    static ScreenDialog *showManualOver(QWidget *context,
                                        std::function<void(const QString &permission)> add);

Q_SIGNALS:
    // "Add Permissions" with the ticked ones in catalogue order; the dialog has closed.
    void addRequested(const QStringList &permissions);
    // A confirmed "Add Manual Permission"; this dialog stays open.
    void manualPermissionRequested(const QString &permission);

private:
    void addRow(int index, bool held);
    void addSelected();

    QPointer<QWidget> m_context;
    QList<PermissionEntry> m_catalogue;
    QList<QCheckBox *> m_boxes;
};
