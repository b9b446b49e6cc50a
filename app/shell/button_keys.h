#pragma once

#include <QObject>

class QWidget;

// Enter and Return press the focused push button of one window, as Space does: a button reached
// with Tab acts on either key. Qt presses it on Enter only inside its own dialogs.
class ButtonKeys : public QObject
{
    Q_OBJECT
public:
    explicit ButtonKeys(QWidget *window);
    ~ButtonKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
