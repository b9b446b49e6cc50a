#include "terminal_log.h"

TerminalLog::TerminalLog(QObject *parent) : QObject(parent) {}

void TerminalLog::append(const QString &piece)
{
    m_text += piece;
    Q_EMIT appended(piece);
}

void TerminalLog::clear()
{
    m_text = clearedText();
    Q_EMIT cleared(m_text);
}

void TerminalLog::setExplanation(const QString &explanation)
{
    m_explanation = explanation;
    Q_EMIT explanationChanged(m_explanation);
}
