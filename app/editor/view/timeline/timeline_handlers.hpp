#pragma once
// The bodies the session timeline and its track headers hand their input
// to, installed as an app global by the editor's commands (the view needs
// none of their headers); without them the view only draws. A slot left
// empty makes its control do nothing.

#include <cstddef>
#include <cstdint>

#include "app/editor/core/editor.hpp"
#include "framework/core/fn.hpp"
#include "framework/view/input.hpp"

namespace sound_app::editor::view {

struct TimelineHandlers {
    using Press = fw::Fn<void(Editor&, EditorContext&, const fw::MouseDownEvent&)>;
    using MarkerPress =
        fw::Fn<void(Editor&, EditorContext&, std::size_t marker, const fw::MouseDownEvent&)>;
    using Wheel = fw::Fn<void(Editor&, EditorContext&, const fw::ScrollWheelEvent&)>;
    using Pinch = fw::Fn<void(Editor&, EditorContext&, const fw::PinchEvent&)>;
    using HeaderClick =
        fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, std::uint32_t clicks)>;
    using OnTrack = fw::Fn<void(Editor&, EditorContext&, std::uint64_t track)>;
    using TrackValue = fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, double value)>;
    using LaneTarget =
        fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, const automation::Target&)>;

    Press press;
    MarkerPress marker_press;
    Wheel wheel;
    Pinch pinch;
    HeaderClick header_click;
    OnTrack mute;
    OnTrack solo;
    // The volume slider's dB; the pan slider's -100..100.
    TrackValue volume;
    TrackValue pan;
    // The track menu's items.
    OnTrack rename;
    OnTrack duplicate;
    OnTrack remove;
    // The automation menu's items.
    LaneTarget show_lane;
    OnTrack hide_lane;
};

}  // namespace sound_app::editor::view
