#include "screens/workspace/operation_progress.h"

#include "screens/widgets/busy_indicator.h"
#include "shell/theme.h"
#include "workspace/workspace_session.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int linesWidth = 720;
constexpr int refreshMilliseconds = 50;

} // namespace

OperationProgress::OperationProgress(WorkspaceSession &session, QWidget *parent)
    : QWidget(parent), m_session(&session)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(new BusyIndicator(Qt::white, 48), 0, Qt::AlignHCenter);

    m_lines = new QLabel;
    m_lines->setObjectName(QStringLiteral("liveOutputLines"));
    m_lines->setFont(themeFont(ThemeFont::RobotoMono, 12));
    m_lines->setTextFormat(Qt::PlainText);
    m_lines->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lines->setFixedWidth(linesWidth);
    m_lines->setFixedHeight(QFontMetrics(m_lines->font()).lineSpacing() * LiveOutput::shownLines +
                            16);
    layout->addWidget(m_lines, 0, Qt::AlignHCenter);

    m_elapsed = new QLabel;
    m_elapsed->setObjectName(QStringLiteral("liveOutputElapsed"));
    m_elapsed->setFont(themeFont(ThemeFont::RobotoMono, 13));
    layout->addWidget(m_elapsed, 0, Qt::AlignHCenter);

    m_stop = new QPushButton(QStringLiteral("Stop"));
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(refreshMilliseconds);
    m_clock.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, &OperationProgress::showOutput);
    connect(&m_clock, &QTimer::timeout, this, &OperationProgress::showOutput);
    connect(&session, &WorkspaceSession::liveOutputChanged, this, [this] {
        if (!m_refresh.isActive())
            m_refresh.start();
    });
    connect(&session, &WorkspaceSession::busyChanged, this, &OperationProgress::setBusy);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->stop();
    });
    setBusy(session.busy());
}

void OperationProgress::setBusy(bool busy)
{
    m_refresh.stop();
    if (busy)
        m_clock.start();
    else
        m_clock.stop();
    showOutput();
}

void OperationProgress::showOutput()
{
    const bool shown = m_session && m_session->busy() && m_session->liveOutput().started();
    m_lines->setVisible(shown);
    m_elapsed->setVisible(shown);
    if (!shown)
        return;
    const LiveOutput &output = m_session->liveOutput();
    const QFontMetrics metrics(m_lines->font());
    const int width = m_lines->contentsRect().width();
    QStringList lines = output.lines();
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    m_lines->setText(lines.join(u'\n'));
    m_elapsed->setText(LiveOutput::formatElapsed(output.elapsedMilliseconds()));
}
