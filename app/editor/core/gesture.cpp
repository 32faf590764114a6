// The timeline's pointer gestures: each move of a drag applied to the active
// document, snapping, and the end of a gesture.
#include "app/editor/core/gesture.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/editor.hpp"

namespace sound_app::editor {

namespace {

// Subtracts the smaller from the larger, because an unsigned difference the other way round would
// wrap.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : b - a;
}

// Whether a drawn area survives the release: it needs a range, and an
// outline needs more than two corners to enclose anything.
bool keeps_drawn_area(const Selection& selection) {
    if (selection.is_empty_range()) {
        return false;
    }
    // Without a region a non-empty range is enough. A stroke is kept whatever its number of
    // points, while an outline of two points is dropped and one of three is kept.
    const PointList* region = selection.region.get();
    return region == nullptr || region->stroke || region->points.size() > 2;
}

}  // namespace

std::uint64_t to_frame(double value) {
    // Written as a negated test so that NaN lands here too. Converting NaN or a number of -1 or
    // less to an unsigned integer is undefined.
    if (!(value > 0.0)) {
        return 0;
    }
    // As a double this literal is 2 to the power of 64, the first value that no longer fits.
    // Anything below it converts, with the fraction cut off: 12.9 becomes 12.
    if (value >= 18446744073709551615.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

// With frame 100, tolerance 10, the playhead at 92 and a marker at 108, both are 8 away and the
// playhead wins as the earlier one. A clip starting at 97 is only 3 away and beats them both.
std::uint64_t snap_position(const SnapContext& context, std::uint64_t frame,
                            std::optional<std::uint64_t> excluded_clip) {
    if (!context.on || context.session == nullptr) {
        return frame;
    }
    std::optional<std::uint64_t> best;
    std::uint64_t best_distance = 0;
    const auto consider = [&](std::uint64_t candidate) {
        const std::uint64_t d = distance(candidate, frame);
        // The tolerance is inclusive, while the strict comparison with the best so far lets the
        // earlier candidate keep a tie. The order of the calls below is therefore part of the
        // result.
        if (d <= context.tolerance && (!best || d < best_distance)) {
            best = candidate;
            best_distance = d;
        }
    };
    consider(context.playhead);
    // Frame 0 wins a tie with the playhead.
    if (const std::uint64_t d = frame; d <= context.tolerance && (!best || d <= best_distance)) {
        best = 0;
        best_distance = d;
    }
    for (const auto& marker : *context.session->markers) {
        consider(marker->start);
    }
    for (const auto& track : *context.session->tracks) {
        for (const auto& clip : *track->clips) {
            // A clip being dragged would otherwise be caught by its own edges, which lie close to
            // the pointer's target on small moves.
            if (excluded_clip && clip->id == *excluded_clip) {
                continue;
            }
            consider(clip->start);
            consider(clip->end());
        }
    }
    return best.value_or(frame);
}

// ---- Gestures

void Editor::set_playhead(EditorContext& cx, std::uint64_t frame, Locate locate) {
    const OpenDocument* document = active_document();
    // The playhead may sit at the very end, as the length itself is allowed. Without a document it
    // goes back to 0, and playback is told the limited value, not the one asked for.
    player.playhead = document == nullptr ? 0 : std::min(frame, document->history.length_frames());
    services.playback->follow_playhead(document, player.playhead, locate);
    cx.notify();
}

Selection Editor::selection_snapshot() const {
    const OpenDocument* document = active_document();
    return document == nullptr ? Selection{} : document->selection;
}

void Editor::drag_gesture(EditorContext& cx, const DragPoint& pointer) {
    if (!drag || active_document() == nullptr) {
        return;
    }
    // The handlers read this copy. What has to last beyond the current move, such as moved or the
    // last drawn point, is written to the drag member instead.
    const Gesture gesture = *drag;
    if (active_document()->history.is_session()) {
        drag_session(cx, pointer, gesture);
    } else {
        drag_file(cx, pointer, gesture);
    }
}

void Editor::drag_session(EditorContext& cx, const DragPoint& pointer, const Gesture& gesture) {
    const OpenDocument& document = *active_document();
    const session::Session& session = *document.history.session();
    const std::uint64_t a = pointer.frame;
    // Snapping needs both the stored preference and the drag-freely key not being held.
    const SnapContext snap{
        .on = edit_preferences.snap && pointer.freely == DragFreely::No,
        .session = &session,
        .tolerance = pointer.snap_tolerance,
        .playhead = player.playhead,
    };
    // Looked up again on each move, since the clip may be gone by now. The cases that read it
    // return when it is missing.
    const auto clip = session::find_clip(session.tracks, gesture.clip_id);
    switch (gesture.kind) {
        case GestureKind::Seek:
            set_playhead(cx, a);
            return;
        case GestureKind::MoveMarker:
            // Taking off the grab offset keeps the marker at the same distance from the pointer.
            // The test stops the unsigned difference at 0: pointer 300 with offset 500 gives 0.
            move_marker(cx, gesture.marker_index,
                        snap_position(snap, a > gesture.grab_offset ? a - gesture.grab_offset : 0,
                                      std::nullopt));
            return;
        case GestureKind::MoveClip: {
            if (!clip) {
                return;
            }
            const std::uint64_t e = a > gesture.grab_offset ? a - gesture.grab_offset : 0;
            std::uint64_t f = snap_position(snap, e, gesture.clip_id);
            const std::uint64_t length = clip->clip->length;
            // The start has first claim on snapping, and the end is tried only if the start stayed
            // put. For a clip of 1000 frames, a tolerance of 10 and a marker at 6000, a start of
            // 4995 finds nothing, but the end at 5995 snaps to 6000 and the clip starts at 5000.
            if (f == e) {
                const std::uint64_t h = snap_position(snap, e + length, gesture.clip_id);
                f = h > length ? h - length : 0;
            }
            // Away from any lane, the clip goes to the track it started on.
            const std::size_t target = pointer.lane.value_or(gesture.start_track_index);
            // A move that changes neither the position nor the track makes no edit. It also leaves
            // the moved flag unset, so a press with no real drag is not taken for a move in
            // end_gesture.
            if (f == clip->clip->start && target == clip->track_index) {
                return;
            }
            drag->moved = true;
            move_clip(cx, texts::MOVE_CLIP, gesture.clip_id, target, f);
            return;
        }
        case GestureKind::TrimClipStart:
            // The clip's own edges are excluded, or the edge being trimmed would snap back to
            // where it is.
            trim_clip_start(cx, texts::TRIM_CLIP, gesture.clip_id,
                            snap_position(snap, a, gesture.clip_id));
            return;
        case GestureKind::TrimClipEnd:
            trim_clip_end(cx, texts::TRIM_CLIP, gesture.clip_id,
                          snap_position(snap, a, gesture.clip_id));
            return;
        case GestureKind::ClipFadeIn: {
            if (!clip) {
                return;
            }
            const std::uint64_t s = clip->clip->start;
            // The fade is the pointer's distance past the clip's start, held between 0 and the
            // clip's length. For a start of 1000 and a length of 500, pointer 1200 gives 200, 900
            // gives 0 and 2000 gives 500.
            set_clip_fade_in(cx, texts::CLIP_FADE, gesture.clip_id,
                             std::min(a > s ? a - s : 0, clip->clip->length));
            return;
        }
        case GestureKind::ClipFadeOut: {
            if (!clip) {
                return;
            }
            const std::uint64_t e = clip->clip->end();
            // The mirror of the fade-in, measured back from the end: with the end at 1500, pointer
            // 1400 gives 100.
            set_clip_fade_out(cx, texts::CLIP_FADE, gesture.clip_id,
                              std::min(e > a ? e - a : 0, clip->clip->length));
            return;
        }
        case GestureKind::ClipGain: {
            // The change is counted from the press and added to the gain the clip had then, so
            // repeated moves do not pile up.
            const float gain = std::clamp(pointer.gain_change_db + gesture.start_gain_db,
                                          session::CLIP_GAIN_MIN_DB, session::CLIP_GAIN_MAX_DB);
            set_clip_gain(cx, texts::CLIP_VOLUME, gesture.clip_id, gain);
            return;
        }
        case GestureKind::VolumePoint:
        case GestureKind::PanPoint:
        case GestureKind::EffectPoint: {
            const auto index = session::find_track(session.tracks, gesture.track_id);
            if (!index) {
                return;
            }
            const float q = std::clamp(pointer.height, 0.0f, 1.0f);
            const auto range = session::automation::value_range((*session.tracks)[*index]->inserts,
                                                                gesture.target);
            // Height runs downwards, so the top of the strip is the largest value. In a range of 0
            // to 10, a height of 0.25 gives 7.5. The point's frame is passed on without snapping.
            const float value = range.min + (1.0f - q) * (range.max - range.min);
            move_automation_point(cx, automation_edits::point_label(gesture.target.kind),
                                  gesture.target, gesture.track_id, gesture.point_index, a, value);
            return;
        }
        // These kinds do nothing in a session. Naming them in place of a default lets the compiler
        // warn about a kind added later.
        case GestureKind::SelectRange:
        case GestureKind::SelectBand:
        case GestureKind::DrawArea:
        case GestureKind::ScrollOverview:
            return;
    }
}

void Editor::drag_file(EditorContext& cx, const DragPoint& pointer, const Gesture& gesture) {
    const OpenDocument& document = *active_document();
    const std::uint64_t length = document.history.length_frames();
    // Keeps the frame within the file. The gestures here use it as it is, as snapping applies to
    // sessions only.
    const std::uint64_t u = std::min(pointer.frame, length);
    switch (gesture.kind) {
        case GestureKind::SelectRange: {
            Selection next = document.selection;
            // Ordering the two frames lets the drag run either way: anchor 500 and pointer 200
            // select 200 to 500.
            next.start = std::min(gesture.anchor_frame, u);
            next.end = std::max(gesture.anchor_frame, u);
            select(cx, std::move(next));
            scroll_at_edge(cx, pointer.edge);
            return;
        }
        case GestureKind::SelectBand: {
            // A band can only be drawn on the spectrum, so the drag is ignored while that view is
            // switched off.
            if (!edit_preferences.spectrum) {
                return;
            }
            const SpectrumAxis axis(document.history.sample_rate());
            const auto f =
                static_cast<float>(axis.frequency_at(std::clamp(pointer.height, 0.0f, 1.0f)));
            Selection next = selection_snapshot();
            next.start = std::min(gesture.anchor_frame, u);
            next.end = std::max(gesture.anchor_frame, u);
            // A NaN frequency would make the comparisons meaningless, so the band shrinks to the
            // frequency of the press. Otherwise the two are put in order, as the frames are.
            next.band = std::isnan(f)
                            ? Band{gesture.anchor_hz, gesture.anchor_hz}
                            : Band{std::min(gesture.anchor_hz, f), std::max(gesture.anchor_hz, f)};
            select(cx, std::move(next));
            return;
        }
        case GestureKind::DrawArea: {
            // Moves too close to the last point add nothing, and the last point stays put so that
            // the distance keeps growing from it.
            if (pointer.adds_point == AddsPoint::No || !edit_preferences.spectrum) {
                return;
            }
            Selection next = selection_snapshot();
            if (next.region) {
                // The region is shared and constant, so it is copied, extended and replaced. Other
                // holders of the old one, such as earlier selections, do not see it change.
                PointList grown = *next.region;
                grown.push_capped(u, std::clamp(pointer.height, 0.0f, 1.0f));
                next.region = std::make_shared<const PointList>(std::move(grown));
            }
            next.fit_to_region(document.history.sample_rate());
            select(cx, std::move(next));
            // Tested again because select has run since the gesture was copied. The pointer is
            // stored only once a point was handled, as the view measures the next distance from
            // it.
            if (drag) {
                drag->last_x = pointer.x;
                drag->last_y = pointer.y;
            }
            return;
        }
        case GestureKind::Seek:
            set_playhead(cx, u);
            return;
        case GestureKind::ScrollOverview:
            scroll_to_fraction(cx, pointer.view_fraction);
            return;
        case GestureKind::MoveMarker: {
            const std::uint64_t p = u > gesture.grab_offset ? u - gesture.grab_offset : 0;
            move_marker(cx, gesture.marker_index, std::min(p, length));
            return;
        }
        default:
            return;
    }
}

void Editor::end_gesture(EditorContext& cx) {
    // Emptied before anything else, so a move arriving later finds no gesture and a second call
    // returns at once.
    const std::optional<Gesture> ended = std::exchange(drag, std::nullopt);
    if (!ended) {
        return;
    }
    OpenDocument* document = active_document();
    if (document != nullptr && document->history.is_session()) {
        const session::Session& session = *document->history.session();
        // The guide hears of a clip only if it really moved and the first selected clip now lies
        // on a music track.
        if (ended->kind == GestureKind::MoveClip && ended->moved &&
            !document->selection.clips.empty()) {
            const auto found = session::find_clip(session.tracks, document->selection.clips[0]);
            if (found && (*session.tracks)[found->track_index]->kind == session::TrackKind::Music) {
                notify_guide(cx.app(), "music");
            }
        }
        // The session gestures edit on each move. Resetting this at release keeps the next
        // gesture's edits from being joined to the ones just made. The return then skips the
        // switch below, which is for single files or no document.
        document->history.coalesce_time.reset();
        cx.notify();
        return;
    }
    switch (ended->kind) {
        case GestureKind::SelectRange:
            if (document == nullptr) {
                set_playhead(cx, 0);
            } else if (!document->selection.is_empty_range()) {
                notify_guide(cx.app(), "select");
            } else {
                // An empty range means the press was a click, so the playhead goes to the clicked
                // frame. A real range leaves the playhead alone.
                player.playhead = document->selection.start;
            }
            break;
        case GestureKind::SelectBand:
            // A band without any length in time selects nothing, so only the band is dropped and
            // the position stays.
            if (document != nullptr && document->selection.is_empty_range()) {
                Selection next = document->selection;
                next.band.reset();
                select(cx, std::move(next));
            }
            break;
        case GestureKind::DrawArea:
            if (document != nullptr && !keeps_drawn_area(document->selection)) {
                Selection next = document->selection;
                next.region.reset();
                next.band.reset();
                // A drawing that does not hold up is removed whole: region and band are cleared
                // and the range collapses to its start.
                next.end = next.start;
                select(cx, std::move(next));
            }
            break;
        case GestureKind::MoveMarker:
            if (document != nullptr) {
                // Marker moves are the one kind here that edits the file while dragging, so they
                // need the same reset as session gestures.
                document->history.coalesce_time.reset();
            }
            break;
        default:
            break;
    }
    cx.notify();
}

}  // namespace sound_app::editor

namespace sound_app::editor::automation_edits {

std::string_view point_label(session::automation::TargetKind kind) {
    namespace texts = sound_app::editor::texts;
    switch (kind) {
        case session::automation::TargetKind::Volume:
            return texts::VOLUME_POINT;
        case session::automation::TargetKind::Pan:
            return texts::PAN_POINT;
        case session::automation::TargetKind::EffectParameter:
            // Leaves the switch for the shared return below, which also gives a label to a value
            // outside the named kinds.
            break;
    }
    return texts::EFFECT_POINT;
}

}  // namespace sound_app::editor::automation_edits
