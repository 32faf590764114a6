#pragma once

#include <memory>

#include "framework/view/elements.hpp"

namespace fw::demo {

constexpr Size demo_size{560, 360};

// A small tree that shows what the scene can hold: rounded boxes, borders,
// shadows, text, an icon, an image, paths, opacity and a cut label.
AnyElement demo_tree(Window& window, App& app);

// A window that has drawn one frame of the demo tree with Qt's text and SVG
// renderers; qt::render_scene replays it.
std::unique_ptr<Window> draw_demo(App& app);

}  // namespace fw::demo
