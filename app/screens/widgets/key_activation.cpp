#include "screens/widgets/key_activation.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

class KeyActions : public QObject
{
public:
    KeyActions(QWidget *widget, std::function<void()> activate, std::function<void()> remove)
        : QObject(widget), m_widget(widget), m_activate(std::move(activate)),
          m_remove(std::move(remove))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Keys that a child (a button on the card) left unhandled are not the widget's.
        if (event->type() != QEvent::KeyPress || !m_widget->hasFocus())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // With a modifier the key means something else (a shortcut).
        if (key->modifiers() & ~(Qt::KeypadModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!key->isAutoRepeat() && m_activate)
                m_activate();
            return true;
        case Qt::Key_Delete:
            if (!m_remove)
                return false;
            if (!key->isAutoRepeat())
                m_remove();
            return true;
        default:
            return false;
        }
    }

private:
    QWidget *m_widget;
    std::function<void()> m_activate;
    std::function<void()> m_remove;
};

} // namespace

namespace KeyActivation {

void install(QWidget *widget, std::function<void()> activate, std::function<void()> remove)
{
    // Tab only: a click acts at once and leaves the focus where it was.
    widget->setFocusPolicy(Qt::TabFocus);
    widget->installEventFilter(new KeyActions(widget, std::move(activate), std::move(remove)));
}

} // namespace KeyActivation
