/*
 * Covers the window with a translucent layer that holds one dialog as its child. Event filters on
 * the window and the dialog call place(), which fits both again when the window resizes or the
 * dialog is shown or laid out anew. A press beside a dismissible dialog only rejects it; removing
 * the layer is left to the code that created it.
 */
#include "dialog_barrier.h"

#include "theme.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

DialogBarrier::DialogBarrier(QDialog *dialog, bool dismissible, QWidget *owner, QWidget *window)
    : QWidget(window), m_dialog(dialog), m_owner(owner), m_dismissible(dismissible)
{
    setObjectName(QStringLiteral("dialogBarrier"));
    // A dialog inside the window is a child widget, not a window of its own: it shows in
    // screenshots and offscreen tests exactly where the user sees it.
    dialog->setParent(this, Qt::Widget);
    // A child widget paints no background by default, so the scrim would show through the dialog.
    if (!dialog->testAttribute(Qt::WA_StyledBackground) && dialog->styleSheet().isEmpty())
        dialog->setAutoFillBackground(true);
    window->installEventFilter(this);
    dialog->installEventFilter(this);
    place();
}

bool DialogBarrier::isOwnedBy(const QWidget *widget) const
{
    // False once the owner is destroyed, since m_owner clears itself.
    return m_owner && widget && (m_owner == widget || widget->isAncestorOf(m_owner));
}

void DialogBarrier::place()
{
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
    QDialog *dialog = this->dialog();
    if (!dialog)
        return;
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    if (dialog->minimumWidth() > 0 || dialog->minimumHeight() > 0)
        size = size.expandedTo(dialog->minimumSize());
    // In an 800x600 window a 900x400 hint is cut to 768x400 and lands at (15, 99), as QRect rounds
    // the centre down to (399, 299).
    size = size.boundedTo(dialog->maximumSize()).boundedTo(this->size() - QSize(32, 32));
    const QRect area = rect();
    dialog->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == parentWidget() && type == QEvent::Resize) ||
        (watched == m_dialog && (type == QEvent::LayoutRequest || type == QEvent::Show)))
        place();
    return QWidget::eventFilter(watched, event);
}

void DialogBarrier::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so that the press does not travel on to the window.
    event->accept();
    QDialog *dialog = this->dialog();
    if (m_dismissible && dialog && !dialog->geometry().contains(event->position().toPoint()))
        dialog->reject();
}

void DialogBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::dialogScrim);
}
