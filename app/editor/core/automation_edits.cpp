// Presses on a session's timeline: adding, grabbing and removing automation
// points, and which clip and which part of it lies under the pointer.
#include "app/editor/core/automation_edits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor {

namespace {

constexpr float POINT_HIT_PX = 7.0f;
constexpr float MIN_SPAN = 1e-6f;
constexpr float HANDLE_BAND_PX = 18.0f;
constexpr float HANDLE_HIT_PX = 10.0f;
constexpr float EDGE_HIT_PX = 7.0f;

GestureKind point_gesture(automation::TargetKind kind) {
    switch (kind) {
        case automation::TargetKind::Volume:
            return GestureKind::VolumePoint;
        case automation::TargetKind::Pan:
            return GestureKind::PanPoint;
        case automation::TargetKind::EffectParameter:
            break;
    }
    return GestureKind::EffectPoint;
}

Gesture point_drag(const automation::Target& target, std::uint64_t track_id, std::size_t point) {
    Gesture gesture;
    gesture.kind = point_gesture(target.kind);
    gesture.target = target;
    gesture.track_id = track_id;
    gesture.point_index = point;
    return gesture;
}

// The lane without its points when it is an effect parameter's and empty.
void drop_if_empty(session::Track& track, const automation::Target& target) {
    if (target.kind != automation::TargetKind::EffectParameter) {
        return;
    }
    const auto index = automation::find_insert(track.inserts, target);
    auto& lanes = track.inserts[*index].automation;
    if (const auto found = lanes.find(target.parameter);
        found != lanes.end() && found->second.points.empty()) {
        lanes.erase(found);
    }
}

}  // namespace

ResolvedPoint resolve_target(const automation::Target& target, std::uint64_t frame,
                             const session::Track& track) {
    const session::Automation* lane = automation::lane(track, target);
    if (lane == nullptr) {
        return {};
    }
    const auto found = std::ranges::find(lane->points, frame, &session::AutoPoint::at);
    return {true, found == lane->points.end()
                      ? 0
                      : static_cast<std::size_t>(found - lane->points.begin())};
}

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

void Editor::edit_automation(EditorContext& cx, std::uint64_t track_id,
                             const automation::Target& target, float x, float y, float area_top,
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
    const DocumentView& view = document->view;
    const auto range = automation::value_range(track.inserts, target);
    const float span = std::max(range.max - range.min, MIN_SPAN);

    std::optional<std::size_t> hit;
    if (const session::Automation* lane = automation::lane(track, target)) {
        for (std::size_t i = 0; i < lane->points.size() && !hit; ++i) {
            const session::AutoPoint& point = lane->points[i];
            const double px =
                (static_cast<double>(point.at) - view.scroll) / view.frames_per_pixel +
                timeline::TRACK_HEADER;
            const float v = std::clamp((point.value - range.min) / span, 0.0f, 1.0f);
            const float py =
                area_top + timeline::AUTOMATION_GAP + (1.0f - v) * timeline::AUTOMATION_SPAN;
            if (std::abs(px - x) < POINT_HIT_PX && std::abs(py - y) < POINT_HIT_PX) {
                hit = i;
            }
        }
    }
    if (hit && clicks < 2) {
        drag = point_drag(target, track_id, *hit);
        return;
    }
    document::Document state = document->history.current_state();
    auto& edited = std::get<session::Session>(state.content);
    session::Track& changed = session::Track::make_mut(edited.tracks_mut()[*track_index]);
    session::Automation* lane = automation::lane_mut(changed, target);
    if (lane == nullptr) {
        return;  // no such effect or parameter: no lane to add to
    }
    std::uint64_t frame = 0;
    if (hit) {
        lane->points.erase(lane->points.begin() + static_cast<std::ptrdiff_t>(*hit));
        drop_if_empty(changed, target);
    } else {
        const double at =
            view.scroll + view.frames_per_pixel * (static_cast<double>(x) - timeline::TRACK_HEADER);
        frame = at > 0.0 ? static_cast<std::uint64_t>(at) : 0;
        const float q = std::clamp(
            (y - area_top - timeline::AUTOMATION_GAP) / timeline::AUTOMATION_SPAN, 0.0f, 1.0f);
        const float value = std::clamp(range.min + (1.0f - q) * span, range.min, range.max);
        lane->set_point(frame, value);
    }
    const Selection selection = document->selection;
    const auto added =
        commit_edit(cx, automation::point_label(target.kind), std::move(state), selection);
    if (hit || !added || !*added) {
        return;
    }
    const session::Session& now = *active_document()->history.session();
    const ResolvedPoint point = resolve_target(target, frame, *(*now.tracks)[*track_index]);
    drag = point_drag(target, track_id, point.lane_found ? point.index : 0);
}

ClipHit Editor::clip_at_point(float x, float y) const {
    const OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return {};
    }
    const session::Session& session = *document->history.session();
    const DocumentView& view = document->view;
    const float in_lanes = y - timeline::TIMELINE_HEADER + view.lane_scroll;
    const auto lane = lane_index_at(session.tracks, view.expanded_lanes, in_lanes);
    if (!lane) {
        return {};
    }
    const float inside = in_lanes - lane_top(session.tracks, view.expanded_lanes, *lane);
    if (!(timeline::CLIP_TOP <= inside && inside < timeline::CLIP_BOTTOM)) {
        return {};
    }
    const auto to_x = [&](std::uint64_t frame) {
        return static_cast<float>((static_cast<double>(frame) - view.scroll) /
                                      view.frames_per_pixel +
                                  timeline::TRACK_HEADER);
    };
    const auto& clips = *(*session.tracks)[*lane]->clips;
    for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
        const session::Clip& clip = **it;
        const float xs = to_x(clip.start);
        const float xe = to_x(clip.end());
        if (x < xs || x > xe) {
            continue;
        }
        const auto pixels = [&](std::uint64_t frames) {
            return static_cast<float>(static_cast<double>(frames) / view.frames_per_pixel);
        };
        ClipHit result{clip.id, *lane, ClipHit::Part::Body};
        if (inside < HANDLE_BAND_PX &&
            std::abs(x - (xs + pixels(clip.fade_in.length))) < HANDLE_HIT_PX) {
            result.part = ClipHit::Part::FadeIn;
        } else if (inside < HANDLE_BAND_PX &&
                   std::abs(x - (xe - pixels(clip.fade_out.length))) < HANDLE_HIT_PX) {
            result.part = ClipHit::Part::FadeOut;
        } else if (x - xs < EDGE_HIT_PX) {
            result.part = ClipHit::Part::LeftEdge;
        } else if (xe - x < EDGE_HIT_PX) {
            result.part = ClipHit::Part::RightEdge;
        }
        return result;
    }
    return {};
}

}  // namespace sound_app::editor
