#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class WorkspaceSession;

// What the busy layer shows while an operation runs: the spinning indicator, the running
// child's last lines and the time since it started, and "Stop".
class OperationProgress : public QWidget
{
    Q_OBJECT
public:
    explicit OperationProgress(WorkspaceSession &session, QWidget *parent = nullptr);

    QPushButton *stopButton() const { return m_stop; }
    QLabel *linesLabel() const { return m_lines; }
    QLabel *elapsedLabel() const { return m_elapsed; }

private:
    void showOutput();
    void setBusy(bool busy);

    QPointer<WorkspaceSession> m_session;
    QLabel *m_lines;
    QLabel *m_elapsed;
    QPushButton *m_stop;
    // Output can arrive thousands of times a second; the lines are laid out at most this often.
    QTimer m_refresh;
    QTimer m_clock;
};
