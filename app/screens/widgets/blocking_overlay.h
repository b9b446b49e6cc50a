#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// A layer over the whole of its parent that dims it and takes every click and key press while it
// is shown, with one widget in its middle.
class BlockingOverlay : public QWidget
{
    Q_OBJECT
public:
    BlockingOverlay(const QColor &color, QWidget *content, QWidget *parent);

    // Shows the layer above all siblings and takes the keyboard focus, or hides it again and
    // gives the focus back.
    void setActive(bool active);
    bool isActive() const { return isVisible(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QColor m_color;
    QPointer<QWidget> m_previousFocus;
};
