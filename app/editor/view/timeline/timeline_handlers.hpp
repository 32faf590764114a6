#pragma once
// The bodies the session timeline and its track headers hand their input
// to, installed as an app global by the editor's commands (the view needs
// none of their headers); without them (a view's own tests) the view only
// draws. The program's start-up refuses to go on with a slot left empty.

#include <cstddef>
#include <cstdint>

#include "app/editor/core/editor.hpp"
#include "base/slots.hpp"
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
    // The track menu's items; its rename asks for the name itself.
    OnTrack duplicate;
    OnTrack remove;
    // The automation menu's items.
    LaneTarget show_lane;
    OnTrack hide_lane;

    static constexpr std::string_view TABLE = "TimelineHandlers";
    static constexpr auto slots() {
        return std::tuple{base::slot("press", &TimelineHandlers::press),
                          base::slot("marker_press", &TimelineHandlers::marker_press),
                          base::slot("wheel", &TimelineHandlers::wheel),
                          base::slot("pinch", &TimelineHandlers::pinch),
                          base::slot("header_click", &TimelineHandlers::header_click),
                          base::slot("mute", &TimelineHandlers::mute),
                          base::slot("solo", &TimelineHandlers::solo),
                          base::slot("volume", &TimelineHandlers::volume),
                          base::slot("pan", &TimelineHandlers::pan),
                          base::slot("duplicate", &TimelineHandlers::duplicate),
                          base::slot("remove", &TimelineHandlers::remove),
                          base::slot("show_lane", &TimelineHandlers::show_lane),
                          base::slot("hide_lane", &TimelineHandlers::hide_lane)};
    }
};
static_assert(base::slots_cover<TimelineHandlers>());

}  // namespace sound_app::editor::view
