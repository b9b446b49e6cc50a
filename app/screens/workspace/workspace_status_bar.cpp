/*
 * Keeps the bar's state in its own widgets: the setters write the labels' text, tooltip and
 * visibility, and the getters read the same places back, so no separate copy can fall out of step.
 */
#include "screens/workspace/workspace_status_bar.h"

#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>

WorkspaceStatusBar::WorkspaceStatusBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("workspaceStatusBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(22);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(0);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("statusMessage"));
    m_status->setTextFormat(Qt::PlainText);
    // A long failure must not widen the window.
    m_status->setMinimumWidth(0);
    // Ignored makes the layout disregard the text's own width; the label takes the space left by
    // the two fixed entries, and longer text is cut off.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_status, 1);
    m_language = new QLabel;
    m_language->setObjectName(QStringLiteral("statusLanguage"));
    m_language->setTextFormat(Qt::PlainText);
    layout->addWidget(m_language);
    layout->addSpacing(16);
    m_encoding = new QLabel(QStringLiteral("UTF-8"));
    m_encoding->setObjectName(QStringLiteral("statusEncoding"));
    layout->addWidget(m_encoding);
}

void WorkspaceStatusBar::setStatus(const QString &status, bool error)
{
    // One line: a multi-line failure shows its first lines side by side.
    m_status->setText(QString(status).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // The tooltip holds the text with its line breaks, and status() returns it from here, so
    // changing the tooltip changes what status() reports.
    m_status->setToolTip(status);
    if (error != showsError())
        Theme::restyle(this, "error", error);
}

bool WorkspaceStatusBar::showsError() const
{
    // A property that was never set reads as false, so a new bar reports no error.
    return property("error").toBool();
}

void WorkspaceStatusBar::setLanguage(const QString &languageId)
{
    m_language->setText(languageId.toUpper());
    // A file that is not shown as text has no encoding to name either.
    m_encoding->setVisible(!languageId.isEmpty());
}

QString WorkspaceStatusBar::encoding() const
{
    // isVisibleTo() asks only whether the label itself is hidden, so the answer holds while the
    // window is not on screen.
    return m_encoding->isVisibleTo(this) ? m_encoding->text() : QString();
}

QString WorkspaceStatusBar::status() const
{
    return m_status->toolTip();
}

QString WorkspaceStatusBar::language() const
{
    return m_language->text();
}
