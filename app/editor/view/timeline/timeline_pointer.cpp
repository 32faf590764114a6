/*
 * Turns a mouse press on the timeline into a selection, a playhead move, an automation edit or a
 * Gesture stored in editor.drag. Window coordinates are first made relative to the canvas, then
 * the geometry functions say what lies there, and the first matching area takes the press. The
 * gesture records what later pointer moves are measured against, such as the grab offset or the
 * starting gain. Presses are ignored unless the active document is a session.
 */
#include "app/editor/view/timeline/timeline_pointer.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/editor/view/timeline/timeline_geometry.hpp"

namespace sound_app::editor::view::timeline {

namespace {

namespace geo = session_view;

// The frame under canvas x on the timeline, at least 0, to the nearest.
std::uint64_t frame_at(const DocumentView& view, float x) {
    const double at =
        view.scroll + static_cast<double>(x - geo::HEADER_WIDTH) * view.frames_per_pixel;
    // Rounds where timeline_frame_at truncates: 1234.7 gives 1235 here and 1234 there. Positions
    // left of frame 0 become 0.
    return at > 0.0 ? static_cast<std::uint64_t>(std::llround(at)) : 0;
}

// The session's document when it is active and the canvas is measured.
OpenDocument* pressed_session(Editor& editor, const canvas::CanvasBounds& canvas) {
    OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session() || !canvas.known) {
        return nullptr;
    }
    return document;
}

// A press on a clip: it joins or becomes the clip selection, then a drag
// starts by the part hit, or a double click opens its file.
void press_clip(Editor& editor, EditorContext& cx, const ClipHit& hit, std::uint64_t frame, float y,
                const fw::MouseDownEvent& event) {
    const OpenDocument& document = *editor.active_document();
    const session::Session& session = *document.history.session();
    // Works on a copy and hands it over whole through select, so the selection's other fields
    // carry over unchanged.
    Selection next = document.selection;
    next.track = (*session.tracks)[hit.lane]->id;
    const bool selected = std::ranges::find(next.clips, hit.clip_id) != next.clips.end();
    if (event.modifiers.shift) {
        if (!selected) {
            next.clips.push_back(hit.clip_id);
        }
    } else if (!selected) {
        // Only an unselected clip replaces the selection. A plain press on a clip that is already
        // selected keeps the others selected too, and shift adds a clip without ever removing one.
        next.clips = {hit.clip_id};
    }
    editor.select(cx, std::move(next));
    // Returns before a gesture is set, so the second click of a double click selects the clip and
    // opens its file but starts no new drag.
    if (event.click_count >= 2) {
        editor.open_source_file(cx, hit.clip_id);
        return;
    }
    const auto found = session::find_clip(session.tracks, hit.clip_id);
    if (!found) {
        return;
    }
    Gesture gesture{.clip_id = hit.clip_id, .start_track_index = hit.lane, .moved = false};
    switch (hit.part) {
        case ClipHit::Part::LeftEdge:
            gesture.kind = GestureKind::TrimClipStart;
            break;
        case ClipHit::Part::RightEdge:
            gesture.kind = GestureKind::TrimClipEnd;
            break;
        case ClipHit::Part::FadeIn:
            gesture.kind = GestureKind::ClipFadeIn;
            break;
        case ClipHit::Part::FadeOut:
            gesture.kind = GestureKind::ClipFadeOut;
            break;
        case ClipHit::Part::Body:
        case ClipHit::Part::Nothing:
            // Alt turns a body press into a gain drag. The gain and y at the press are kept as its
            // starting point, since timeline_drag_point reports the change relative to start_y.
            if (event.modifiers.alt) {
                gesture.kind = GestureKind::ClipGain;
                gesture.start_y = y;
                gesture.start_gain_db = found->clip->gain_db;
            } else {
                gesture.kind = GestureKind::MoveClip;
                const std::uint64_t start = found->clip->start;
                // Distance from the clip's start to the grabbed frame: pressing at frame 1500 on a
                // clip starting at 1000 gives 500. The comparison keeps the unsigned subtraction
                // from wrapping when the rounded frame falls before the start.
                gesture.grab_offset = frame > start ? frame - start : 0;
            }
            break;
    }
    editor.drag = gesture;
}

}  // namespace

void on_timeline_press(Editor& editor, EditorContext& cx, const fw::MouseDownEvent& event) {
    const canvas::CanvasBounds& canvas = canvas::canvas_bounds(cx.app());
    OpenDocument* document = pressed_session(editor, canvas);
    if (document == nullptr) {
        return;
    }
    const float x = event.position.x - canvas.x;
    const float y = event.position.y - canvas.y;
    if (x < geo::HEADER_WIDTH) {
        return;  // the track headers answer their own presses
    }
    const std::uint64_t frame = frame_at(document->view, x);
    // The ruler must be tested before the lanes: with lane_scroll at 60, y = 20 would otherwise
    // read as 36 px into the first lane.
    if (y < geo::RULER_HEIGHT) {
        editor.drag = Gesture{.kind = GestureKind::Seek};
        editor.set_playhead(cx, frame, Locate::Yes);
        return;
    }
    const session::Session& session = *document->history.session();
    const DocumentView& view = document->view;
    const float in_lanes = y - geo::RULER_HEIGHT + view.lane_scroll;
    const auto lane = lane_index_at(session.tracks, view.expanded_lanes, in_lanes);
    if (lane) {
        const session::Track& track = *(*session.tracks)[*lane];
        const float top = lane_top(session.tracks, view.expanded_lanes, *lane);
        const auto open = view.expanded_lanes.find(track.id);
        // Only an expanded track has a strip, which begins LANE_HEIGHT below the lane's top. A
        // press there always ends in edit_automation and never reaches the clips or the selection.
        if (open != view.expanded_lanes.end() && in_lanes - top >= geo::LANE_HEIGHT) {
            const session::automation::Target target = open->second;
            const float strip_top = geo::RULER_HEIGHT - view.lane_scroll + top + geo::LANE_HEIGHT;
            // The point index is empty when no existing point is within reach; the frame and
            // height are passed either way.
            editor.edit_automation(
                cx, track.id, target, automation_point_at(track, target, view, x, y, strip_top),
                timeline_frame_at(view, x), automation_height_at(y, strip_top), event.click_count);
            return;
        }
    }
    const ClipHit hit = clip_at_point(editor, x, y);
    if (hit.part != ClipHit::Part::Nothing) {
        press_clip(editor, cx, hit, frame, y, event);
        return;
    }
    Selection next = document->selection;
    // Below the last lane there is no track, so the selected track is cleared. The time range
    // collapses to the pressed frame, with start equal to end.
    next.track = lane ? std::optional((*session.tracks)[*lane]->id) : std::nullopt;
    next.clips.clear();
    next.start = frame;
    next.end = frame;
    editor.select(cx, std::move(next));
    editor.drag = Gesture{.kind = GestureKind::Seek};
    editor.set_playhead(cx, frame, Locate::No);
}

void on_timeline_marker_press(Editor& editor, EditorContext& cx, std::size_t marker,
                              const fw::MouseDownEvent& event) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    const auto& markers = *document->history.session()->markers;
    // Guards the index, which comes from the caller and may not match the session's current
    // markers.
    if (marker >= markers.size()) {
        return;
    }
    const std::uint64_t start = markers[marker]->start;
    const std::uint64_t frame =
        frame_at(document->view, event.position.x - canvas::canvas_bounds(cx.app()).x);
    // A press left of the marker's frame grabs it at its frame.
    editor.drag = Gesture{.kind = GestureKind::MoveMarker,
                          .marker_index = marker,
                          .grab_offset = frame > start ? frame - start : 0};
    // The playhead goes to the marker's own frame, not the pressed one: grabbing a marker at 48000
    // from frame 48300 stores an offset of 300 and puts the playhead at 48000.
    editor.set_playhead(cx, start, Locate::No);
}

}  // namespace sound_app::editor::view::timeline
