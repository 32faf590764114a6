#pragma once
// The records of the timeline's pointer gestures: what the view recorded at
// pointer down, the pointer moves that follow, the canvas the view painted,
// the lane geometry of a session's timeline, and snapping.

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
    automation::Target target{};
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
    // Clip gain: the pointer's y and the clip's gain at the press.
    float start_y = 0.0f;
    float start_gain_db = 0.0f;
    // Drawing: the last point drawn.
    float last_x = 0.0f;
    float last_y = 0.0f;
};

enum class PointerButton : std::uint8_t { None, Left, Middle, Right };

// Whether the drag-freely key (Ctrl) is held: it releases snapping.
enum class DragFreely : std::uint8_t { No, Yes };

struct PointerMove {
    float x = 0.0f;
    float y = 0.0f;
    PointerButton pressed = PointerButton::Left;
    DragFreely freely = DragFreely::No;
};

// Where the view last painted its canvas (window pixels), written in
// prepaint.
struct CanvasBounds {
    bool known = false;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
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

// Session timeline geometry (pixels).
namespace timeline {
inline constexpr float TRACK_HEADER = 232.0f;
inline constexpr float TIMELINE_HEADER = 44.0f;
inline constexpr float LANE_HEIGHT = 100.0f;
inline constexpr float LANE_WITH_AUTOMATION = 156.0f;
inline constexpr float AUTOMATION_GAP = 6.0f;
inline constexpr float AUTOMATION_SPAN = 44.0f;
inline constexpr float CLIP_TOP = 8.0f;
inline constexpr float CLIP_BOTTOM = 92.0f;
inline constexpr float SNAP_PIXELS = 8.0f;
}  // namespace timeline

// The tracks whose automation lane is shown, each with the lane it shows.
using ExpandedLanes = std::map<std::uint64_t, automation::Target>;

// The lane under y (relative to the first lane's top), if any.
std::optional<std::size_t> lane_index_at(const session::SharedList<session::Track>& tracks,
                                         const ExpandedLanes& lanes, float y);
// The top of lane `index` (capped at the track count) relative to the first.
float lane_top(const session::SharedList<session::Track>& tracks, const ExpandedLanes& lanes,
               std::size_t index);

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

namespace automation {
// The undo label of a point edit on a lane of the kind.
std::string_view point_label(TargetKind kind);
}  // namespace automation
