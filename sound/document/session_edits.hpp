#pragma once
// Session operations of the timeline edits: finding, splitting, removing and
// fading clips, a clip's speed through its media, and the lanes of automation
// targets. Each works on a session being built; the copy-on-write chain
// (track list, track, clip list, clip) copies only the records on the way to
// what changes, so untouched tracks and clips stay shared with earlier
// states.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sound/document/session.hpp"

namespace session {

// The gain a clip may have (dB).
inline constexpr float CLIP_GAIN_MIN_DB = -60.0f;
inline constexpr float CLIP_GAIN_MAX_DB = 24.0f;

struct ClipLocation {
    std::size_t track_index = 0;
    std::size_t clip_index = 0;
    const Clip* clip = nullptr;
};

// The first clip with the id, tracks in list order, then clips in order.
std::optional<ClipLocation> find_clip(const SharedList<Track>& tracks, std::uint64_t clip_id);

// The index of the first track with the id.
std::optional<std::size_t> find_track(const SharedList<Track>& tracks, std::uint64_t track_id);

// Media frames per session frame: the media's rate over the session's (1
// for missing media or a rate of 0), divided by the stretch (at least 0.01).
double speed_factor(const Session& session, const Clip& clip);

// The media's frame count; none when the reference is missing or holds 0.
std::optional<std::uint64_t> media_frames(const Session& session, std::uint64_t media_id);

// A writable clip through the copy-on-write chain.
Clip& clip_mut(Session& session, const ClipLocation& location);

// Sorts the track's clips by start (stable) keeping each record shared, then
// crossfades the overlaps with the track's curve.
void settle_track(Track& track);

struct SplitResult {
    bool split = false;
    std::uint64_t right_id = 0;
};

// Splits the clip at session frame `frame` when start < frame < end: the
// left piece keeps the id and loses its fade-out, the right piece gets the
// next id, the media position under the frame and no fade-in.
SplitResult split_clip(Session& session, std::uint64_t clip_id, std::uint64_t frame);

enum class Ripple : std::uint8_t { Off, On };

// Removes every entry of each id from the first track holding it; with
// ripple, the track's later clips move left by the removed length (not below
// 0). Then drops media no clip plays.
void remove_clips(Session& session, std::span<const std::uint64_t> clip_ids, Ripple ripple);

// Sets the fades given (each limited to what the clip leaves it), clamps the
// gain to -60..24 dB and settles the track.
void set_clip_fades(Session& session, std::uint64_t clip_id, std::optional<std::uint64_t> fade_in,
                    std::optional<std::uint64_t> fade_out);

// Fade-in limited to the length, then fade-out to what the fade-in leaves;
// the gain to -60..24 dB.
void clamp_fades_and_gain(Clip& clip);

// Copies of the session's media references whose id is listed, in the order
// of the session's media list.
std::vector<MediaRef> missing_media(const Session& session, std::span<const std::uint64_t> ids);

}  // namespace session

namespace session::automation {

enum class TargetKind : std::uint8_t { Volume = 0, Pan = 1, EffectParameter = 2 };

// One lane of a track: its volume, its pan, or a parameter of the
// `occurrence`-th of its effects of one kind (the effect setting's variant
// index).
struct Target {
    TargetKind kind = TargetKind::Volume;
    std::size_t effect_kind = 0;
    std::size_t occurrence = 0;
    std::uint64_t parameter = 0;
    friend bool operator==(const Target&, const Target&) = default;
};

struct ValueRange {
    float min = 0.0f;
    float max = 1.0f;
};

// The index of the target's effect in the list (effect parameters only).
std::optional<std::size_t> find_insert(std::span<const session::Insert> inserts,
                                       const Target& target);
// Volume -60..12 dB, pan -1..1, an effect parameter its declared range when
// that is finite and not empty, else 0..1.
ValueRange value_range(std::span<const session::Insert> inserts, const Target& target);
// Into the range; a value that is not finite becomes the minimum.
float clamp_value(std::span<const session::Insert> inserts, const Target& target, float value);
// The target's writable lane; an effect parameter's lane is created empty
// when the effect has that parameter. None otherwise.
session::Automation* lane_mut(session::Track& track, const Target& target);
// The target's lane as it stands; none where `lane_mut` would create one.
const session::Automation* lane(const session::Track& track, const Target& target);

}  // namespace session::automation
