#pragma once
// The main window's title bar until the chrome's own lands: a drag area
// with the three slots the root view fills (leading items, a centred
// element, trailing items) and the caption buttons.

#include <optional>
#include <string_view>
#include <vector>

#include "framework/view/elements.hpp"

namespace shell::window {

inline constexpr float TITLE_BAR_HEIGHT = 40;

struct TitleBarSlots {
    std::vector<fw::AnyElement> leading;
    std::optional<fw::AnyElement> center;
    std::vector<fw::AnyElement> trailing;
};

fw::AnyElement title_bar(TitleBarSlots slots, fw::App& app);

// The document's name with its kind's icon and its save state (element id
// "save-state") after a dot in the badge colour.
fw::AnyElement doc_title(std::string_view name, std::string_view state, fw::Hsla badge,
                         std::string_view icon, fw::App& app);

}  // namespace shell::window
