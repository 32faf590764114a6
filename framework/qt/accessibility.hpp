#pragma once

#include <QAccessible>

#include "framework/view/a11y.hpp"

namespace fw::qt {

// The Qt role of an element's role.
QAccessible::Role qt_role(Role role);

// Makes QAccessible describe our windows by their element trees: the window
// is the root, each element with a role a node under the nearest enclosing
// one, with its name, description, value and states, the numeric value of
// sliders and a "press" action. Installed once, by the platform.
void install_accessibility_bridge();

class QtWindow;
// After a frame: tells assistive technology, when it listens, that the focus
// moved to another node (a screen reader announces it).
void announce_frame(QtWindow* window);

}  // namespace fw::qt
