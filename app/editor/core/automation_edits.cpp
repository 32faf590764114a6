// Presses on a session's automation strips: adding, grabbing and removing
// points.
#include "app/editor/core/automation_edits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor {

namespace {

// A floor under the span used to turn a height into a value. edit_automation still clamps the
// value to the target's own range, so a range whose ends are equal gives just that one value.
constexpr float MIN_SPAN = 1e-6f;

GestureKind point_gesture(session::automation::TargetKind kind) {
    switch (kind) {
        case session::automation::TargetKind::Volume:
            return GestureKind::VolumePoint;
        case session::automation::TargetKind::Pan:
            return GestureKind::PanPoint;
        case session::automation::TargetKind::EffectParameter:
            break;
    }
    // Effect parameters reach this through the break above, as would a kind outside the
    // enumeration.
    return GestureKind::EffectPoint;
}

// The drag names its point by index and not by frame, so the index has to come from the lane as it
// stands when the drag begins, after any edit that moves points along.
Gesture point_drag(const session::automation::Target& target, std::uint64_t track_id,
                   std::size_t point) {
    Gesture gesture;
    gesture.kind = point_gesture(target.kind);
    gesture.target = target;
    gesture.track_id = track_id;
    gesture.point_index = point;
    return gesture;
}

// The lane without its points when it is an effect parameter's and empty.
void drop_if_empty(session::Track& track, const session::automation::Target& target) {
    if (target.kind != session::automation::TargetKind::EffectParameter) {
        return;
    }
    // The index is used unchecked: edit_automation calls this only after lane_mut has returned a
    // lane for the same target, which for an effect parameter means that its insert was found.
    // Volume and pan lanes have already left above and stay, even when empty.
    const auto index = session::automation::find_insert(track.inserts, target);
    auto& lanes = track.inserts[*index].automation;
    if (const auto found = lanes.find(target.parameter);
        found != lanes.end() && found->second.points.empty()) {
        lanes.erase(found);
    }
}

}  // namespace

// The frame must match exactly. With points at 100 and 200, frame 200 gives index 1, while frame
// 150 gives 0, just as a match on the first point does; lane_found tells only whether the lane
// exists.
ResolvedPoint resolve_target(const session::automation::Target& target, std::uint64_t frame,
                             const session::Track& track) {
    const session::Automation* lane = session::automation::lane(track, target);
    if (lane == nullptr) {
        return {};
    }
    const auto found = std::ranges::find(lane->points, frame, &session::AutoPoint::at);
    return {true, found == lane->points.end()
                      ? 0
                      : static_cast<std::size_t>(found - lane->points.begin())};
}

// Gives nothing when no document is active, when it is a plain file, when no track is selected, or
// when the selected id is not among the session's tracks.
std::optional<session::Track> selected_track_record(const Editor& editor) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session() || !document->selection.track) {
        return std::nullopt;
    }
    const auto& tracks = document->history.session()->tracks;
    const auto index = session::find_track(tracks, *document->selection.track);
    if (!index) {
        return std::nullopt;
    }
    return (*tracks)[*index]->clone();
}

// One press ends in one of three ways: a single click on a point grabs it, a click count of two or
// more on a point removes it, and a press elsewhere adds a point and grabs that.
void Editor::edit_automation(EditorContext& cx, std::uint64_t track_id,
                             const session::automation::Target& target,
                             std::optional<std::size_t> hit, std::uint64_t frame, float height,
                             std::uint32_t clicks) {
    OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    const session::Session& session = *document->history.session();
    const auto track_index = session::find_track(session.tracks, track_id);
    if (!track_index) {
        return;
    }
    const session::Track& track = *(*session.tracks)[*track_index];
    const auto range = session::automation::value_range(track.inserts, target);
    const float span = std::max(range.max - range.min, MIN_SPAN);
    const session::Automation* shown = session::automation::lane(track, target);
    // An index that the lane does not have is treated as a press on empty space, so it can add a
    // point but never index past the end.
    if (hit && (shown == nullptr || *hit >= shown->points.size())) {
        hit.reset();
    }
    // Grabbing changes no content, so it returns before the state is copied and commits nothing.
    if (hit && clicks < 2) {
        drag = point_drag(target, track_id, *hit);
        return;
    }
    // The edit is made on a copy of the current state, and the document changes only through
    // commit_edit. The track index found above holds for the copy too, since its tracks stand in
    // the same order.
    session::document::Document state = document->history.current_state();
    auto& edited = std::get<session::Session>(state.content);
    session::Track& changed = session::Track::make_mut(edited.tracks_mut()[*track_index]);
    session::Automation* lane = session::automation::lane_mut(changed, target);
    if (lane == nullptr) {
        return;  // no such effect or parameter: no lane to add to
    }
    if (hit) {
        lane->points.erase(lane->points.begin() + static_cast<std::ptrdiff_t>(*hit));
        drop_if_empty(changed, target);
    } else {
        // Height runs downwards, 0 being the top and the range's maximum. With a range of -60 to
        // 12, a height of 0.25 gives -60 + 0.75 * 72 = -6.
        const float q = std::clamp(height, 0.0f, 1.0f);
        const float value = std::clamp(range.min + (1.0f - q) * span, range.min, range.max);
        lane->set_point(frame, value);
    }
    const Selection selection = document->selection;
    const auto added =
        commit_edit(cx, automation_edits::point_label(target.kind), std::move(state), selection);
    // A removal leaves nothing to hold, and a commit that failed or reported false added no point,
    // so no drag begins.
    if (hit || !added || !*added) {
        return;
    }
    // The session is fetched again because the commit has put a new state in place; the track and
    // lane looked up earlier belong to the one before. The new point is then found by its frame,
    // as its index depends on its neighbours.
    const session::Session& now = *active_document()->history.session();
    const ResolvedPoint point = resolve_target(target, frame, *(*now.tracks)[*track_index]);
    drag = point_drag(target, track_id, point.lane_found ? point.index : 0);
}

}  // namespace sound_app::editor
