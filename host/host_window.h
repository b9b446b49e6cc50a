#pragma once

#include "engine_project.h"

#include <QWidget>

#include <functional>
#include <memory>

class ViewController;

// The program's one main window. It runs the engine in a view that always fills its client area
// and stays hidden until the app's first frame has rendered.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    // Sets the title, places the window at `origin` with a client area of `size` (logical
    // pixels, which Qt scales for the monitor's DPI), starts the engine and the app; the window
    // shows itself after the first frame. False (the window never shows) when the engine or
    // its view cannot be created.
    bool open(const QString &title, const QPoint &origin, const QSize &size);
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    QWidget *view() const { return m_content; }
    // Runs `callback` once after the next frame the engine renders.
    void afterNextFrame(std::function<void()> callback);

Q_SIGNALS:
    // Emitted once, when the window appeared after the first frame.
    void shown();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    bool onCreated();
    void onDestroying();
    void embedView(QWidget *view);
    void showAfterFirstFrame();

    EngineProject m_project;
    std::unique_ptr<ViewController> m_controller;
    QWidget *m_content = nullptr;
    bool m_quitOnClose = false;
};
