/*
 * Finds, splits, removes and fades clips in a session, and maps an automation target to its lane
 * and value range. An edit looks its clip up by id through the shared lists, read-only, then
 * reaches the same place by index through the make_mut chain, where shared records get copied. The
 * pointer in a found location belongs to the state before that step, so values needed later are
 * taken out first. The automation half works on a track or insert list that the caller passes in.
 */
#include "sound/document/session_edits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace session {
namespace {

constexpr double STRETCH_MIN = 0.01;

}  // namespace

std::optional<ClipLocation> find_clip(const SharedList<Track>& tracks, std::uint64_t clip_id) {
    for (std::size_t t = 0; t < tracks->size(); ++t) {
        const auto& clips = *(*tracks)[t]->clips;
        for (std::size_t c = 0; c < clips.size(); ++c) {
            if (clips[c]->id == clip_id) {
                return ClipLocation{t, c, &*clips[c]};
            }
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> find_track(const SharedList<Track>& tracks, std::uint64_t track_id) {
    const auto found = std::ranges::find_if(
        *tracks, [&](const Shared<Track>& track) { return track->id == track_id; });
    if (found == tracks->end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - tracks->begin());
}

double speed_factor(const Session& session, const Clip& clip) {
    double ratio = 1.0;
    const auto media = std::ranges::find_if(
        *session.media, [&](const Shared<MediaRef>& entry) { return entry->id == clip.media; });
    if (media != session.media->end() && (*media)->sample_rate != 0) {
        const double session_rate = session.sample_rate == 0 ? 1.0 : session.sample_rate;
        ratio = (*media)->sample_rate / session_rate;
    }
    // The ratio turns session frames into media frames: a 48000 Hz file in a 24000 Hz session at
    // stretch 2 gives 2 / 2 = 1. The floor keeps a stretch of 0 from dividing by zero.
    return ratio / std::max(clip.stretch, STRETCH_MIN);
}

std::optional<std::uint64_t> media_frames(const Session& session, std::uint64_t media_id) {
    const auto media = std::ranges::find_if(
        *session.media, [&](const Shared<MediaRef>& entry) { return entry->id == media_id; });
    if (media == session.media->end() || (*media)->frames == 0) {
        return std::nullopt;
    }
    return (*media)->frames;
}

Clip& clip_mut(Session& session, const ClipLocation& location) {
    // The track must be writable before its clip list, and the list before the clip; a write
    // through a handle still shared would show in other states.
    Track& track = Track::make_mut(session.tracks_mut()[location.track_index]);
    return Clip::make_mut(track.clips_mut()[location.clip_index]);
}

void settle_track(Track& track) {
    const auto by_start = [](const Shared<Clip>& a, const Shared<Clip>& b) {
        return a->start < b->start;
    };
    if (!std::ranges::is_sorted(*track.clips, by_start)) {
        std::ranges::stable_sort(track.clips_mut(), by_start);
    }
    track.crossfade_overlaps(track.crossfade);
}

SplitResult split_clip(Session& session, std::uint64_t clip_id, std::uint64_t frame) {
    const auto found = find_clip(session.tracks, clip_id);
    // Both bounds are strict, so neither piece can be empty; a frame on an edge returns before an
    // id is drawn.
    if (!found || !(found->clip->start < frame && frame < found->clip->end())) {
        return {};
    }
    const std::uint64_t right_id = session.draw_id();
    Clip right = *found->clip;
    const std::uint64_t head = frame - right.start;
    const double k = speed_factor(session, right);
    right.id = right_id;
    right.start = frame;
    // A clip at 100 with length 200 and offset 10, cut at 150 with k = 2, has a head of 50: the
    // right piece gets offset 10 + 100 = 110 and length 150.
    right.offset += static_cast<std::uint64_t>(std::llround(k * static_cast<double>(head)));
    right.length -= head;
    right.fade_in = Fade{0, FadeShape::EqualPower};

    Clip& left = clip_mut(session, *found);
    left.length = head;
    left.fade_out = Fade{0, FadeShape::EqualPower};
    Track& track = Track::make_mut(session.tracks_mut()[found->track_index]);
    track.clips_mut().emplace_back(std::move(right));
    const auto by_start = [](const Shared<Clip>& a, const Shared<Clip>& b) {
        return a->start < b->start;
    };
    // Just the order is restored here; settle_track would also run the crossfades. The new piece
    // was appended last, so the stable sort puts it after clips that start at the same frame.
    std::ranges::stable_sort(track.clips_mut(), by_start);
    return {true, right_id};
}

void remove_clips(Session& session, std::span<const std::uint64_t> clip_ids, Ripple ripple) {
    for (const std::uint64_t id : clip_ids) {
        // Looked up anew for each id, as an earlier removal or ripple changes indices and starts.
        const auto found = find_clip(session.tracks, id);
        if (!found) {
            continue;
        }
        // Copied out because the erase below can free the clip that the location points to.
        const std::uint64_t removed_start = found->clip->start;
        const std::uint64_t removed_length = found->clip->length;
        Track& track = Track::make_mut(session.tracks_mut()[found->track_index]);
        auto& clips = track.clips_mut();
        std::erase_if(clips, [id](const Shared<Clip>& clip) { return clip->id == id; });
        if (ripple == Ripple::Off) {
            continue;
        }
        for (auto& clip : clips) {
            if (clip->start >= removed_start) {
                Clip& moved = Clip::make_mut(clip);
                // With 100..150 removed, a clip at 200 moves to 150. The comparison keeps the
                // unsigned start from wrapping: a start of 40 with a removed length of 80 becomes
                // 0.
                moved.start = moved.start > removed_length ? moved.start - removed_length : 0;
            }
        }
    }
    session.drop_unused_media();
}

void clamp_fades_and_gain(Clip& clip) {
    clip.fade_in.length = std::min(clip.fade_in.length, clip.length);
    // A length of 100 with fades of 80 and 50 ends as 80 and 20. The line above keeps this
    // subtraction from wrapping.
    clip.fade_out.length = std::min(clip.fade_out.length, clip.length - clip.fade_in.length);
    clip.gain_db = std::clamp(clip.gain_db, CLIP_GAIN_MIN_DB, CLIP_GAIN_MAX_DB);
}

void set_clip_fades(Session& session, std::uint64_t clip_id, std::optional<std::uint64_t> fade_in,
                    std::optional<std::uint64_t> fade_out) {
    const auto found = find_clip(session.tracks, clip_id);
    if (!found) {
        return;
    }
    Clip& clip = clip_mut(session, *found);
    if (fade_in) {
        clip.fade_in.length = std::min(*fade_in, clip.length);
    }
    if (fade_out) {
        clip.fade_in.length = std::min(clip.fade_in.length, clip.length);
        clip.fade_out.length = std::min(*fade_out, clip.length - clip.fade_in.length);
    }
    // Needed also when just the fade-in was given: in a clip of 100 with a fade-out of 60, a new
    // fade-in of 70 cuts the fade-out to 30.
    clamp_fades_and_gain(clip);
    settle_track(Track::make_mut(session.tracks_mut()[found->track_index]));
}

// Selects by id alone and looks at no file. An id listed twice adds no second copy, and one
// without an entry is passed over.
std::vector<MediaRef> missing_media(const Session& session, std::span<const std::uint64_t> ids) {
    std::vector<MediaRef> result;
    for (const auto& media : *session.media) {
        if (std::ranges::find(ids, media->id) != ids.end()) {
            result.push_back(*media);
        }
    }
    return result;
}

}  // namespace session

namespace session::automation {

std::optional<std::size_t> find_insert(std::span<const session::Insert> inserts,
                                       const Target& target) {
    if (target.kind != TargetKind::EffectParameter) {
        return std::nullopt;
    }
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        if (inserts[i].effect.index() != target.effect_kind) {
            continue;
        }
        // Kinds A, B, A with occurrence 1 give index 2; disabled inserts count too.
        if (skipped == target.occurrence) {
            return i;
        }
        ++skipped;
    }
    return std::nullopt;
}

ValueRange value_range(std::span<const session::Insert> inserts, const Target& target) {
    switch (target.kind) {
        case TargetKind::Volume:
            return {-60.0f, 12.0f};
        case TargetKind::Pan:
            return {-1.0f, 1.0f};
        case TargetKind::EffectParameter:
            break;
    }
    const auto index = find_insert(inserts, target);
    if (!index) {
        return {};
    }
    const auto range = inserts[*index].effect.param_range(target.parameter);
    // A minimum below the maximum is also what std::clamp in clamp_value relies on.
    if (!range || !std::isfinite(range->min) || !std::isfinite(range->max) ||
        !(range->min < range->max)) {
        return {};
    }
    return {range->min, range->max};
}

float clamp_value(std::span<const session::Insert> inserts, const Target& target, float value) {
    const ValueRange range = value_range(inserts, target);
    // Caught before std::clamp, which would hand a NaN back unchanged; positive infinity becomes
    // the minimum too.
    if (!std::isfinite(value)) {
        return range.min;
    }
    return std::clamp(value, range.min, range.max);
}

session::Automation* lane_mut(session::Track& track, const Target& target) {
    switch (target.kind) {
        case TargetKind::Volume:
            return &track.strip.volume_automation;
        case TargetKind::Pan:
            return &track.strip.pan_automation;
        case TargetKind::EffectParameter:
            break;
    }
    const auto index = find_insert(track.inserts, target);
    if (!index || target.parameter >= track.inserts[*index].effect.param_count()) {
        return nullptr;
    }
    // operator[] adds an empty lane on first use, hence the parameter check above. The track must
    // already be writable, as nothing here copies a shared one.
    return &track.inserts[*index].automation[target.parameter];
}

const session::Automation* lane(const session::Track& track, const Target& target) {
    switch (target.kind) {
        case TargetKind::Volume:
            return &track.strip.volume_automation;
        case TargetKind::Pan:
            return &track.strip.pan_automation;
        case TargetKind::EffectParameter:
            break;
    }
    const auto index = find_insert(track.inserts, target);
    if (!index) {
        return nullptr;
    }
    const auto& lanes = track.inserts[*index].automation;
    const auto found = lanes.find(target.parameter);
    return found == lanes.end() ? nullptr : &found->second;
}

}  // namespace session::automation
