#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

// The layer of one open dialog inside the window: it dims everything below (black at 54 %),
// takes every click outside the dialog (closing it when the dialog is dismissible) and keeps the
// dialog centred at its preferred size, within the window. The dialog belongs to the widget it
// was opened from (its owner), and goes when that widget's screen is discarded.
class DialogBarrier : public QWidget
{
    Q_OBJECT
public:
    DialogBarrier(QDialog *dialog, bool dismissible, QWidget *owner, QWidget *window);

    // The dialog, or nullptr once it is gone (also while it is being destroyed).
    QDialog *dialog() const { return qobject_cast<QDialog *>(m_dialog.data()); }
    // Whether the dialog was opened from `widget` or from a widget inside it.
    bool isOwnedBy(const QWidget *widget) const;
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Held as a QObject: a QPointer<QDialog> would cast an object in its destructor.
    QPointer<QObject> m_dialog;
    QPointer<QWidget> m_owner;
    bool m_dismissible;
};
