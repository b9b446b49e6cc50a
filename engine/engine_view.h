#pragma once

#include <QWidget>

// The widget the app renders into; it fills the host window's client area.
class EngineView : public QWidget
{
    Q_OBJECT
public:
    explicit EngineView(QWidget *parent = nullptr);

    void setRoot(QWidget *root);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
