#pragma once

#include <memory>

class Engine;
class QWidget;

// Owns an engine and its view. Destroying the controller ends the app: the view (with the
// app's widgets) goes first, then the engine with everything the app parented to it.
class ViewController
{
public:
    // Runs the engine in a view of the given size in physical pixels (`devicePixelRatio` turns
    // them into the view's logical size), made inside `parent` when one is given: the app fills
    // the view at once, and moving it under another parent later would restyle all of it. Without
    // an engine, or when the app does not start, "Failed to create view controller." goes to
    // standard error and the controller has no view.
    ViewController(int physicalWidth, int physicalHeight, double devicePixelRatio,
                   std::unique_ptr<Engine> engine, QWidget *parent = nullptr);
    ~ViewController();

    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    Engine *engine() const { return m_engine.get(); }
    QWidget *view() const { return m_view; }

private:
    std::unique_ptr<Engine> m_engine;
    QWidget *m_view = nullptr;
};
