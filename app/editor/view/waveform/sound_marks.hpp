#pragma once
// What the waveform view and the session timeline lay over their canvases
// alike: the marker flags with their tooltip, the playhead's time chip, the
// 12 px style their labels are measured in, and the listeners that hand the
// canvas's input to the view's pointer bodies.

#include <cstddef>
#include <string>

#include "app/editor/core/editor.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::waveform {

// The pointer's input handed to its body inside an update of the editor.
template <class Event, class Body>
auto forwarding(const fw::WeakEntity<Editor>& editor, Body body) {
    return [editor, body](const Event& event, fw::Window&, fw::App& app) {
        (void)editor.update(app, [&](Editor& e, EditorContext& cx) { body(e, cx, event); });
    };
}

// A view's body for a press on the flag of the marker at `marker`.
using MarkerPress = void (*)(Editor&, EditorContext&, std::size_t marker,
                             const fw::MouseDownEvent&);

// A press on a marker's flag stops there and goes to `body` with the
// marker's index.
inline auto marker_press(const fw::WeakEntity<Editor>& editor, std::size_t index,
                         MarkerPress body) {
    return [editor, index, body](const fw::MouseDownEvent& event, fw::Window& w, fw::App& app) {
        fw::stop_propagation(w);
        (void)editor.update(app, [&](Editor& e, EditorContext& cx) { body(e, cx, index, event); });
    };
}

// A marker flag's name at its widest, and the flag's padding on each side.
inline constexpr float MARKER_NAME_WIDTH = 160;
inline constexpr float MARKER_FLAG_PADDING = 6;

// A marker's flag at its place over the canvas.
struct FlagPlace {
    fw::ElementId id;
    float left = 0;
    float top = 0;
    // The name is cut with "…" past this width.
    float name_width = MARKER_NAME_WIDTH;
};

// The flag: the marker's name on the marker colour, with the tooltip that
// says what a drag and a click do; `press` gets the left presses.
fw::AnyElement marker_flag(const FlagPlace& place, const std::string& name,
                           fw::Div::MouseDownFn press, const ui::palette::Palette& palette);

// The playhead's time beside its line.
struct PlayheadChip {
    float left = 0;
    std::string text;
};

// The chip on the primary colour, at `top` over the canvas.
fw::AnyElement playhead_chip(fw::ElementId id, PlayheadChip chip, float top,
                             const ui::palette::Palette& palette);

// The window's text style at the 12 px of the canvases' labels, for
// measuring them while the picture is laid out.
fw::TextStyle label_measure_style(fw::Window& window);

}  // namespace sound_app::editor::view::waveform
