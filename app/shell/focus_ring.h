#pragma once

#include <QPointer>
#include <QWidget>

// The ring around the widget that has the keyboard focus in one window, drawn above everything
// while the keyboard is in use: a key press shows it, a mouse press hides it (as a browser's
// focus-visible). Cut to the part of the widget that is on screen, so that a field half
// scrolled away gets no ring over its neighbours. A widget with the property
// "drawsOwnFocusRing" set paints its own ring (a card whose shape the rectangle would miss).
class FocusRing : public QWidget
{
    Q_OBJECT
public:
    explicit FocusRing(QWidget *window);
    ~FocusRing() override;

    // The widget the ring is around now; nullptr while it is hidden.
    QWidget *target() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void schedulePlace();
    void place();

    QPointer<QWidget> m_target;
    bool m_keyboard = false;
    bool m_placeScheduled = false;
};
