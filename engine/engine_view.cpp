#include "engine_view.h"

#include <QFocusEvent>
#include <QVBoxLayout>

EngineView::EngineView(QWidget *parent) : QWidget(parent)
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

void EngineView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The keyboard belongs to the app: hand the focus on to its first widget that takes it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(event->reason());
            return;
        }
    }
}
