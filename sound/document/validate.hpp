#pragma once
// The limits every session and every decoded file must respect, and the
// checks that hold sessions to them. Each check only reads what it is given
// and stops at the first failure.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/document/session.hpp"

namespace session {

struct Limits {
    std::uint64_t max_tracks;
    std::uint64_t max_buses;
    std::uint64_t max_clips;  // summed over all tracks
    std::uint64_t max_media;
    std::uint64_t max_rack_effects;       // inserts of one track, bus or the master
    std::uint64_t max_sends;              // of one track or bus
    std::uint64_t max_automation_points;  // summed over the whole session
    std::uint64_t max_markers;
    std::uint64_t max_name_chars;  // of a track or clip name, in code points

    // The one set of values every caller passes.
    static const Limits STANDARD;
};

inline constexpr Limits Limits::STANDARD{
    .max_tracks = 512,
    .max_buses = 64,
    .max_clips = 200000,
    .max_media = 20000,
    .max_rack_effects = 32,
    .max_sends = 16,
    .max_automation_points = 1000000,
    .max_markers = 20000,
    .max_name_chars = 1000,
};

// The ids of a session's media entries or buses, for look-ups while a
// session is checked; repeated ids collapse into one. An open-addressing hash
// set: a clip's media look-up is one probe or two, not a search.
class IdSet {
public:
    explicit IdSet(std::span<const std::uint64_t> ids);
    bool contains(std::uint64_t id) const;
    std::size_t size() const { return size_; }

private:
    // Marks a free slot; the id of the same value is held aside.
    static constexpr std::uint64_t FREE_SLOT = ~std::uint64_t{0};

    std::size_t slot_of(std::uint64_t id) const;

    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
    bool holds_free_value_ = false;
};

// Holds a rack to the limits: the counts of its inserts and sends, the buses
// its sends name, send levels and their lanes, effect settings and the
// values of the inserts' lanes. Adds the rack's automation points to
// `automation_points`.
std::expected<void, audio::AudioError> check_rack(const Limits& limits, const IdSet& buses,
                                                  std::span<const Insert> inserts,
                                                  std::span<const Send> sends,
                                                  std::uint64_t& automation_points);

// Volume, pan and the values of their lanes.
std::expected<void, audio::AudioError> check_strip(const Strip& strip);

// The bounds that decoding obeys.
struct DecodeLimits {
    std::uint64_t max_channels;
    std::uint64_t max_samples;  // frames times channels held in memory
    std::uint64_t max_packets;  // read from one file
    // Bounds for the readers of file metadata; decoding itself reads none of
    // these four.
    std::uint64_t max_tag_bytes;
    std::uint64_t max_chapters;
    std::uint64_t max_metadata_bytes;
    std::uint32_t min_sample_rate;
    std::uint32_t max_sample_rate;
    std::uint32_t max_damaged_run;    // damaged packets in a row
    std::uint32_t max_damaged_total;  // damaged packets in one file
    std::uint32_t max_cue_points;

    // The one set of values every caller passes.
    static const DecodeLimits STANDARD;

    std::expected<void, audio::AudioError> check_format(std::uint32_t sample_rate,
                                                        std::uint64_t channels) const;
};

inline constexpr DecodeLimits DecodeLimits::STANDARD{
    .max_channels = 32,
    .max_samples = 1500000000,
    .max_packets = 200000000,
    .max_tag_bytes = 16777216,
    .max_chapters = 20000,
    .max_metadata_bytes = 536870912,
    .min_sample_rate = 1000,
    .max_sample_rate = 768000,
    .max_damaged_run = 64,
    .max_damaged_total = 4096,
    .max_cue_points = 100000,
};

}  // namespace session
