#pragma once

#include "framework/view/elements.hpp"

namespace fw::demo {

constexpr Size DEMO_SIZE{560, 360};

// A small tree that shows what the scene can hold: rounded boxes, borders,
// shadows, text, an icon, an image, paths, opacity and a cut label.
AnyElement demo_tree(Window& window, App& app);

// The demo's icon.
AssetSource& demo_assets();

// Makes Qt's text and SVG renderers the app's WindowServices, with the
// demo's icon among the assets.
void use_qt_services(App& app);

}  // namespace fw::demo
