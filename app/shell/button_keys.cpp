/*
 * Filters the key events of the whole application and turns Enter or Return on a focused push
 * button of m_window into a click.
 */
#include "button_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

ButtonKeys::ButtonKeys(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

ButtonKeys::~ButtonKeys()
{
    qApp->removeEventFilter(this);
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, so that one is masked out; with Ctrl, Shift or
    // Alt the key passes through.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto *button = qobject_cast<QPushButton *>(watched);
    // Only the button the key was sent to, not a parent it travels on to.
    if (!button || !button->hasFocus() || !m_window->isAncestorOf(button) ||
        button->autoDefault() || button->isDefault())
        return false;
    // Repeats of a held key are swallowed without a click.
    if (button->isEnabled() && !key->isAutoRepeat())
        button->click();
    return true;
}
