#include "screens/workspace/permissions_dialog.h"

#include "core/text.h"
#include "screens/widgets/detached_task.h"
#include "screens/widgets/screen_style.h"
#include "tools/android_permissions.h"
#include "workspace/workspace_session.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A click anywhere on the row flips its check box.
class PermissionRow : public QWidget
{
public:
    PermissionRow(QCheckBox *box, QWidget *parent = nullptr) : QWidget(parent), m_box(box)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->toggle();
    }

private:
    QCheckBox *m_box;
};

void runPermissionTool(QPointer<WorkspaceSession> session, const QString &label,
                       WorkspaceSession::ToolAction action)
{
    if (session)
        runDetached(session->runTool(label, std::move(action)));
}

} // namespace

PermissionsDialog::PermissionsDialog(WorkspaceSession *session, QWidget *parent)
    : ScreenDialog(QStringLiteral("Manage Permissions"), Closing::ButtonsOnly, parent),
      m_session(session), m_catalogue(permissionCatalogue())
{
    setObjectName(QStringLiteral("permissionsDialog"));
    addMessage(QStringLiteral("Select permissions to add to Android Manifest"));

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("permissionRows"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (int index = 0; index < m_catalogue.size(); ++index) {
        addRow(index);
        rows->addWidget(m_boxes.last()->parentWidget());
    }
    rows->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("permissionList"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(400, 400);
    body()->addWidget(scroll);

    auto *manual = new QPushButton(QStringLiteral("Add Manual Permission"));
    manual->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(manual, ScreenStyle::ButtonRole::Primary);
    body()->addWidget(manual, 0, Qt::AlignLeft);
    connect(manual, &QPushButton::clicked, this,
            [this] { showManualOver(m_context ? m_context.data() : parentWidget(), m_session); });

    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("Add Permissions"), ButtonStyle::Blue), &QPushButton::clicked,
            this, &PermissionsDialog::addSelected);
}

void PermissionsDialog::addRow(int index)
{
    const PermissionEntry &entry = m_catalogue[index];
    auto *box = new QCheckBox;
    box->setAccessibleName(entry.name);
    // The theme's own box is dark on the panel; the style sheet outlines the unticked ones.
    auto *row = new PermissionRow(box);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(12);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(ScreenStyle::plainLabel(entry.name, QStringLiteral("permissionName")));
    text->addWidget(
        ScreenStyle::plainLabel(entry.description, QStringLiteral("permissionDescription")));
    layout->addLayout(text, 1);
    layout->addWidget(box);
    connect(box, &QCheckBox::toggled, this,
            [this, index](bool checked) { m_catalogue[index].selected = checked; });
    m_boxes.append(box);
}

void PermissionsDialog::addSelected()
{
    QStringList permissions;
    for (const PermissionEntry &entry : std::as_const(m_catalogue)) {
        if (entry.selected)
            permissions << entry.permission;
    }
    if (permissions.isEmpty())
        return;
    accept();
    runPermissionTool(
        m_session, QStringLiteral("Add Permissions"), [permissions](ProjectFolder folder) {
            return AndroidPermissions(std::move(folder)).addSelectedPermissions(permissions);
        });
}

PermissionsDialog *PermissionsDialog::showOver(QWidget *context, WorkspaceSession *session)
{
    auto *dialog = new PermissionsDialog(session);
    dialog->m_context = context;
    dialog->openOver(context);
    return dialog;
}

ScreenDialog *PermissionsDialog::showManualOver(QWidget *context, WorkspaceSession *session)
{
    auto *dialog = new ScreenDialog(QStringLiteral("Add Manual Permission"), Closing::ButtonsOnly);
    dialog->setObjectName(QStringLiteral("manualPermissionDialog"));
    dialog->addMessage(QStringLiteral("Enter the permission code to add to AndroidManifest.xml"));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("permissionCode"));
    field->setPlaceholderText(QStringLiteral("e.g., android.permission.CUSTOM_PERMISSION"));
    field->setMinimumWidth(360);
    ScreenStyle::dimPlaceholder(field);
    dialog->body()->addWidget(field);
    dialog->setInitialFocus(field);
    connect(dialog->addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked,
            dialog, &QDialog::reject);
    QPointer<WorkspaceSession> guarded(session);
    connect(
        dialog->addButton(QStringLiteral("Add Permission"), ButtonStyle::Blue),
        &QPushButton::clicked, dialog, [dialog, field, guarded] {
            const QString permission = trim(field->text());
            if (permission.isEmpty())
                return;
            dialog->accept();
            runPermissionTool(
                guarded, QStringLiteral("Add Manual Permission"),
                [permission](ProjectFolder folder) {
                    return AndroidPermissions(std::move(folder)).addManualPermission(permission);
                });
        });
    dialog->openOver(context);
    return dialog;
}
