/*
 * Lays out a dialog as header, body and button row, and decides which user actions may close it.
 * openOver() finds the Navigator from a context widget, hands it the dialog and waits for the
 * result. The closing mode is kept in several places that have to agree: reject(), closeEvent()
 * and the Escape branch of keyPressEvent() test it, and openOver() passes it on as a flag. Enter,
 * Escape and Tab are handled here and not left to QDialog's defaults.
 */
#include "screens/widgets/screen_dialog.h"

#include "screens/widgets/screen_style.h"
#include "shell/navigator.h"
#include "shell/theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

ScreenStyle::ButtonRole roleOf(ScreenDialog::ButtonStyle style)
{
    switch (style) {
    case ScreenDialog::ButtonStyle::Blue:
        return ScreenStyle::ButtonRole::Primary;
    case ScreenDialog::ButtonStyle::Red:
        return ScreenStyle::ButtonRole::Danger;
    case ScreenDialog::ButtonStyle::Green:
        return ScreenStyle::ButtonRole::Success;
    case ScreenDialog::ButtonStyle::Text:
        break;
    }
    return ScreenStyle::ButtonRole::Text;
}

} // namespace

ScreenDialog::ScreenDialog(const QString &title, Closing closing, QWidget *parent)
    : QDialog(parent), m_closing(closing)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_StyledBackground);
    setMinimumWidth(400);
    setMaximumWidth(560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);

    m_header = new QHBoxLayout;
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setFont(themeFont(ThemeFont::Poppins, 20, QFont::Bold));
    titleLabel->setWordWrap(true);
    // The title takes all the spare width, so a close button added later ends up at the right
    // edge.
    m_header->addWidget(titleLabel, 1);
    layout->addLayout(m_header);

    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    layout->addLayout(m_body);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    // The stretch comes before any button and takes up the free space, which pushes the buttons to
    // the right.
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

QLabel *ScreenDialog::addMessage(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textRole", QStringLiteral("message"));
    m_body->addWidget(label);
    return label;
}

// The label is made at the first problem and reused afterwards, so repeated refusals replace the
// text and do not pile up. addMessage() appends, so the label sits below what the body held at
// that first call.
bool ScreenDialog::showProblem(const std::optional<QString> &problem)
{
    if (!problem) {
        // What was shown for an earlier value no longer holds.
        if (m_problem)
            m_problem->hide();
        return false;
    }
    if (!m_problem) {
        m_problem = addMessage(QString());
        m_problem->setObjectName(QStringLiteral("dialogProblem"));
    }
    m_problem->setText(*problem);
    m_problem->show();
    return true;
}

QPushButton *ScreenDialog::addButton(const QString &text, ButtonStyle style)
{
    auto *button = new QPushButton(text);
    // Qt makes push buttons in a dialog auto-default, which gives Enter a meaning of its own. With
    // that off, the choice is left to keyPressEvent().
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(button, roleOf(style));
    m_buttons->addWidget(button);
    return button;
}

QPushButton *ScreenDialog::addCloseButton()
{
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setIcon(materialIcon(QStringLiteral("close")));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoDefault(false);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(close, ScreenStyle::ButtonRole::Icon);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_header->addWidget(close, 0, Qt::AlignTop);
    return close;
}

// Searches all descendants, so buttons placed in the body are found as well as those of the button
// row. If two share a text, the first one in findChildren() order is returned.
QPushButton *ScreenDialog::button(const QString &text) const
{
    for (QPushButton *candidate : findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The coroutine runs at once up to its first suspension, so the dialog has reached the navigator
// by the time a caller that drops the task goes on. Without a navigator the deletion is deferred,
// so a caller that still holds the pointer can use it until control is back in the event loop.
QCoro::Task<int> ScreenDialog::openOver(QWidget *context)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        // Outside a window there is nothing to open it over.
        deleteLater();
        co_return QDialog::Rejected;
    }
    // Read before the await: GCC 12 mishandles a member named in a co_return with a co_await.
    const bool dismissible = m_closing == Closing::Dismissible;
    const int result = co_await navigator->showDialog(this, dismissible, context);
    co_return result;
}

void ScreenDialog::setInitialFocus(QWidget *widget)
{
    m_initialFocus = widget;
}

void ScreenDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Queued: whoever opens the dialog may move the focus into it right after showing it.
    if (m_initialFocus) {
        // The widget is the timer's context and the lambda tests its own QPointer, so a widget
        // deleted before the timer fires is not touched.
        QTimer::singleShot(0, m_initialFocus, [widget = m_initialFocus] {
            if (widget)
                widget->setFocus(Qt::PopupFocusReason);
        });
    }
}

// The slot is virtual, so buttons connected to QDialog::reject land here too and do nothing in a
// Blocking dialog.
void ScreenDialog::reject()
{
    if (m_closing != Closing::Blocking)
        QDialog::reject();
}

void ScreenDialog::setEnterButton(QPushButton *button)
{
    m_enterButton = button;
}

void ScreenDialog::setCancelButton(QPushButton *button)
{
    m_cancelButton = button;
}

namespace {

// A QPointer whose button was deleted arrives as null and counts as not pressable. isVisible() is
// also false while a parent is hidden.
bool canPress(const QPushButton *button)
{
    return button && button->isEnabled() && button->isVisible();
}

} // namespace

void ScreenDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_closing == Closing::Blocking)
            return;
        // A cancel button that is set but cannot be pressed still uses up the key: there is no
        // fallback to reject().
        if (m_cancelButton) {
            if (canPress(m_cancelButton))
                m_cancelButton->click();
            return;
        }
        reject();
        return;
    }
    // Enter presses the focused button, else the one named for it: the others act only when
    // chosen.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // With the focus in a text field the cast gives null, so Enter goes on to the enter
        // button. A focused button that is disabled or hidden lets it through in the same way.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        if (focused && isAncestorOf(focused) && canPress(focused))
            focused->click();
        else if (canPress(m_enterButton))
            m_enterButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Walks the window's focus chain from the focused control, or from the dialog when it has none.
// The chain is a ring, so with controls A, B and C and the focus on C, Tab passes everything
// outside the dialog and lands on A. The walk stops once it is back at its start; false means that
// no control could take the focus.
bool ScreenDialog::focusNextPrevChild(bool next)
{
    QWidget *start = focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    QWidget *candidate = start;
    // The focus chain is the window's; only the steps inside this dialog count.
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        // Masked before comparing, because StrongFocus and WheelFocus contain the TabFocus bit
        // among others. A widget with a focus proxy is passed over, since focus given to it would
        // go to the proxy.
        const Qt::FocusPolicy wanted = Qt::TabFocus;
        if (candidate != this && isAncestorOf(candidate) && candidate->isVisibleTo(this) &&
            candidate->isEnabled() && (candidate->focusPolicy() & wanted) == wanted &&
            !candidate->focusProxy()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    return false;
}

void ScreenDialog::closeEvent(QCloseEvent *event)
{
    // Ignoring the event makes close() fail and keeps the dialog up. In the other modes QDialog
    // answers a close by calling reject().
    if (m_closing == Closing::Blocking) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
