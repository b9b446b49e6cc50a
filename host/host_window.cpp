#include "host_window.h"

#include "dpi_scaling.h"
#include "native_plugins.h"
#include "title_bar_theme.h"
#include "view_controller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

HostWindow::HostWindow(EngineProject project) : m_project(std::move(project))
{
    // The app's fonts go stale when the system's change.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        if (m_controller && m_controller->engine())
            m_controller->engine()->reloadSystemFonts();
    });
}

HostWindow::~HostWindow()
{
    onDestroying();
}

bool HostWindow::open(const QString &title, const QPoint &origin, const QSize &size)
{
    onDestroying();
    setWindowTitle(title);
    move(origin);
    resize(size);
    // The native window exists from here on, still hidden.
    winId();
#ifdef Q_OS_WIN
    applyTitleBarTheme(reinterpret_cast<void *>(winId()));
#endif
    return onCreated();
}

bool HostWindow::onCreated()
{
    // The engine works in physical pixels, as the monitor's DPI makes them.
    const unsigned dpi = unsigned(qRound(96.0 * devicePixelRatioF()));
    const QSize client = rect().size();
    m_controller = std::make_unique<ViewController>(
        scaleForDpi(client.width(), dpi), scaleForDpi(client.height(), dpi), devicePixelRatioF(),
        Engine::create(m_project.engineProperties()), this);
    if (!m_controller->engine() || !m_controller->view())
        return false;
    Engine *engine = m_controller->engine();
    attachNativePlugins(engine);
    embedView(m_controller->view());
    QPointer<HostWindow> self(this);
    engine->setNextFrameCallback([self] {
        if (self)
            self->showAfterFirstFrame();
    });
    // Draws a frame with the callback in place, also when the app's very first frame came before.
    engine->forceRedraw();
    return true;
}

void HostWindow::showAfterFirstFrame()
{
    showNormal();
    // Showing delivers the sizes a hidden window holds back, and the layouts they invalidate
    // would settle only after the first paint: that frame would show a card at zero height.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Q_EMIT shown();
}

void HostWindow::afterNextFrame(std::function<void()> callback)
{
    if (!m_controller || !m_controller->engine())
        return;
    m_controller->engine()->setNextFrameCallback(std::move(callback));
    m_controller->engine()->forceRedraw();
}

void HostWindow::embedView(QWidget *view)
{
    m_content = view;
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setGeometry(rect());
    view->show();
    view->setFocus();
}

void HostWindow::onDestroying()
{
    if (!m_controller)
        return;
    m_content = nullptr;
    m_controller.reset();
}

bool HostWindow::event(QEvent *event)
{
    // Keyboard focus to the view when the window is activated, unless it is already inside
    // the app (then it stays where the user left it).
    if (event->type() == QEvent::WindowActivate && m_content) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || (focus != m_content && !m_content->isAncestorOf(focus)))
            m_content->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::event(event);
}

void HostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    onDestroying();
    if (m_quitOnClose)
        QCoreApplication::exit(0);
}

#ifdef Q_OS_WIN
bool HostWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        applyTitleBarTheme(reinterpret_cast<void *>(winId()));
    return QWidget::nativeEvent(eventType, message, result);
}
#endif
