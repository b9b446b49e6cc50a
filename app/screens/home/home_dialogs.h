#pragma once

#include "screens/widgets/screen_dialog.h"

class BusyIndicator;
class QLineEdit;

// The dialogs of the home screen. The screen connects their buttons.
namespace HomeDialogs {

// "Create New Project": a name field and, while busy, a progress indicator under it with both
// buttons disabled. Only its buttons close it.
class CreateProject : public ScreenDialog
{
    Q_OBJECT
public:
    CreateProject();

    QLineEdit *nameField() const { return m_name; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QLineEdit *m_name;
    BusyIndicator *m_indicator;
    QPushButton *m_cancel;
    QPushButton *m_create;
    bool m_busy = false;
};

// "Delete Project" for one project: "Cancel" and a red "Delete".
ScreenDialog *deleteProject(const QString &projectName);
// "No Projects Left": "OK" closes; "Upgrade Plan" has no action yet.
ScreenDialog *noProjectsLeft();
// "Flutter Not Installed": blocking; "Recommended Tutorial" and "Download Flutter".
ScreenDialog *flutterNotInstalled();
// "Update Required" naming the newest version: blocking; "Download Update".
ScreenDialog *updateRequired(const QString &newestVersion);

} // namespace HomeDialogs
