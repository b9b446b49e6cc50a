#pragma once

#include <QObject>
#include <QString>

// The workspace's terminal text, which only grows until it is cleared, and the project's
// explanation. Views follow the signals and append the piece rather than re-reading the whole
// text, which can run to many megabytes.
class TerminalLog : public QObject
{
    Q_OBJECT
public:
    explicit TerminalLog(QObject *parent = nullptr);

    static QString initialText() { return QStringLiteral("No terminal output yet."); }
    static QString clearedText() { return QStringLiteral("Terminal cleared.\n"); }

    const QString &text() const { return m_text; }
    const QString &explanation() const { return m_explanation; }

    // At the very end, nothing in between: callers bring their own line breaks.
    void append(const QString &piece);
    void clear();
    void setExplanation(const QString &explanation);

Q_SIGNALS:
    void appended(const QString &piece);
    void cleared(const QString &text);
    void explanationChanged(const QString &explanation);

private:
    QString m_text = initialText();
    QString m_explanation;
};
