#pragma once
// The effect sheet: the values of one effect of the catalogue, either for
// the active file (previewed, applied, or put into its rack) or for a live
// effect of a session track (every change goes to the track at once). The
// equaliser shows its response curve above its rows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/preferences/choices.hpp"
#include "framework/view/elements.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace sound_app::editor::sheets {

// The active file; `rack_item` is the item of its rack being edited.
struct FileTarget {
    std::optional<std::size_t> rack_item;
    bool operator==(const FileTarget&) const = default;
};
// The effect at `slot` of a session track's effects.
struct TrackTarget {
    std::uint64_t track_id = 0;
    std::size_t slot = 0;
    bool operator==(const TrackTarget&) const = default;
};
using EffectTarget = std::variant<FileTarget, TrackTarget>;

// What a sheet opens on.
struct EffectSheetStart {
    dsp::EffectKind kind;
    EffectTarget target;
    // One value per row of the kind, in the rows' own units.
    std::vector<float> params;
    // The length of the learned noise print (file target only).
    std::optional<float> noise_seconds;
    bool has_selection = false;
    // Every row shown; otherwise only the rows the summary always shows.
    bool show_all = false;
};

// The start for the active single file: a rack item's values when the
// index is inside the rack and holds `kind`, else the kind's defaults.
// None without a single file open.
std::optional<EffectSheetStart> file_effect_start(const Editor& editor, dsp::EffectKind kind,
                                                  std::optional<std::size_t> rack_item,
                                                  settings::Mode mode);
// The start for the track's effect at `slot` of the active session; none
// when there is no such effect or its setting belongs to no kind.
std::optional<EffectSheetStart> track_effect_start(const Editor& editor, std::uint64_t track_id,
                                                   std::size_t slot, settings::Mode mode);

// The points of the response curve drawn in `bounds`: one per pixel
// column, 20 Hz to just under 20 kHz on a logarithmic axis, ±24 dB
// filling the height less 4 px at each edge. None for values that give no
// equaliser setting.
std::vector<fw::Point> response_curve(std::span<const float> values, fw::Bounds bounds);

class EffectSheet {
public:
    EffectSheet(EffectSheetStart start, fw::WeakEntity<Editor> editor)
        : start_(std::move(start)), editor_(std::move(editor)) {}

    fw::AnyElement render(fw::Window& window, fw::Context<EffectSheet>& cx);

    // Stores row `index`'s value made safe by the row (a non-finite value
    // gives the default); on a track it goes to the track's effect too.
    // An index past the rows is ignored.
    void set_param(std::size_t index, float value, fw::Context<EffectSheet>& cx);
    // Every row back to the catalogue's default.
    void reset(fw::Context<EffectSheet>& cx);
    // Starts or stops the preview of the values as they are now.
    void toggle_preview(fw::Context<EffectSheet>& cx);
    // Shows the rows simple mode hides, for the rest of this opening.
    void show_every_row(fw::Context<EffectSheet>& cx);

private:
    // The kind and values as the commands take them: normalised, on.
    RackItem item() const;
    template <class F>
    void in_editor(fw::App& app, F body) const;
    fw::AnyElement rows(fw::Window& window, fw::Context<EffectSheet>& cx);
    fw::AnyElement footer(fw::Context<EffectSheet>& cx);

    EffectSheetStart start_;
    fw::WeakEntity<Editor> editor_;
    bool previewing_ = false;
};

// Opens the sheet over the window on `start`, its commands run on the
// editor behind `editor` while it exists.
void open_effect_sheet(EffectSheetStart start, fw::WeakEntity<Editor> editor, fw::Window& window,
                       fw::App& app);

}  // namespace sound_app::editor::sheets
