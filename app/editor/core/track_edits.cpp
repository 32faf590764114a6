// The edits of a session's tracks, clips, markers and automation points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/texts.hpp"
#include "sound/document/session_edits.hpp"

namespace sound_app::editor {

namespace {

// These keys hold only the kind of edit, not which clip, point or marker it touches. Moving,
// trimming, fading and setting the gain of a clip all share CLIP_KEY, while the track volume below
// builds its key from the track's id as well.
constexpr CoalesceKey CLIP_KEY = static_cast<CoalesceKey>(CoalesceKind::ClipDrag);
constexpr CoalesceKey AUTOMATION_KEY = static_cast<CoalesceKey>(CoalesceKind::AutomationDrag);
constexpr CoalesceKey MARKER_KEY = static_cast<CoalesceKey>(CoalesceKind::MarkerMove);

// Null for an unknown id. The track list and the track are both made unique before the pointer is
// handed out, so states in the history that share them keep their old values.
session::Track* track_mut(session::Session& session, std::uint64_t track_id) {
    const auto index = session::find_track(session.tracks, track_id);
    if (!index) {
        return nullptr;
    }
    return &session::Track::make_mut(session.tracks_mut()[*index]);
}

// Runs `change` on the clip through the copy-on-write chain, then clamps its
// fades and gain and settles its track.
template <class Change>
void change_clip(session::Session& session, std::uint64_t clip_id, Change&& change) {
    const auto found = session::find_clip(session.tracks, clip_id);
    if (!found) {
        return;
    }
    // The speed and the media length are read before `clip_mut`, while `found` still refers to the
    // clip as it was looked up. `k` is the number of media frames used per session frame: at k =
    // 2, 100 session frames take 200 frames of the file.
    const double k = session::speed_factor(session, *found->clip);
    const auto media = session::media_frames(session, found->clip->media);
    session::Clip& clip = session::clip_mut(session, *found);
    change(clip, k, media);
    session::clamp_fades_and_gain(clip);
    session::settle_track(session::Track::make_mut(session.tracks_mut()[found->track_index]));
}

// The number follows the count of tracks, not the names in use: with two tracks, "Track {n}"
// becomes "Track 3". A pattern without the placeholder is used as it is.
std::string new_track_name(std::string_view pattern, std::size_t count) {
    std::string name(pattern);
    constexpr std::string_view placeholder = "{n}";
    if (const auto at = name.find(placeholder); at != std::string::npos) {
        name.replace(at, placeholder.size(), std::to_string(count + 1));
    }
    return name;
}

}  // namespace

// Makes one undoable edit. `change` works on a copy of the current state and returns the selection
// to go with it, or nothing to refuse. A refused copy is dropped, so a change that stopped halfway
// never reaches the history.
bool Editor::session_step(EditorContext& cx, std::string_view label, const SessionChange& change) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return false;
    }
    if (!document->history.is_session()) {
        refuse_edit(cx, texts::tr(texts::DID_NOT_WORK));
        refresh_after_edit(cx);
        return false;
    }
    session::document::Document state = document->history.current_state();
    auto next = change(std::get<session::Session>(state.content), document->selection);
    if (!next) {
        refuse_edit(cx, texts::tr(texts::DID_NOT_WORK));
        refresh_after_edit(cx);
        return false;
    }
    const auto added = commit_edit(cx, label, std::move(state), std::move(*next));
    // True only when a step was really added; an empty result and a false one both count as no.
    return added && *added;
}

// The counterpart of `session_step` for drags. It returns without a message when there is no
// session, and `change` cannot refuse: if it returns early, the unchanged state is still handed to
// `commit_continuous`.
void Editor::continuous_session_edit(EditorContext& cx, CoalesceKey key, std::string_view label,
                                     const ContinuousChange& change) {
    OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    session::document::Document state = document->history.current_state();
    change(std::get<session::Session>(state.content));
    (void)commit_continuous(cx, key, label, std::move(state));
}

// ---- Track strip

void Editor::set_track_volume(EditorContext& cx, std::uint64_t track_id, float volume_db,
                              std::string_view label) {
    OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    // Read before the commit, so playback is told which generation of the document this change
    // started from.
    const std::uint64_t changed_from = document->generation;
    session::document::Document state = document->history.current_state();
    if (auto* track = track_mut(std::get<session::Session>(state.content), track_id)) {
        track->strip.volume_db = volume_db;
    }
    // A slider moves in many small steps: the playing graph takes each one
    // at once, where a new graph per step would lag behind the hand.
    (void)commit_continuous(
        cx, coalesce_key(track_id, CoalesceKind::TrackVolume), label, std::move(state), [&] {
            services.playback->set_live_track_volume(
                *active_document(),
                {.track_id = track_id, .volume_db = volume_db, .changed_from = changed_from});
        });
}

void Editor::add_track(EditorContext& cx, std::string_view label, std::string_view name) {
    (void)session_step(
        cx, label,
        [name](session::Session& session, const Selection& selection) -> std::optional<Selection> {
            // Stays empty when no track is selected or the selected one no longer exists.
            std::optional<std::size_t> after;
            if (selection.track) {
                after = session::find_track(session.tracks, *selection.track);
            }
            // Counted before the track is added, since `new_track_name` adds the one itself.
            const std::size_t count = session.tracks->size();
            const std::uint64_t id =
                session.add_track(new_track_name(name, count), session::TrackKind::Other, after);
            Selection next = selection;
            next.track = id;
            // Keeps the range from running backwards: a start of 500 with an end of 300 gets an
            // end of 500.
            next.end = std::max(next.end, next.start);
            return next;
        });
}

void Editor::place_take(EditorContext& cx, std::string_view label, const Take& take) {
    (void)session_step(
        cx, label,
        [&take](session::Session& session, const Selection& selection) -> std::optional<Selection> {
            // The track may be gone by the time the take is placed; then the whole step is
            // refused.
            const auto track_index = session::find_track(session.tracks, take.track_id);
            if (!track_index) {
                return std::nullopt;
            }
            // A take without frames still becomes a clip of one frame.
            const std::uint64_t length = std::max<std::uint64_t>(take.length, 1);
            // A punched take replaces what lies under it. Each clip it overlaps is cut at both
            // edges of the span and the piece between them is removed.
            if (take.punch) {
                const std::uint64_t span_start = take.start;
                const std::uint64_t span_end = take.start + length;
                std::vector<std::uint64_t> inside;
                // A copy of the list, because the splits below change the track's own list while
                // this loop runs.
                const auto clips = *(*session.tracks)[*track_index]->clips;
                for (const auto& clip : clips) {
                    // Ends are exclusive: a clip that ends exactly where the take starts is left
                    // alone.
                    if (!(clip->start < span_end && span_start < clip->end())) {
                        continue;
                    }
                    std::uint64_t piece = clip->id;
                    // For a clip from 0 to 1000 and a take from 300 to 600, the first cut leaves
                    // 300 to 1000 as `piece` and the second shortens it to 300 to 600, under the
                    // same id. A clip that starts inside the span is not split here and keeps its
                    // own id.
                    if (const auto left = session::split_clip(session, piece, span_start);
                        left.split) {
                        piece = left.right_id;
                    }
                    (void)session::split_clip(session, piece, span_end);
                    inside.push_back(piece);
                }
                // Without ripple the later clips stay in place and the gap is left for the take.
                session::remove_clips(session, inside, session::Ripple::Off);
            }
            session::MediaRef media = take.media;
            // The take's media gets an id of this session. The clip must then use the id that
            // `intern_media` returns, not the one drawn here.
            media.id = session.draw_id();
            const std::uint64_t media_id = session.intern_media(std::move(media));
            const auto added =
                session.add_clip(*track_index, media_id, take.name, take.start, length);
            Selection next = selection;
            next.track = take.track_id;
            next.clips = {added.id};
            return next;
        });
}

// ---- Clips

void Editor::move_clip(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                       std::size_t target_track, std::uint64_t new_start) {
    continuous_session_edit(cx, CLIP_KEY, label, [&](session::Session& session) {
        const auto found = session::find_clip(session.tracks, clip_id);
        // Both the target and the clip are checked before anything is changed, so a bad index
        // cannot lose the clip.
        if (target_track >= session.tracks->size() || !found) {
            return;
        }
        // Copied before the erase below takes the clip out of its track.
        session::Clip moved = *found->clip;
        moved.start = new_start;
        auto& tracks = session.tracks_mut();
        auto& from = session::Track::make_mut(tracks[found->track_index]);
        std::erase_if(from.clips_mut(), [clip_id](const session::Shared<session::Clip>& clip) {
            return clip->id == clip_id;
        });
        auto& to = session::Track::make_mut(tracks[target_track]);
        // Added at the end whatever its start, so `settle_track` has to follow. Source and target
        // may be the same track; the clip has already been taken out by then, so it is not
        // doubled.
        to.clips_mut().emplace_back(std::move(moved));
        session::settle_track(to);
    });
}

void Editor::trim_clip_start(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                             std::uint64_t frame) {
    continuous_session_edit(cx, CLIP_KEY, label, [&](session::Session& session) {
        change_clip(session, clip_id, [frame](session::Clip& clip, double k, auto) {
            const std::uint64_t end = clip.end();
            // How far the start can move left before the media runs out, in session frames: an
            // offset of 1000 at k = 2 gives 500. Rounding down keeps it within the file.
            const auto reach = static_cast<std::uint64_t>(std::floor(clip.offset / k));
            // The comparison avoids an unsigned wrap: a start of 200 with a reach of 500 gives 0.
            std::uint64_t earliest = clip.start > reach ? clip.start - reach : 0;
            const std::uint64_t latest = end == 0 ? 0 : end - 1;
            // A clip of no length has no valid start: stay where it is.
            earliest = std::min(earliest, latest);
            const std::uint64_t c = std::clamp(frame, earliest, latest);
            // Worked out in doubles because the difference is negative when the start moves left.
            // With start 200, offset 1000 and k = 2, moving to 150 gives an offset of 900. It
            // needs the old start, so `clip.start` is set only afterwards.
            const double offset = static_cast<double>(clip.offset) +
                                  k * (static_cast<double>(c) - static_cast<double>(clip.start));
            // Rounding could end just below zero, and a negative double must not be cast to an
            // unsigned number.
            clip.offset = static_cast<std::uint64_t>(std::max(std::round(offset), 0.0));
            clip.start = c;
            // The end stays fixed, so the length takes up the whole move. As `c` is at most end -
            // 1, at least one frame is left.
            clip.length = end - c;
        });
    });
}

void Editor::trim_clip_end(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                           std::uint64_t frame) {
    continuous_session_edit(cx, CLIP_KEY, label, [&](session::Session& session) {
        change_clip(
            session, clip_id,
            [frame](session::Clip& clip, double k, std::optional<std::uint64_t> media) {
                // With the media's length unknown, nothing limits the end.
                std::uint64_t latest = std::numeric_limits<std::uint64_t>::max();
                if (media) {
                    const std::uint64_t left = *media > clip.offset ? *media - clip.offset : 0;
                    // With 44,100 media frames, an offset of 4,100 and k = 2, 40,000 frames are
                    // left, which fill 20,000 session frames.
                    const auto room = static_cast<std::uint64_t>(std::floor(left / k));
                    latest = clip.start + std::max<std::uint64_t>(room, 1);
                }
                const std::uint64_t earliest = clip.start + 1;
                // `std::clamp` is undefined when its lower bound is above the upper one, so
                // `latest` is raised to `earliest` if needed.
                clip.length = std::clamp(frame, earliest, std::max(latest, earliest)) - clip.start;
            });
    });
}

void Editor::set_clip_fade_in(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                              std::uint64_t length) {
    continuous_session_edit(cx, CLIP_KEY, label, [&](session::Session& session) {
        session::set_clip_fades(session, clip_id, length, std::nullopt);
    });
}

void Editor::set_clip_fade_out(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                               std::uint64_t length) {
    continuous_session_edit(cx, CLIP_KEY, label, [&](session::Session& session) {
        session::set_clip_fades(session, clip_id, std::nullopt, length);
    });
}

void Editor::set_clip_gain(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                           float gain_db) {
    continuous_session_edit(cx, CLIP_KEY, label, [&](session::Session& session) {
        // The clamp below would let a NaN through, as every comparison with it is false.
        if (!std::isfinite(gain_db)) {
            return;  // a broken pointer value changes nothing
        }
        change_clip(session, clip_id, [gain_db](session::Clip& clip, double, auto) {
            // Rounded to tenths, so -3.14 becomes -3.1, and clamped last so that the result stays
            // within the limits.
            clip.gain_db = std::clamp(std::round(gain_db * 10.0f) / 10.0f,
                                      session::CLIP_GAIN_MIN_DB, session::CLIP_GAIN_MAX_DB);
        });
    });
}

// ---- Markers and automation

void Editor::move_marker(EditorContext& cx, std::size_t index, std::uint64_t start) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    session::document::Document state = document->history.current_state();
    // Files and sessions both hold markers, so the list is taken from whichever the document has.
    // That is why this edit does not go through `continuous_session_edit`.
    auto& markers = std::visit(
        [](auto& content) -> session::SharedList<session::Marker>& { return content.markers; },
        state.content);
    // The list and the marker are copied only when the start really changes; an index past the end
    // changes nothing.
    if (index < markers->size() && (*markers)[index]->start != start) {
        session::Marker& marker = markers.make_mut()[index].make_mut();
        marker.start = start;
    }
    (void)commit_continuous(cx, MARKER_KEY, texts::MOVE_MARKER, std::move(state));
}

void Editor::move_automation_point(EditorContext& cx, std::string_view label,
                                   const session::automation::Target& target,
                                   std::uint64_t track_id, std::size_t point_index,
                                   std::uint64_t frame, float value) {
    continuous_session_edit(cx, AUTOMATION_KEY, label, [&](session::Session& session) {
        const auto index = session::find_track(session.tracks, track_id);
        if (!index) {
            return;
        }
        const session::Track& current = *(*session.tracks)[*index];
        // Checked on the shared track first, so a move that cannot be done copies nothing.
        const session::Automation* lane = session::automation::lane(current, target);
        if (lane == nullptr || point_index >= lane->points.size()) {
            return;
        }
        session::Track& track = session::Track::make_mut(session.tracks_mut()[*index]);
        auto& points = session::automation::lane_mut(track, target)->points;
        // A point stays strictly between its neighbours, so their order and `point_index` hold
        // during a drag. Between points at 100 and 200 it can reach 101 to 199.
        const std::uint64_t lo = point_index == 0 ? 0 : points[point_index - 1].at + 1;
        std::uint64_t hi = std::numeric_limits<std::uint64_t>::max();
        if (point_index + 1 < points.size()) {
            const std::uint64_t next = points[point_index + 1].at;
            // With neighbours at 100 and 101 there is no frame between them: the limit would be
            // 100, below `lo`, and is raised to 101 to keep the clamp valid.
            hi = std::max(next == 0 ? 0 : next - 1, lo);
        }
        points[point_index].at = std::clamp(frame, lo, hi);
        points[point_index].value = session::automation::clamp_value(track.inserts, target, value);
    });
}

}  // namespace sound_app::editor
