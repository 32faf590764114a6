#pragma once

#include <vector>

#include "framework/pack/popup_menu.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

// An element whose right press opens a popup menu at the pointer; the
// items are built at that moment.
struct ContextMenu {
    ElementId id;
    AnyElement element;
    Fn<std::vector<MenuItem>(Window&, App&)> items;

    AnyElement render(Window& window, App& app) &&;
};

}  // namespace fw::pack
