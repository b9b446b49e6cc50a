#include "terminal_log.h"

TerminalLog::TerminalLog(QObject *parent) : QObject(parent) {}

void TerminalLog::append(const QString &piece)
{
    m_text += piece;
    emit appended(piece);
}

void TerminalLog::clear()
{
    m_text = clearedText();
    emit cleared(m_text);
}

void TerminalLog::setExplanation(const QString &explanation)
{
    m_explanation = explanation;
    emit explanationChanged(m_explanation);
}
