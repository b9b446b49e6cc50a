/*
 * Lists the permission catalogue as rows with check boxes and reports what the user picks through
 * signals; nothing here writes the manifest. The dialog works on its own copy of the catalogue: a
 * toggled box sets `selected` in the entry of the same index, and addSelected later gathers the
 * marked entries. Held permissions are ticked before that link exists, so they never count as
 * picks. The manual entry is a separate dialog that can also be opened without this one and hands
 * its result to a callback.
 */
#include "screens/workspace/permissions_dialog.h"

#include "core/text.h"
#include "screens/widgets/screen_style.h"
#include "shell/theme.h"
#include "tools/project_tools.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

// A click anywhere on the row flips its check box.
class PermissionRow : public QWidget
{
public:
    // The box becomes the row's child when addRow puts it in the row's layout; this pointer does
    // not own it.
    PermissionRow(QCheckBox *box, QWidget *parent = nullptr) : QWidget(parent), m_box(box)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The row gets the release even when the mouse has left it, so the position is checked:
    // pressing and then dragging off cancels the click. The enabled check is needed because
    // toggle() also flips a disabled box, which would untick a held permission.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_box->isEnabled())
            m_box->toggle();
    }

private:
    QCheckBox *m_box;
};

// The style sheet fills a ticked box; this draws the tick in it.
class TickBox : public QCheckBox
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first, as its filled box would otherwise cover the tick.
        QCheckBox::paintEvent(event);
        if (!isChecked())
            return;
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style is asked where it drew the box, so the tick stays in place if a style sheet
        // resizes or moves it.
        const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(isEnabled() ? Theme::darkText : Theme::disabledText, 2, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        const qreal w = box.width();
        const qreal h = box.height();
        // The points are fractions of the box, so the tick scales with it. In a box of 20 by 20 it
        // runs from (4.4, 10.4) down to (8.4, 14.4) and up to (15.6, 6).
        QPainterPath tick(box.topLeft() + QPointF(w * 0.22, h * 0.52));
        tick.lineTo(box.topLeft() + QPointF(w * 0.42, h * 0.72));
        tick.lineTo(box.topLeft() + QPointF(w * 0.78, h * 0.3));
        painter.drawPath(tick);
    }
};

} // namespace

PermissionsDialog::PermissionsDialog(const QStringList &held, QWidget *parent)
    : ScreenDialog(QStringLiteral("Manage Permissions"), Closing::ButtonsOnly, parent),
      m_catalogue(permissionCatalogue())
{
    setObjectName(QStringLiteral("permissionsDialog"));
    addMessage(QStringLiteral("Select permissions to add to Android Manifest"));
    bool anyHeld = false;

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("permissionRows"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (int index = 0; index < m_catalogue.size(); ++index) {
        // Matching goes by the permission string the manifest uses, not by the name shown in the
        // row.
        const bool isHeld = held.contains(m_catalogue[index].permission);
        anyHeld = anyHeld || isHeld;
        addRow(index, isHeld);
        // addRow appends the new box to m_boxes and lays it out in its row, so the last box's
        // parent is the row just made.
        rows->addWidget(m_boxes.last()->parentWidget());
    }
    // The stretch takes up spare height, so a short list stays at the top with its rows
    // unstretched.
    rows->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("permissionList"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(400, 400);
    body()->addWidget(scroll);
    if (anyHeld) {
        // Removing one is an edit of the manifest itself; this dialog only adds.
        QLabel *note =
            addMessage(QStringLiteral("Ticked and greyed out: already in AndroidManifest.xml"));
        note->setObjectName(QStringLiteral("heldNote"));
    }

    auto *manual = new QPushButton(QStringLiteral("Add Manual Permission"));
    manual->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(manual, ScreenStyle::ButtonRole::Primary);
    body()->addWidget(manual, 0, Qt::AlignLeft);
    connect(manual, &QPushButton::clicked, this, [this] {
        // The callback can run after this dialog is gone, since the manual dialog is a separate
        // one. The QPointer is null by then, and nothing is emitted.
        QPointer<PermissionsDialog> self(this);
        // m_context is set by showOver; a dialog made directly, or one whose context has been
        // destroyed, falls back to its parent widget.
        showManualOver(m_context ? m_context.data() : parentWidget(),
                       [self](const QString &permission) {
                           if (self)
                               Q_EMIT self->manualPermissionRequested(permission);
                       });
    });

    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("Add Permissions"), ButtonStyle::Blue), &QPushButton::clicked,
            this, &PermissionsDialog::addSelected);
}

// `index` ties the row to its catalogue entry for the dialog's whole life, so m_catalogue must not
// be reordered or shortened once rows exist.
void PermissionsDialog::addRow(int index, bool held)
{
    const PermissionEntry &entry = m_catalogue[index];
    auto *box = new TickBox;
    box->setAccessibleName(entry.name);
    // Shown as held, never as picked: "Add Permissions" leaves it out.
    box->setChecked(held);
    box->setEnabled(!held);
    // The theme's own box is dark on the panel; the style sheet outlines the unticked ones.
    auto *row = new PermissionRow(box);
    // The style sheet greys a held row's text and box, as the dialog's note says.
    row->setProperty("held", held);
    if (held)
        row->setCursor(Qt::ArrowCursor);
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
    // Connected after setChecked above, so ticking a held box does not mark its entry as selected.
    // Moving this up would make addSelected ask for permissions the manifest already has.
    connect(box, &QCheckBox::toggled, this,
            [this, index](bool checked) { m_catalogue[index].selected = checked; });
    m_boxes.append(box);
}

// Walks the catalogue rather than the boxes, which gives catalogue order whatever the order of the
// clicks.
void PermissionsDialog::addSelected()
{
    QStringList permissions;
    for (const PermissionEntry &entry : std::as_const(m_catalogue)) {
        if (entry.selected)
            permissions << entry.permission;
    }
    // With nothing picked the button does nothing and the dialog stays open.
    if (permissions.isEmpty())
        return;
    // Closing comes before the signal, so a receiver that opens another dialog does not open it on
    // top of this one.
    accept();
    Q_EMIT addRequested(permissions);
}

// The caller connects to the signals of the returned dialog to learn the picks. Setting m_context
// after construction is early enough, as it is first read when the manual button is clicked.
PermissionsDialog *PermissionsDialog::showOver(QWidget *context, const QStringList &held)
{
    auto *dialog = new PermissionsDialog(held);
    dialog->m_context = context;
    dialog->openOver(context);
    return dialog;
}

ScreenDialog *PermissionsDialog::showManualOver(QWidget *context,
                                                std::function<void(const QString &)> add)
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
    connect(
        dialog->addButton(QStringLiteral("Add Permission"), ButtonStyle::Blue),
        &QPushButton::clicked, dialog, [dialog, field, add = std::move(add)] {
            // Trimmed before the check, so the text that is checked is exactly the text handed to
            // `add`.
            const QString permission = trim(field->text());
            // A reported problem leaves the dialog open with the text in place for correction, and
            // `add` is not called.
            if (dialog->showProblem(ProjectTools::problemWith(ManualPermissionValues{permission})))
                return;
            dialog->accept();
            add(permission);
        });
    dialog->openOver(context);
    return dialog;
}
