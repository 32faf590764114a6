/*
 * Converts between session positions and canvas pixels, using the scroll, zoom and expanded lanes
 * held in DocumentView. Horizontally, x = (frame - scroll) / frames_per_pixel + HEADER_WIDTH;
 * vertically, lanes stack below the ruler and shift up by lane_scroll. Both lane walks take their
 * heights from lane_height, so finding a lane and finding its top agree. The editor is only read
 * here, and a lookup that finds nothing returns an empty optional or a ClipHit whose part is
 * Nothing.
 */
#include "app/editor/view/timeline/timeline_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace sound_app::editor::view::timeline {

using namespace session_view;

namespace {

constexpr float POINT_HIT_PX = 7.0f;
// Floor for a value range used as a divisor, so a range whose min equals its max does not divide
// by zero.
constexpr float MIN_SPAN = 1e-6f;
constexpr float HANDLE_BAND_PX = 18.0f;
constexpr float HANDLE_HIT_PX = 10.0f;
constexpr float EDGE_HIT_PX = 7.0f;

// The part of a clip spanning canvas xs … xe hit at (x, inside), inside
// measured from its lane's top.
ClipHit::Part part_hit(const session::Clip& clip, const DocumentView& view, float xs, float xe,
                       float x, float inside) {
    const auto pixels = [&](std::uint64_t frames) {
        return static_cast<float>(static_cast<double>(frames) / view.frames_per_pixel);
    };
    // Fade handles are tested before edges because they can overlap: with a zero-length fade-in
    // the handle sits exactly on the left edge, and a press in the top band must still reach it.
    // Where both handles are in reach, fade-in wins.
    if (inside < HANDLE_BAND_PX &&
        std::abs(x - (xs + pixels(clip.fade_in.length))) < HANDLE_HIT_PX) {
        return ClipHit::Part::FadeIn;
    }
    if (inside < HANDLE_BAND_PX &&
        std::abs(x - (xe - pixels(clip.fade_out.length))) < HANDLE_HIT_PX) {
        return ClipHit::Part::FadeOut;
    }
    // Needs no abs, since clip_at_point has already rejected x outside xs … xe. The left edge wins
    // on a clip too narrow for both: one 5 px wide always gives LeftEdge below the handle band.
    if (x - xs < EDGE_HIT_PX) {
        return ClipHit::Part::LeftEdge;
    }
    if (xe - x < EDGE_HIT_PX) {
        return ClipHit::Part::RightEdge;
    }
    return ClipHit::Part::Body;
}

// The top of a track's automation strip on the canvas.
float strip_top_of(const session::Session& session, const DocumentView& view, std::size_t index) {
    // Example: unscrolled, with track 0 expanded, the strip of track 1 starts at 44 + 156 + 100 =
    // 300.
    return RULER_HEIGHT - view.lane_scroll + lane_top(session.tracks, view.expanded_lanes, index) +
           LANE_HEIGHT;
}

}  // namespace

float lane_height(const session::Track& track, const ExpandedLanes& lanes) {
    return lanes.contains(track.id) ? LANE_HEIGHT + STRIP_HEIGHT : LANE_HEIGHT;
}

std::optional<std::size_t> lane_index_at(const session::SharedList<session::Track>& tracks,
                                         const ExpandedLanes& lanes, float y) {
    float top = 0.0f;
    for (std::size_t i = 0; i < tracks->size(); ++i) {
        const float height = lane_height(*(*tracks)[i], lanes);
        // Half-open, so a shared boundary belongs to the lower lane: with the first lane expanded,
        // y = 156 gives index 1. A negative y matches no lane.
        if (top <= y && y < top + height) {
            return i;
        }
        top += height;
    }
    return std::nullopt;
}

float lane_top(const session::SharedList<session::Track>& tracks, const ExpandedLanes& lanes,
               std::size_t index) {
    float top = 0.0f;
    for (std::size_t i = 0; i < std::min(index, tracks->size()); ++i) {
        top += lane_height(*(*tracks)[i], lanes);
    }
    return top;
}

std::optional<std::size_t> lane_under(const OpenDocument& document, float y) {
    const session::Session* session = document.history.session();
    if (session == nullptr) {
        return std::nullopt;
    }
    return lane_index_at(session->tracks, document.view.expanded_lanes,
                         y - RULER_HEIGHT + document.view.lane_scroll);
}

std::optional<std::size_t> lane_under_pointer(const Editor& editor,
                                              const canvas::CanvasBounds& canvas, float pointer_y) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !canvas.known) {
        return std::nullopt;
    }
    return lane_under(*document, pointer_y - canvas.y);
}

ClipHit clip_at_point(const Editor& editor, float x, float y) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session()) {
        return {};
    }
    const session::Session& session = *document->history.session();
    const DocumentView& view = document->view;
    const float in_lanes = y - RULER_HEIGHT + view.lane_scroll;
    const auto lane = lane_index_at(session.tracks, view.expanded_lanes, in_lanes);
    if (!lane) {
        return {};
    }
    const float inside = in_lanes - lane_top(session.tracks, view.expanded_lanes, *lane);
    // Excludes the margins above and below the clip bodies, and the automation strip too, whose
    // inside values start at 100.
    if (!(CLIP_TOP <= inside && inside < CLIP_BOTTOM)) {
        return {};
    }
    const auto to_x = [&](std::uint64_t frame) {
        // The frame becomes a double before the subtraction, so a clip starting left of the scroll
        // position gets an x left of the lanes instead of wrapping as unsigned. Example: frame
        // 48000, scroll 24000 and 100 frames per pixel give 240 + 232 = 472.
        return static_cast<float>(
            (static_cast<double>(frame) - view.scroll) / view.frames_per_pixel + HEADER_WIDTH);
    };
    const auto& clips = *(*session.tracks)[*lane]->clips;
    // Walks backwards so that, where clips overlap, the later one is hit first.
    for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
        const session::Clip& clip = **it;
        const float xs = to_x(clip.start);
        const float xe = to_x(clip.end());
        if (x < xs || x > xe) {
            continue;
        }
        return {clip.id, *lane, part_hit(clip, view, xs, xe, x, inside)};
    }
    return {};
}

std::optional<std::size_t> automation_point_at(const session::Track& track,
                                               const session::automation::Target& target,
                                               const DocumentView& view, float x, float y,
                                               float strip_top) {
    const session::Automation* lane = session::automation::lane(track, target);
    if (lane == nullptr) {
        return std::nullopt;
    }
    const auto range = session::automation::value_range(track.inserts, target);
    const float span = std::max(range.max - range.min, MIN_SPAN);
    for (std::size_t i = 0; i < lane->points.size(); ++i) {
        const session::AutoPoint& point = lane->points[i];
        const double px =
            (static_cast<double>(point.at) - view.scroll) / view.frames_per_pixel + HEADER_WIDTH;
        const float v = std::clamp((point.value - range.min) / span, 0.0f, 1.0f);
        // Larger values lie higher: v = 0.75 puts the point at strip_top + 6 + 11.
        // automation_height_at reads that same y as 0.25, so the two scales run in opposite
        // directions.
        const float py = strip_top + AUTOMATION_GAP + (1.0f - v) * AUTOMATION_SPAN;
        if (std::abs(px - x) < POINT_HIT_PX && std::abs(py - y) < POINT_HIT_PX) {
            return i;
        }
    }
    return std::nullopt;
}

float automation_height_at(float y, float strip_top) {
    return std::clamp((y - strip_top - AUTOMATION_GAP) / AUTOMATION_SPAN, 0.0f, 1.0f);
}

std::uint64_t timeline_frame_at(const DocumentView& view, float x) {
    const double at = view.scroll + view.frames_per_pixel * (static_cast<double>(x) - HEADER_WIDTH);
    // The sign is tested before the cast, because converting a negative double to an unsigned
    // integer is undefined. The fraction is dropped, so 1234.7 gives 1234.
    return at > 0.0 ? static_cast<std::uint64_t>(at) : 0;
}

std::optional<DragPoint> timeline_drag_point(const Editor& editor,
                                             const canvas::CanvasBounds& canvas, fw::Point pointer,
                                             DragFreely freely) {
    const OpenDocument* document = editor.active_document();
    if (!canvas.known || document == nullptr || !document->history.is_session()) {
        return std::nullopt;
    }
    const session::Session& session = *document->history.session();
    const DocumentView& view = document->view;
    const float x = pointer.x - canvas.x;
    const float y = pointer.y - canvas.y;
    DragPoint point;
    point.frame =
        to_frame((static_cast<double>(x) - HEADER_WIDTH) * view.frames_per_pixel + view.scroll);
    // Scaling by the zoom keeps the snap distance constant on screen: at 100 frames per pixel it
    // covers 800 frames.
    point.snap_tolerance = to_frame(SNAP_PIXELS * view.frames_per_pixel);
    point.freely = freely;
    point.lane = lane_under(*document, y);
    point.x = x;
    point.y = y;
    if (editor.drag) {
        // Canvas y grows downwards, so start_y - y is positive when the pointer rises: 30 px up
        // gives +3 dB. press_clip stores start_y in these same canvas coordinates.
        point.gain_change_db = (editor.drag->start_y - y) * CLIP_GAIN_DB_PER_PIXEL;
        // The track is looked up by id on each move; if the session no longer has it, height keeps
        // its default.
        if (const auto index = session::find_track(session.tracks, editor.drag->track_id)) {
            point.height = automation_height_at(y, strip_top_of(session, view, *index));
        }
    }
    return point;
}

}  // namespace sound_app::editor::view::timeline
