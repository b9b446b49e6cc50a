#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

// The layer of one open dialog inside the window: it dims everything below (black at 54 %),
// takes every click outside the dialog (closing it when the dialog is dismissible) and keeps the
// dialog centred at its preferred size, within the window.
class DialogBarrier : public QWidget
{
    Q_OBJECT
public:
    DialogBarrier(QDialog *dialog, bool dismissible, QWidget *window);

    QDialog *dialog() const { return m_dialog; }
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QDialog> m_dialog;
    bool m_dismissible;
};
