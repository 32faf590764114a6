#pragma once
// The sheets the side panels' controls open: an app global the main window
// fills in, since the sheets live in the layer above the views (every
// other control calls its command itself). The program's start-up refuses
// to go on with a slot left empty; in a view's own tests an opener that is
// not filled in does nothing.

#include <cstddef>
#include <cstdint>

#include "app/editor/core/editor.hpp"
#include "base/slots.hpp"
#include "framework/core/fn.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::panels {

struct PanelSheets {
    // Each opens over the main window: the sheet of the active file's rack
    // item, the sheet of a track's effect at `insert`, and the rack's Save
    // as favourite (the name sheet on the offered name).
    fw::Fn<void(std::size_t item, fw::App&)> open_rack_item;
    fw::Fn<void(std::uint64_t track, std::size_t insert, fw::App&)> open_track_effect;
    fw::Fn<void(Editor&, EditorContext&)> name_rack_favourite;

    static constexpr std::string_view TABLE = "PanelSheets";
    static constexpr auto slots() {
        return std::tuple{base::slot("open_rack_item", &PanelSheets::open_rack_item),
                          base::slot("open_track_effect", &PanelSheets::open_track_effect),
                          base::slot("name_rack_favourite", &PanelSheets::name_rack_favourite)};
    }
};
static_assert(base::slots_cover<PanelSheets>());

// The global, made empty when the window has filled in none. Controls look
// it up when they are used, so a late wiring still reaches them.
inline PanelSheets& panel_sheets(fw::App& app) {
    return app.default_global<PanelSheets>();
}

}  // namespace sound_app::editor::view::panels
