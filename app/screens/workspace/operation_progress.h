#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class WorkspaceSession;

// What the busy layer shows while an operation runs, on a card of its own in the middle of the
// layer: the spinning indicator, the running child's last lines under the title "Output", the
// time since it started, and "Stop". Everything stays on the card, so the card is all the layer
// covers beyond its dimming, whatever the window's size. The card has the same size with output
// and without (a keystore, an AI update), so "Stop" is always in one place.
class OperationProgress : public QWidget
{
    Q_OBJECT
public:
    explicit OperationProgress(WorkspaceSession &session, QWidget *parent = nullptr);

    QPushButton *stopButton() const { return m_stop; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *linesLabel() const { return m_lines; }
    // The box that scrolls the lines: the last ones in view, the earlier ones a scroll away.
    QScrollArea *linesView() const { return m_linesView; }
    QLabel *elapsedLabel() const { return m_elapsed; }

    // The card's width while it shows output, for a layer of `layerWidth`: the lines at their
    // widest where there is room, narrower in a small window, clear of the side pane.
    static int cardWidthFor(int layerWidth);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showOutput();
    void setBusy(bool busy);
    void fitToLayer();

    QPointer<WorkspaceSession> m_session;
    QLabel *m_title;
    QLabel *m_lines;
    QScrollArea *m_linesView;
    // The box shows the newest lines until the user scrolls back.
    bool m_followOutput = true;
    QLabel *m_elapsed;
    QPushButton *m_stop;
    // Output can arrive thousands of times a second; the lines are laid out at most this often.
    QTimer m_refresh;
    QTimer m_clock;
};
