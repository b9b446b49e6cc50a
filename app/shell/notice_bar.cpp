#include "notice_bar.h"

#include "theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

// The theme's own bar: light on the dark surfaces, as a transient message stands out.
const QColor plainBackground{0xE6, 0xE1, 0xE5};
const QColor plainText{0x31, 0x30, 0x33};

} // namespace

NoticeBar::NoticeBar(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("notice"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("noticeText"));
    m_label->setWordWrap(true);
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
    const QColor background = kind == NoticeKind::Error     ? Theme::error
                              : kind == NoticeKind::Success ? Theme::success
                                                            : plainBackground;
    const QColor foreground = kind == NoticeKind::Plain ? plainText : QColor(Qt::white);
    setStyleSheet(
        QStringLiteral(
            "#notice { background: %1; } #noticeText { color: %2; background: transparent; }")
            .arg(background.name(), foreground.name()));
    place();
    show();
    raise();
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
    setGeometry(0, window->height() - h, window->width(), h);
}
