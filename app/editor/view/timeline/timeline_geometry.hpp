#pragma once
// Where the session timeline puts things on its canvas, in pixels from the
// canvas's top left, and how a pointer there reads as frames, lanes, clips
// and automation points: the one statement of the timeline's geometry,
// which its painting, the commands' presses and the drags that follow share.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/editor/core/editor.hpp"
#include "app/editor/view/canvas/canvas_items.hpp"
#include "framework/core/geometry.hpp"

namespace sound_app::editor::view::timeline {

namespace session_view {
// The track header column left of the lanes, and the ruler above them.
inline constexpr float HEADER_WIDTH = 232;
inline constexpr float RULER_HEIGHT = 44;
// A lane, and the automation strip below it when one is shown.
inline constexpr float LANE_HEIGHT = 100;
inline constexpr float STRIP_HEIGHT = 56;
// The strip's values run from this far below its top, over this height.
inline constexpr float AUTOMATION_GAP = 6;
inline constexpr float AUTOMATION_SPAN = 44;
// A clip's body within its lane.
inline constexpr float CLIP_TOP = 8;
inline constexpr float CLIP_BOTTOM = 92;
inline constexpr float TILE_WIDTH = 256;
inline constexpr float TILE_HEIGHT = 62;
inline constexpr float MIN_LANE_WIDTH = 50;
inline constexpr float EXTRA_SCROLL = 64;
inline constexpr float UNMEASURED_WIDTH = 900;
inline constexpr float UNMEASURED_HEIGHT = 500;
// Snapping pulls within this distance.
inline constexpr float SNAP_PIXELS = 8;
// A clip's gain follows the pointer's rise by this much per pixel.
inline constexpr float CLIP_GAIN_DB_PER_PIXEL = 0.1f;
}  // namespace session_view

// The height of a track's lane with its automation strip when shown.
float lane_height(const session::Track& track, const ExpandedLanes& lanes);
// The lane under y (relative to the first lane's top), if any.
std::optional<std::size_t> lane_index_at(const session::SharedList<session::Track>& tracks,
                                         const ExpandedLanes& lanes, float y);
// The top of lane `index` (capped at the track count) relative to the first.
float lane_top(const session::SharedList<session::Track>& tracks, const ExpandedLanes& lanes,
               std::size_t index);
// The lane under the canvas's y on the active session's timeline.
std::optional<std::size_t> lane_under(const OpenDocument& document, float y);
// The lane under the pointer's window y on the active session; none without
// a session, above the first lane, below the last, or while the canvas is
// not placed yet.
std::optional<std::size_t> lane_under_pointer(const Editor& editor,
                                              const canvas::CanvasBounds& canvas, float pointer_y);

// What a pointer press on a session's clip area hit.
struct ClipHit {
    enum class Part : std::uint8_t {
        Body = 0,
        LeftEdge = 1,
        RightEdge = 2,
        FadeIn = 3,
        FadeOut = 4,
        Nothing = 255
    };
    std::uint64_t clip_id = 0;
    std::size_t lane = 0;
    Part part = Part::Nothing;
};

// The clip, and which part of it, under canvas (x, y) on the editor's
// active session; later clips of a lane lie over earlier ones.
ClipHit clip_at_point(const Editor& editor, float x, float y);

// The first of the track's points on `target` within reach of canvas
// (x, y), the strip's top at `strip_top`.
std::optional<std::size_t> automation_point_at(const session::Track& track,
                                               const session::automation::Target& target,
                                               const DocumentView& view, float x, float y,
                                               float strip_top);
// The pointer's height in a strip whose top is at `strip_top`: 0 at the
// top of its values, 1 at their bottom.
float automation_height_at(float y, float strip_top);

// The frame under canvas x on the timeline, at least 0, rounded down.
std::uint64_t timeline_frame_at(const DocumentView& view, float x);

// A pointer move of a drag on the timeline, read as the editor's gestures
// take it; none before the canvas is measured or without a session.
std::optional<DragPoint> timeline_drag_point(const Editor& editor,
                                             const canvas::CanvasBounds& canvas, fw::Point pointer,
                                             DragFreely freely);

}  // namespace sound_app::editor::view::timeline
