#pragma once
// The records of the timeline's pointer gestures: what the view recorded at
// pointer down, the pointer moves that follow as the view's geometry reads
// them (frames, lanes, heights), and snapping.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "app/preferences/preferences.hpp"
#include "sound/document/session.hpp"
#include "sound/document/session_edits.hpp"

namespace sound_app::editor {

enum class GestureKind : std::uint8_t {
    VolumePoint = 0,
    PanPoint = 1,
    EffectPoint = 2,
    SelectRange = 3,
    SelectBand = 4,
    DrawArea = 5,
    Seek = 6,
    ScrollOverview = 7,
    MoveMarker = 8,
    MoveClip = 9,
    TrimClipStart = 10,
    TrimClipEnd = 11,
    ClipFadeIn = 12,
    ClipFadeOut = 13,
    ClipGain = 14,
};

// The gesture in progress, as the view set it up at pointer down; each kind
// reads its own fields.
struct Gesture {
    GestureKind kind = GestureKind::Seek;
    // Automation kinds: the lane, its track and the grabbed point.
    session::automation::Target target{};
    std::uint64_t track_id = 0;
    std::size_t point_index = 0;
    // Range and band selection: where the press was.
    std::uint64_t anchor_frame = 0;
    float anchor_hz = 0.0f;
    // Marker moves.
    std::size_t marker_index = 0;
    // Clip gestures.
    std::uint64_t clip_id = 0;
    // Marker and clip moves: pointer frame minus the object's start.
    std::uint64_t grab_offset = 0;
    // Clip moves: the track index the clip started on, and whether it moved.
    std::size_t start_track_index = 0;
    bool moved = false;
    // Clip gain: the pointer's y at the press, as the view measures it, and
    // the clip's gain then.
    float start_y = 0.0f;
    float start_gain_db = 0.0f;
    // Drawing: the last point drawn, as the view measures it.
    float last_x = 0.0f;
    float last_y = 0.0f;
};

// Whether the drag-freely key (Ctrl) is held: it releases snapping.
enum class DragFreely : std::uint8_t { No, Yes };

// The edge of the view a range drag is near, which scrolls the view.
enum class ViewEdge : std::uint8_t { None, Left, Right };

// Whether a drawing drag went far enough from its last point to add one.
enum class AddsPoint : std::uint8_t { No, Yes };

// A pointer move of a drag as the view's geometry reads it, in the
// document's terms; each gesture reads its own fields.
struct DragPoint {
    // The frame under the pointer, at least 0; on a single file, within it.
    std::uint64_t frame = 0;
    // Snapping pulls within this many frames, unless `freely`.
    std::uint64_t snap_tolerance = 0;
    DragFreely freely = DragFreely::No;
    // Clip moves: the lane under the pointer.
    std::optional<std::size_t> lane = std::nullopt;
    // The pointer's height in the strip the gesture works in, 0 at its top
    // and 1 at its bottom: the spectrum for bands and drawn areas, the
    // track's automation strip for points.
    float height = 0.0f;
    // Clip gain: the change the pointer's rise since the press asks for.
    float gain_change_db = 0.0f;
    // The overview strip: where the pointer is along the view, 0 at its
    // left edge and 1 at its right.
    double view_fraction = 0.0;
    ViewEdge edge = ViewEdge::None;
    AddsPoint adds_point = AddsPoint::No;
    // The pointer as the view measures it, kept by a drawing gesture as its
    // last point for the view's next reading.
    float x = 0.0f;
    float y = 0.0f;
};

// The stored switches the edits, gestures and views read, kept by the
// editor as the preferences last held them: loaded when the editor is made
// and again on each change of the preferences.
struct EditPreferences {
    bool snap = ::Preferences{}.snap;
    bool ripple = ::Preferences{}.ripple;
    bool spectrum = ::Preferences{}.spectrum;

    static EditPreferences of(const ::Preferences& stored) {
        return {.snap = stored.snap, .ripple = stored.ripple, .spectrum = stored.spectrum};
    }
};

// The tracks whose automation lane is shown, each with the lane it shows.
using ExpandedLanes = std::map<std::uint64_t, session::automation::Target>;

// A frame from a position in frames: at least 0, at most the largest frame.
std::uint64_t to_frame(double value);

struct SnapContext {
    bool on = false;
    const session::Session* session = nullptr;
    std::uint64_t tolerance = 0;
    std::uint64_t playhead = 0;
};

// The candidate nearest to `frame` within the tolerance (playhead, frame 0,
// marker starts, then clip starts and ends, skipping `excluded_clip`),
// earlier candidates winning ties except that 0 beats the playhead; `frame`
// itself when none is near or snapping is off.
std::uint64_t snap_position(const SnapContext& context, std::uint64_t frame,
                            std::optional<std::uint64_t> excluded_clip);

}  // namespace sound_app::editor

namespace sound_app::editor::automation_edits {
// The undo label of a point edit on a lane of the kind.
std::string_view point_label(session::automation::TargetKind kind);
}  // namespace sound_app::editor::automation_edits
