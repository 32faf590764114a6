#pragma once
// The multitrack session held in memory: its records, how they are shared
// between the many holders of a session state, how ids are handed out, and
// the operations that edit a session at the level of its records.
//
// A session value is a snapshot. Its large parts (tracks, buses, media,
// markers and each track's clips) are shared lists of shared records, so a
// copy is cheap; an edit changes its private copy only through `make_mut`,
// and every state another holder can see stays as it was.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/fingerprint.hpp"
#include "base/json.hpp"
#include "sound/buffer/audio_error.hpp"
#include "sound/document/effect.hpp"
#include "sound/document/shared.hpp"

namespace session {

enum class TrackKind : std::uint8_t { Dialogue, Music, Effects, Ambience, Other };
enum class FadeShape : std::uint8_t { Linear, EqualPower, Logarithmic, Exponential, SCurve };
enum class PanLaw : std::uint8_t { ConstantPower, Compromise, Linear, Balance };
enum class Curve : std::uint8_t { Linear, Hold, Smooth };

struct AutoPoint {
    std::uint64_t at = 0;
    float value = 0.0f;
    Curve curve = Curve::Linear;
    friend bool operator==(const AutoPoint&, const AutoPoint&) = default;
};

struct Automation {
    // Kept in ascending `at` order by the operations that change it.
    std::vector<AutoPoint> points;

    // Sets the value at a frame: an existing point there becomes a linear
    // point with that value, otherwise a new linear point goes in its place.
    void set_point(std::uint64_t at, float value);

    friend bool operator==(const Automation&, const Automation&) = default;
};

struct Strip {
    float volume_db = 0.0f;
    float pan = 0.0f;
    PanLaw pan_law = PanLaw::ConstantPower;
    bool mute = false;
    bool solo = false;
    Automation volume_automation;
    Automation pan_automation;
    friend bool operator==(const Strip&, const Strip&) = default;
};

// Where a track's or a bus's signal goes: the master strip, or a bus.
struct Output {
    std::optional<std::uint64_t> bus;

    static Output master() { return {}; }
    static Output to_bus(std::uint64_t id) { return {id}; }
    bool is_master() const { return !bus.has_value(); }

    friend bool operator==(const Output&, const Output&) = default;
};

struct Send {
    std::uint64_t bus = 0;
    float level_db = 0.0f;
    bool pre_fader = false;
    Automation automation;
    friend bool operator==(const Send&, const Send&) = default;
};

struct Insert {
    Effect effect;
    bool enabled = true;
    // Lanes keyed by the effect's parameter number, in ascending order.
    std::map<std::uint64_t, Automation> automation;
    friend bool operator==(const Insert&, const Insert&) = default;
};

struct Ducking {
    float amount_db = 0.0f;
    friend bool operator==(const Ducking&, const Ducking&) = default;
};

struct Fade {
    std::uint64_t length = 0;
    FadeShape shape = FadeShape::EqualPower;
    friend bool operator==(const Fade&, const Fade&) = default;
};

struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

struct LoudnessTarget {
    double lufs = 0.0;
    double true_peak_db = 0.0;
    friend bool operator==(const LoudnessTarget&, const LoudnessTarget&) = default;
};

struct Marker {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::string note;
    friend bool operator==(const Marker&, const Marker&) = default;
};

using Fingerprint = base::Fingerprint;

// Where a media reference's file is: the file with its content (`Found`),
// a file at an expected place whose content differs (`Changed`), or none.
struct MediaFound {
    std::filesystem::path path;
};
struct MediaChanged {
    std::filesystem::path path;
};
struct MediaMissing {};
using MediaLocation = std::variant<MediaFound, MediaChanged, MediaMissing>;

struct MediaRef {
    std::uint64_t id = 0;
    std::filesystem::path path;
    std::optional<std::filesystem::path> relative;
    Fingerprint fingerprint;
    std::uint32_t sample_rate = 0;
    std::uint64_t channels = 0;
    std::uint64_t frames = 0;

    // A reference to a file: its canonical path, its path relative to the
    // base folder when one is given, and its fingerprint; rate, channels and
    // frames are left for the caller to fill in from the decoded audio.
    // Refuses what could not be kept: a path that is not valid UTF-8 and
    // anything but a regular file.
    static std::expected<MediaRef, audio::AudioError> from_path(
        std::uint64_t id, const std::filesystem::path& path,
        const std::optional<std::filesystem::path>& base_folder);

    // Candidates: the base folder joined with the relative path (when both
    // are there), then the absolute path. Only regular files count, after
    // links.
    MediaLocation locate(const std::optional<std::filesystem::path>& base_folder) const;
    // Looks through the folders (the last one first, four levels deep at
    // most, 20000 directory entries in all) for a file with this content;
    // one with the file name too is taken the moment it is met.
    std::optional<std::filesystem::path> search_folder(
        std::span<const std::filesystem::path> folders) const;

    friend bool operator==(const MediaRef&, const MediaRef&) = default;
};

// The file's path relative to the base folder: ".." for each folder of the
// base below the part both share, then the rest of the file's path. None when
// they share nothing, when only one of them resolves, or when more than three
// ".." would be needed.
std::optional<std::filesystem::path> relative_path(const std::filesystem::path& file,
                                                   const std::filesystem::path& base_folder);

struct Clip {
    // The fields the session check reads come first, so that they share a
    // cache line: the check runs over every clip before each kept edit.
    std::uint64_t media = 0;  // id of the media entry the clip plays
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    double stretch = 1.0;
    float gain_db = 0.0f;
    float pitch_semitones = 0.0f;
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t offset = 0;  // the first frame of the media that the clip plays
    Fade fade_in;
    Fade fade_out;
    bool muted = false;
    // Members of the stored object that the reader does not know, kept and
    // written back after the known ones.
    base::json::Value extra = base::json::Value::object();

    // The clip's end on the timeline, saturating instead of wrapping.
    std::uint64_t end() const;

    static Clip& make_mut(Shared<Clip>& clip) { return clip.make_mut(); }

    friend bool operator==(const Clip&, const Clip&) = default;
};

struct Track {
    std::uint64_t id = 0;
    std::string name;
    TrackKind kind = TrackKind::Other;
    std::uint64_t channels = 1;
    // Kept in ascending `start` order by the operations that change them.
    SharedList<Clip> clips;
    Strip strip;
    Output output;
    std::vector<Send> sends;
    std::vector<Insert> inserts;
    std::optional<Ducking> ducking;
    bool armed = false;
    FadeShape crossfade = FadeShape::EqualPower;
    base::json::Value extra = base::json::Value::object();

    // A copy of every field except the clips, whose list it shares.
    Track clone() const { return *this; }

    static Track& make_mut(Shared<Track>& track) { return track.make_mut(); }
    std::vector<Shared<Clip>>& clips_mut() { return clips.make_mut(); }

    // Rebuilds the clip list in ascending start order (a stable sort), every
    // clip a fresh copy.
    void normalize_clips();
    // Fades each pair of neighbouring clips (in start order) that overlap
    // into each other with `shape`, over the length of the overlap.
    void crossfade_overlaps(FadeShape shape);

    friend bool operator==(const Track&, const Track&) = default;
};

struct Bus {
    std::uint64_t id = 0;
    std::string name;
    Strip strip;
    Output output;
    std::vector<Send> sends;
    std::vector<Insert> inserts;
    base::json::Value extra = base::json::Value::object();
    friend bool operator==(const Bus&, const Bus&) = default;
};

// A clip to add: what `Session::add_clips` needs of each.
struct NewClip {
    std::uint64_t media = 0;
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

struct AddedClip {
    bool added = false;
    std::uint64_t id = 0;
};

// The texts a podcast episode's tracks and markers are named with, taken
// from the interface language by the caller.
struct EpisodeNames {
    std::string host;
    std::string guest;
    std::string music;
    std::string sound_effects;
    std::string intro;
    std::string interview;
};

// The names of a new session's default tracks, in the interface language.
struct DefaultTrackNames {
    std::string voice;          // "Voice"; the second track adds " 2"
    std::string music;          // "Music"
    std::string sound_effects;  // "Sound effects"
    std::string numbered;       // "Track {n}", {n} the track's number from 1
};

struct Limits;

struct Session {
    std::uint32_t sample_rate = 0;
    SharedList<Track> tracks;
    SharedList<Bus> buses;
    Strip master;
    std::vector<Insert> master_inserts;
    SharedList<MediaRef> media;
    SharedList<Marker> markers;
    std::optional<Span> loop_span;
    std::optional<Span> punch;
    std::optional<LoudnessTarget> loudness_target;
    std::uint64_t next_id = 1;
    base::json::Value extra = base::json::Value::object();

    // An empty session: no tracks, buses, media or markers, the default
    // master strip, no spans and no loudness target.
    explicit Session(std::uint32_t sample_rate) : sample_rate(sample_rate) {}

    // The podcast-episode template: host, guest, music and sound-effects
    // tracks, intro and interview markers, a -16 LUFS target.
    static Session podcast_episode(std::uint32_t sample_rate, const EpisodeNames& names);

    // A new session with `count` default tracks (taken as 1 to 64): Voice,
    // Voice 2, Music, Sound effects, then numbered ones.
    static constexpr std::size_t MAX_DEFAULT_TRACKS = 64;
    static Session with_track_count(std::uint32_t sample_rate, std::size_t count,
                                    const DefaultTrackNames& names);

    // The end of the material: the latest clip end over all tracks.
    static std::uint64_t end_frame(const SharedList<Track>& tracks);

    // Hands out the next id; the counter only grows, so no id repeats.
    std::uint64_t draw_id();

    std::vector<Shared<Track>>& tracks_mut() { return tracks.make_mut(); }
    std::vector<Shared<MediaRef>>& media_mut() { return media.make_mut(); }

    // Inserts at `position`, clamped to the end of the list.
    static void insert_track(SharedList<Track>& tracks, std::size_t position, Track track);
    // Adds a track of `kind` after the track at `after_index` when one is
    // given and that is not the last track, else at the end.
    std::uint64_t add_track(std::string name, TrackKind kind,
                            std::optional<std::size_t> after_index = std::nullopt);
    // Draws the clip's id first, so it is used up even when the track index
    // is past the last track and nothing is added.
    AddedClip add_clip(std::size_t track_index, std::uint64_t media, std::string name,
                       std::uint64_t start, std::uint64_t length);
    // Adds many clips to one track, sorting and crossfading once: ids are
    // drawn in order, one per clip, also when nothing is added.
    std::vector<AddedClip> add_clips(std::size_t track_index, std::span<const NewClip> clips);

    // The id clips must use for this media: an entry of the same content
    // (size and hash) already present, or the new record's own.
    std::uint64_t intern_media(MediaRef record);
    // Removes media entries that no clip plays.
    void drop_unused_media();

    void add_default_compressor(std::uint64_t track_id);

    std::expected<void, audio::AudioError> validate(const Limits& limits) const;

    // The JSON form (session_json.hpp): an object only; keys the reader does
    // not know are kept in `extra` and written back after the known ones.
    static base::json::Result<Session> from_json(const base::json::Value& value);
    base::json::Value to_json() const;

    friend bool operator==(const Session&, const Session&) = default;
};

namespace markers {
inline SharedList<Marker> into_shared(std::vector<Marker> list) {
    return session::into_shared(std::move(list));
}
}  // namespace markers

namespace clips {
inline SharedList<Clip> into_shared(std::vector<Clip> list) {
    return session::into_shared(std::move(list));
}
}  // namespace clips

}  // namespace session
