/*
 * Starts the engine at a logical size and later takes the view and the engine down in a fixed
 * order.
 */
#include "view_controller.h"

#include "engine.h"

#include <QWidget>

#include <cmath>
#include <cstdio>

ViewController::ViewController(int physicalWidth, int physicalHeight, double devicePixelRatio,
                               std::unique_ptr<Engine> engine, QWidget *parent)
    : m_engine(std::move(engine))
{
    // A ratio of zero or less counts as 1. At 1.5, 1920 x 1080 physical pixels give a 1280 x 720
    // view.
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    if (m_engine && m_engine->run(int(std::lround(physicalWidth / ratio)),
                                  int(std::lround(physicalHeight / ratio)), parent))
        m_view = m_engine->view();
    // Also reached after a failed start, when the engine still holds its view until the destructor
    // takes it.
    if (!m_view)
        std::fputs("Failed to create view controller.\n", stderr);
}

ViewController::~ViewController()
{
    if (!m_engine)
        return;
    // The app's widgets first, while everything they may reach at their end still exists.
    delete m_engine->takeView();
    // takeView() has cleared the engine's own pointer, so its destructor does not delete the view
    // a second time.
    m_engine.reset();
}
