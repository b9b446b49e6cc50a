/*
 * Reuses one label and one single-shot timer for successive messages: showText fills, restyles,
 * places and raises the bar, then starts the timer that hides it. An event filter on the parent
 * window calls place again on a resize and lifts the bar over children added while it shows.
 */
#include "notice_bar.h"

#include "theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

NoticeBar::NoticeBar(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("notice"));
    setAttribute(Qt::WA_StyledBackground);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("noticeText"));
    m_label->setWordWrap(true);
    // Plain text keeps characters such as "<" in a message from being read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(themeFont(ThemeFont::Poppins, 14));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(noticeDurationMs);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);

    window->installEventFilter(this);
    hide();
}

void NoticeBar::showText(const QString &text, NoticeKind kind)
{
    m_kind = kind;
    m_label->setText(text);
    // The style sheet colours the bar by its kind.
    const char *kindName = kind == NoticeKind::Error     ? "error"
                           : kind == NoticeKind::Success ? "success"
                                                         : "plain";
    Theme::restyle(this, "kind", QString::fromLatin1(kindName));
    // The wrapped text decides the bar's height, so placing comes after the new text and style and
    // before the bar is seen.
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a message that replaces another gets its full time.
    m_timer->start();
}

QString NoticeBar::text() const
{
    return m_label->text();
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Dialogs opened later are raised above the bar; it stays on top while it shows.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                raise();
        });
    return QFrame::eventFilter(watched, event);
}

void NoticeBar::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const int height = heightForWidth(window->width());
    const int h = height > 0 ? height : sizeHint().height();
    int bottom = window->height();
    for (const QWidget *kept : window->findChildren<QWidget *>()) {
        if (!kept->property("keepClearOfNotices").toBool() || !kept->isVisible())
            continue;
        const QRect area(kept->mapTo(window, QPoint(0, 0)), kept->size());
        // With a window 600 high, a bar 48 high and a kept button from 560 to 595, the bar's
        // bottom moves to 552 and its top to 504. The max keeps a moved bar from starting above
        // the window.
        if (area.bottom() >= bottom - h && area.top() < bottom)
            bottom = std::max(h, area.top() - 8);
    }
    setGeometry(0, bottom - h, window->width(), h);
}
