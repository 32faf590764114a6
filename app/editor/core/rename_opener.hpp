#pragma once
// Renaming a track or a marker asks for the name in a sheet, which lies
// above the views that offer the command: the main window installs the
// opener as an app global, and a view's menu item calls `open_rename`.
// The program's start-up refuses to go on without it; without an opener
// (headless tests) nothing happens.

#include <cstdint>
#include <memory>

#include "base/slots.hpp"
#include "framework/core/app.hpp"
#include "framework/core/fn.hpp"

namespace sound_app::editor {

// A track by its id (sessions only), or a marker by its index in the
// document's marker list.
enum class RenameTarget : std::uint8_t { Track, Marker };

struct RenameOpener {
    std::shared_ptr<fw::Fn<void(fw::App&, RenameTarget, std::uint64_t)>> open;

    static constexpr std::string_view TABLE = "RenameOpener";
    static constexpr auto slots() { return std::tuple{base::slot("open", &RenameOpener::open)}; }
};
static_assert(base::slots_cover<RenameOpener>());

inline void open_rename(fw::App& app, RenameTarget target, std::uint64_t value) {
    if (const auto* opener = app.try_global<RenameOpener>(); opener && opener->open) {
        (*opener->open)(app, target, value);
    }
}

}  // namespace sound_app::editor
