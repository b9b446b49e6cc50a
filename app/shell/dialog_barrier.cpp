#include "dialog_barrier.h"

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
    if (!dialog->testAttribute(Qt::WA_StyledBackground) && dialog->styleSheet().isEmpty())
        dialog->setAutoFillBackground(true);
    window->installEventFilter(this);
    dialog->installEventFilter(this);
    place();
}

bool DialogBarrier::isOwnedBy(const QWidget *widget) const
{
    return m_owner && widget && (m_owner == widget || widget->isAncestorOf(m_owner));
}

void DialogBarrier::place()
{
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
    if (!m_dialog)
        return;
    QSize size = m_dialog->sizeHint().expandedTo(m_dialog->minimumSizeHint());
    if (m_dialog->minimumWidth() > 0 || m_dialog->minimumHeight() > 0)
        size = size.expandedTo(m_dialog->minimumSize());
    size = size.boundedTo(m_dialog->maximumSize()).boundedTo(this->size() - QSize(32, 32));
    const QRect area = rect();
    m_dialog->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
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
    event->accept();
    if (m_dismissible && m_dialog && !m_dialog->geometry().contains(event->position().toPoint()))
        m_dialog->reject();
}

void DialogBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}
