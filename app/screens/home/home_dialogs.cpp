/*
 * Builds the home screen's dialogs without opening them; the caller adds the missing actions and
 * opens each one. Buttons that merely dismiss are wired here, while those that start work are left
 * to the screen, where their effects belong. The screen finds several of them by their label, so a
 * label has to change in both places. The creation dialog also has a busy state, which the screen
 * turns on and off around the running operation.
 */
#include "screens/home/home_dialogs.h"

#include "projects/project_allowance.h"
#include "screens/widgets/busy_indicator.h"
#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace HomeDialogs {

CreateProject::CreateProject()
    : ScreenDialog(QStringLiteral("Create New Project"), Closing::ButtonsOnly)
{
    setObjectName(QStringLiteral("createProjectDialog"));
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Project Name: "));
    label->setObjectName(QStringLiteral("projectNameCaption"));
    row->addWidget(label);
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("smallcase(use_only)"));
    m_name->setMinimumWidth(220);
    ScreenStyle::dimPlaceholder(m_name);
    row->addWidget(m_name, 1);
    body()->addLayout(row);
    m_indicator = new BusyIndicator(Theme::blue, 28);
    m_indicator->hide();
    body()->addWidget(m_indicator, 0, Qt::AlignHCenter);

    // Only Cancel is connected here: creation is asynchronous, and its outcome decides when the
    // dialog may close.
    m_cancel = addButton(QStringLiteral("Cancel"), ButtonStyle::Text);
    m_create = addButton(QStringLiteral("Create"), ButtonStyle::Blue);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setEnterButton(m_create);
    // Escape cancels, and like Cancel not while a creation runs.
    setCancelButton(m_cancel);
    // The name can be typed as soon as the dialog opens.
    setInitialFocus(m_name);
}

// Cancel is disabled along with Create, so neither can be clicked while a creation runs. The flag
// is also what isBusy() gives the screen, which refuses to start a second creation while it is
// set.
void CreateProject::setBusy(bool busy)
{
    m_busy = busy;
    m_indicator->setVisible(busy);
    m_cancel->setEnabled(!busy);
    m_create->setEnabled(!busy);
}

ScreenDialog *deleteProject(const QString &projectName)
{
    auto *dialog =
        new ScreenDialog(QStringLiteral("Delete Project"), ScreenDialog::Closing::Dismissible);
    dialog->setObjectName(QStringLiteral("deleteProjectDialog"));
    dialog->addMessage(
        QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.")
            .arg(projectName));
    QObject::connect(dialog->addButton(QStringLiteral("Cancel"), ScreenDialog::ButtonStyle::Text),
                     &QPushButton::clicked, dialog, &QDialog::reject);
    // Not connected to accept(): the screen deletes first and closes the dialog when the outcome
    // is known.
    dialog->addButton(QStringLiteral("Delete"), ScreenDialog::ButtonStyle::Red);
    return dialog;
}

ScreenDialog *noProjectsLeft()
{
    // The wording comes from NoProjectsLeft, the type the screen catches when the allowance is
    // used up, so it is kept in one place.
    auto *dialog = new ScreenDialog(NoProjectsLeft::title(), ScreenDialog::Closing::Dismissible);
    dialog->setObjectName(QStringLiteral("noProjectsLeftDialog"));
    dialog->addMessage(NoProjectsLeft::text());
    QObject::connect(dialog->addButton(QStringLiteral("OK"), ScreenDialog::ButtonStyle::Text),
                     &QPushButton::clicked, dialog, &QDialog::reject);
    // Shown and pressable; there is no plan to upgrade to yet, so the dialog stays.
    dialog->addButton(QStringLiteral("Upgrade Plan"), ScreenDialog::ButtonStyle::Blue);
    return dialog;
}

ScreenDialog *flutterNotInstalled()
{
    auto *dialog =
        new ScreenDialog(QStringLiteral("Flutter Not Installed"), ScreenDialog::Closing::Blocking);
    dialog->setObjectName(QStringLiteral("flutterNotInstalledDialog"));
    dialog->addMessage(
        QStringLiteral("Flutter is required to use this application. Please install Flutter to "
                       "continue."));
    // The screen's handlers for both buttons open a page without closing the dialog, so it stays
    // up afterwards.
    dialog->addButton(QStringLiteral("Recommended Tutorial"), ScreenDialog::ButtonStyle::Text);
    dialog->addButton(QStringLiteral("Download Flutter"), ScreenDialog::ButtonStyle::Blue);
    return dialog;
}

ScreenDialog *updateRequired(const QString &newestVersion)
{
    auto *dialog =
        new ScreenDialog(QStringLiteral("Update Required"), ScreenDialog::Closing::Blocking);
    dialog->setObjectName(QStringLiteral("updateRequiredDialog"));
    dialog->addMessage(
        QStringLiteral(
            "A new version (%1) is available. Please update the app to continue using it.")
            .arg(newestVersion));
    dialog->addButton(QStringLiteral("Download Update"), ScreenDialog::ButtonStyle::Blue);
    return dialog;
}

} // namespace HomeDialogs
