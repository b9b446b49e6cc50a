#include "engine_view.h"

#include "engine.h"

#include <QFocusEvent>
#include <QVBoxLayout>

EngineView::EngineView(Engine *engine, QWidget *parent) : QWidget(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("engineView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void EngineView::setRoot(QWidget *root)
{
    layout()->addWidget(root);
    root->show();
}

void EngineView::paintEvent(QPaintEvent *)
{
    // The app's widgets paint right after this, in the same frame.
    QMetaObject::invokeMethod(this, [this] { m_engine->frameRendered(); }, Qt::QueuedConnection);
}

void EngineView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The keyboard belongs to the app: hand the focus on to its first widget that takes it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(event->reason());
            return;
        }
    }
}
