#pragma once

#include <functional>

class QWidget;

// Makes a widget that acts when clicked reachable by the keyboard: it takes the focus with Tab
// (a click does not move the focus) and acts on Enter, Return or Space; where it can be deleted,
// Delete asks for that. The widget draws its own focus ring (the style sheet's ":focus" rules, or
// its paint event).
namespace KeyActivation {

void install(QWidget *widget, std::function<void()> activate,
             std::function<void()> remove = nullptr);

} // namespace KeyActivation
