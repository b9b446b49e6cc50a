/*
 * Shows the running operation on a card and redraws it from the session's LiveOutput. New output
 * arms a short single-shot timer and a clock ticks once a second; both end in showOutput, which
 * reads the whole state afresh, so no text is kept here between redraws. busyChanged goes through
 * setBusy, which runs the clock just while the session is busy. The card sets its own width from
 * its parent's, through an event filter on that parent. The scroll bar handlers and showOutput
 * share m_followOutput, which decides whether new lines pull the view down.
 */
#include "screens/workspace/operation_progress.h"

#include "screens/widgets/busy_indicator.h"
#include "shell/theme.h"
#include "workspace/workspace_session.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int widestCard = 760;
constexpr int narrowestCard = 320;
constexpr int cardPadding = 20;
// Room left free on each side of the centred card: the side pane's width and a gap, so the
// terminal beside the card stays readable.
constexpr int layerMargin = 300 + 24;
// 50 ms allows at most 20 redraws a second from output, however fast it comes.
constexpr int refreshMilliseconds = 50;

} // namespace

OperationProgress::OperationProgress(WorkspaceSession &session, QWidget *parent)
    : QWidget(parent), m_session(&session)
{
    setObjectName(QStringLiteral("busyCard"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(12);
    layout->addWidget(new BusyIndicator(Qt::white, 48), 0, Qt::AlignHCenter);

    m_title = new QLabel(QStringLiteral("Output"));
    m_title->setObjectName(QStringLiteral("liveOutputTitle"));
    m_title->setFont(themeFont(ThemeFont::Poppins, 13, QFont::DemiBold));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, Theme::Workspace::dimText);
    m_title->setPalette(titlePalette);
    layout->addWidget(m_title);

    m_lines = new QLabel;
    m_lines->setObjectName(QStringLiteral("liveOutputLines"));
    m_lines->setFont(themeFont(ThemeFont::RobotoMono, 12));
    m_lines->setTextFormat(Qt::PlainText);
    m_lines->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The last shownLines in view; the earlier ones the runner keeps a scroll away.
    m_linesView = new QScrollArea;
    m_linesView->setObjectName(QStringLiteral("liveOutputView"));
    m_linesView->setFrameShape(QFrame::NoFrame);
    m_linesView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_linesView->setWidgetResizable(true);
    m_linesView->setWidget(m_lines);
    // The height comes from the font's line spacing, so shownLines whole lines fit at any font
    // metrics; the 16 is spare room in pixels.
    m_linesView->setFixedHeight(
        QFontMetrics(m_lines->font()).lineSpacing() * LiveOutput::shownLines + 16);
    // Hidden without output, their room kept, so that the card has one size.
    for (QWidget *part : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_linesView)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }
    layout->addWidget(m_linesView);
    QScrollBar *bar = m_linesView->verticalScrollBar();
    // The maximum grows only once the label has been laid out again, after setText has returned.
    // Scrolling to the end has to wait for this signal, or it would stop at the old maximum.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (m_followOutput)
            bar->setValue(bar->maximum());
    });
    // Dragging back stops the following and dragging to the end resumes it: with a maximum of 300,
    // a drag to 250 turns it off and one to 300 turns it on.
    connect(bar, &QScrollBar::sliderMoved, this,
            [this, bar](int value) { m_followOutput = value >= bar->maximum(); });
    // Wheel, keys and arrow clicks come here. The signal is sent before value() changes, so the
    // new place has to be read from sliderPosition().
    connect(bar, &QScrollBar::actionTriggered, this,
            [this, bar] { m_followOutput = bar->sliderPosition() >= bar->maximum(); });

    // The clock and "Stop" share the card's last row: Stop never lands on what is behind it.
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    m_elapsed = new QLabel;
    m_elapsed->setObjectName(QStringLiteral("liveOutputElapsed"));
    m_elapsed->setFont(themeFont(ThemeFont::RobotoMono, 13));
    bottom->addWidget(m_elapsed);
    bottom->addStretch(1);
    m_stop = new QPushButton(QStringLiteral("Stop"));
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(m_stop);
    layout->addLayout(bottom);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(refreshMilliseconds);
    m_clock.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, &OperationProgress::showOutput);
    connect(&m_clock, &QTimer::timeout, this, &OperationProgress::showOutput);
    // A timer already running is left alone. Restarting it on each change would put the redraw off
    // for as long as output keeps coming.
    connect(&session, &WorkspaceSession::liveOutputChanged, this, [this] {
        if (!m_refresh.isActive())
            m_refresh.start();
    });
    connect(&session, &WorkspaceSession::busyChanged, this, &OperationProgress::setBusy);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->stop();
    });
    // The session may already be busy when the card is made, and then no busyChanged would come to
    // start the clock.
    setBusy(session.busy());
}

int OperationProgress::cardWidthFor(int layerWidth)
{
    // The margin is 324 a side, so a layer of 1200 gives 1200 - 648 = 552. A layer of 900 would
    // give 252 and is raised to 320; one of 1600 would give 952 and is cut to 760.
    return std::clamp(layerWidth - 2 * layerMargin, narrowestCard, widestCard);
}

// On ParentAboutToChange parentWidget() is still the old parent, so the filter comes off that one;
// on ParentChange it is the new one.
bool OperationProgress::event(QEvent *event)
{
    // The layer takes the card in after it is made: from then on the card follows its size.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    else if (event->type() == QEvent::ParentChange && parentWidget()) {
        parentWidget()->installEventFilter(this);
        fitToLayer();
    }
    return QWidget::event(event);
}

bool OperationProgress::eventFilter(QObject *watched, QEvent *event)
{
    // The parent already has its new size when its Resize event arrives, so fitToLayer can read
    // it. The event is passed on, not swallowed.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToLayer();
    return QWidget::eventFilter(watched, event);
}

void OperationProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Theme::Workspace::border);
    painter.setBrush(Theme::Workspace::panel);
    // A one-pixel line is centred on its path; moving the path in by half a pixel keeps the whole
    // border inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void OperationProgress::fitToLayer()
{
    // One size with output or without: "Stop" stays where it is when output starts, and is in
    // the same place for every operation.
    const int width =
        cardWidthFor(parentWidget() ? parentWidget()->width() : widestCard + 2 * layerMargin);
    // The lower bound is the 48-pixel indicator with its padding, 88 in all; it has no effect
    // while narrowestCard is larger. Without a parent the width comes out as widestCard.
    setFixedWidth(std::max(width, 48 + 2 * cardPadding));
    m_linesView->setFixedWidth(std::max(0, width - 2 * cardPadding));
}

void OperationProgress::setBusy(bool busy)
{
    // showOutput runs at once below, so a redraw still pending would be a repeat.
    m_refresh.stop();
    if (busy)
        m_clock.start();
    else
        m_clock.stop();
    showOutput();
}

void OperationProgress::showOutput()
{
    // The order matters: m_session is null once the session is gone, and must be tested before it
    // is used.
    const bool shown = m_session && m_session->busy() && m_session->liveOutput().started();
    fitToLayer();
    m_title->setVisible(shown);
    m_linesView->setVisible(shown);
    m_elapsed->setVisible(shown);
    if (!shown) {
        // The next operation starts at its newest lines, even if the user had scrolled back in
        // this one.
        m_followOutput = true;
        return;
    }
    const LiveOutput &output = m_session->liveOutput();
    const QFontMetrics metrics(m_lines->font());
    // The box has no horizontal scroll bar, so lines are cut to this width. With 512 pixels and a
    // widest character of 8, lines up to 64 characters are left as they are and longer ones are
    // measured.
    const int width = m_lines->contentsRect().width();
    // Monospaced: a line this short fits, and skips the costly measuring.
    const int fits = width / std::max(1, metrics.maxWidth());
    QStringList lines = output.lines();
    for (QString &line : lines) {
        if (line.size() > fits)
            line = metrics.elidedText(line, Qt::ElideRight, width);
    }
    m_lines->setText(lines.join(u'\n'));
    m_elapsed->setText(LiveOutput::formatElapsed(output.elapsedMilliseconds()));
}
