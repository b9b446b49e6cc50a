#pragma once

#include <QWidget>

class Engine;

// The widget the app renders into; it fills the host window's client area.
class EngineView : public QWidget
{
    Q_OBJECT
public:
    EngineView(Engine *engine, QWidget *parent = nullptr);

    void setRoot(QWidget *root);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    Engine *m_engine;
};
