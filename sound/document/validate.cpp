/*
 * Checks a session against limits and value ranges and returns the first error found, changing
 * nothing in the session. `Session::validate` tests the rate and list sizes first, then builds
 * sets of media and bus ids, against which the tracks, buses and master look up their references.
 * Clips and automation points are summed in one `Totals` passed from check to check, because their
 * limits hold for the whole session. The search for bus loops comes last, once the buses are known
 * to point at existing ones.
 */
#include "sound/document/validate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "base/expected.hpp"
#include "base/utf8.hpp"
#include "sound/document/bus_order.hpp"

namespace session {

namespace {

using audio::AudioError;
using Check = std::expected<void, AudioError>;

// Inclusive at both ends; a NaN lies outside.
template <class T>
bool within(T value, T low, T high) {
    return value >= low && value <= high;
}

bool level_ok(float db) {
    return within(db, -144.0f, 24.0f);
}
bool pan_ok(float pan) {
    return within(pan, -1.0f, 1.0f);
}

template <class Test>
bool all_points(const Automation& lane, Test&& test) {
    // An empty lane passes, as there is no point to fail.
    return std::ranges::all_of(lane.points,
                               [&test](const AutoPoint& point) { return test(point.value); });
}

// Name lengths in code points; a name no longer in bytes passes uncounted.
bool name_too_long(std::string_view name, std::uint64_t max_chars) {
    // A code point takes at least one byte, so a name within the limit in bytes needs no counting.
    // With a limit of 1000, 600 two-byte letters are 1200 bytes, get counted, and pass as 600.
    return name.size() > max_chars && base::utf8::count_chars(name) > max_chars;
}

AudioError too_many(std::string_view what) {
    return AudioError::limit(fmt::format("too many {}", what));
}

// The ids of a list of shared records (media or buses).
template <class List>
IdSet ids_of(const List& list) {
    std::vector<std::uint64_t> ids;
    ids.reserve(list.size());
    for (const auto& entry : list) {
        ids.push_back(entry->id);
    }
    // Repeated ids collapse into one, so a set smaller than its list means that two entries share
    // an id.
    return IdSet(ids);
}

std::uint64_t lane_points(const Strip& strip) {
    return strip.volume_automation.points.size() + strip.pan_automation.points.size();
}

Check check_counts(const Session& session, const Limits& limits) {
    // Sizes are tested before anything walks these lists, which bounds the work of the later
    // checks.
    if (session.tracks->size() > limits.max_tracks) {
        return std::unexpected(too_many("tracks"));
    }
    if (session.buses->size() > limits.max_buses) {
        return std::unexpected(too_many("buses"));
    }
    if (session.media->size() > limits.max_media) {
        return std::unexpected(too_many("media files"));
    }
    if (session.markers->size() > limits.max_markers) {
        return std::unexpected(too_many("markers"));
    }
    return {};
}

Check check_clip(const Clip& clip, const IdSet& media, const Limits& limits) {
    if (!media.contains(clip.media)) {
        return std::unexpected(AudioError::damaged("a clip uses a missing media entry"));
    }
    // `within` is false for NaN, so the negated form refuses it; testing for `value < low || value
    // > high` would let it through.
    if (!within(clip.stretch, 0.1, 10.0) || !within(clip.pitch_semitones, -36.0f, 36.0f)) {
        return std::unexpected(AudioError::damaged("clip stretch or pitch out of range"));
    }
    if (!level_ok(clip.gain_db)) {
        return std::unexpected(AudioError::damaged("clip gain out of range"));
    }
    // Subtracts instead of adding, since `start + length` could wrap and look small. With start at
    // the maximum, length 0 gives 0 > 0 and passes, while length 1 gives 1 > 0 and fails.
    const bool end_overflows = clip.length > std::numeric_limits<std::uint64_t>::max() - clip.start;
    if (end_overflows || name_too_long(clip.name, limits.max_name_chars)) {
        return std::unexpected(AudioError::damaged("clip out of range"));
    }
    return {};
}

// The running totals of a session check.
struct Totals {
    std::uint64_t automation_points = 0;
    std::uint64_t clips = 0;
};

Check check_track(const Track& track, const IdSet& media, const IdSet& buses, const Limits& limits,
                  Totals& totals) {
    if (track.channels != 1 && track.channels != 2) {
        return std::unexpected(AudioError::damaged("tracks are mono or stereo"));
    }
    if (name_too_long(track.name, limits.max_name_chars)) {
        return std::unexpected(AudioError::limit("track name too long"));
    }
    if (track.output.bus && !buses.contains(*track.output.bus)) {
        return std::unexpected(AudioError::damaged("a track goes to a missing bus"));
    }
    // Also adds the points of the send and insert lanes to the running total; the strip's lanes
    // are added separately below.
    if (auto rack = check_rack(limits, buses, track.inserts, track.sends, totals.automation_points);
        !rack) {
        return rack;
    }
    if (auto strip = check_strip(track.strip); !strip) {
        return strip;
    }
    if (track.ducking && !within(track.ducking->amount_db, 0.0f, 60.0f)) {
        return std::unexpected(AudioError::damaged("ducking out of range"));
    }
    totals.automation_points += lane_points(track.strip);
    totals.clips += track.clips->size();
    // Tested before the loop, so clips beyond the limit are refused without being visited.
    if (totals.clips > limits.max_clips) {
        return std::unexpected(too_many("clips"));
    }
    for (const auto& clip : *track.clips) {
        if (auto checked = check_clip(*clip, media, limits); !checked) {
            return checked;
        }
    }
    return {};
}

Check check_bus(const Bus& bus, const IdSet& buses, const Limits& limits, Totals& totals) {
    if (auto rack = check_rack(limits, buses, bus.inserts, bus.sends, totals.automation_points);
        !rack) {
        return rack;
    }
    if (auto strip = check_strip(bus.strip); !strip) {
        return strip;
    }
    totals.automation_points += lane_points(bus.strip);
    if (bus.output.bus && !buses.contains(*bus.output.bus)) {
        return std::unexpected(AudioError::damaged("a bus goes to a missing bus"));
    }
    return {};
}

Check check_master(const Session& session, const IdSet& buses, const Limits& limits,
                   Totals& totals) {
    // The master has no sends, so an empty list stands in for them.
    if (auto rack = check_rack(limits, buses, session.master_inserts, {}, totals.automation_points);
        !rack) {
        return rack;
    }
    if (auto strip = check_strip(session.master); !strip) {
        return strip;
    }
    if (const auto& target = session.loudness_target;
        target &&
        (!within(target->lufs, -60.0, 0.0) || !within(target->true_peak_db, -12.0, 0.0))) {
        return std::unexpected(AudioError::damaged("loudness target out of range"));
    }
    // The master is the last to add points, so the sum is complete only here. It must therefore
    // run after the tracks and buses.
    if (totals.automation_points + lane_points(session.master) > limits.max_automation_points) {
        return std::unexpected(too_many("automation points"));
    }
    return {};
}

}  // namespace

// Stores each distinct id once in a table whose size is a power of two, as `slot_of` needs for its
// mask. Five ids ask for 10 slots and get 16; an empty list still gets 8, so a lookup has a free
// slot to stop at.
IdSet::IdSet(std::span<const std::uint64_t> ids) {
    // At most half full, so probes stay short.
    slots_.assign(std::bit_ceil(std::max<std::size_t>(2 * ids.size(), 8)), FREE_SLOT);
    for (const std::uint64_t id : ids) {
        // An id equal to the free marker cannot be kept in a slot, where it would read as empty,
        // so a flag stands for it and counts once.
        if (id == FREE_SLOT) {
            size_ += holds_free_value_ ? 0 : 1;
            holds_free_value_ = true;
            continue;
        }
        std::uint64_t& slot = slots_[slot_of(id)];
        if (slot == FREE_SLOT) {
            slot = id;
            ++size_;
        }
    }
}

// The slot that holds `id`, or the free slot where it would go.
std::size_t IdSet::slot_of(std::uint64_t id) const {
    const std::size_t mask = slots_.size() - 1;
    // Fibonacci hashing spreads consecutive ids over the whole table.
    std::size_t slot = static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    // Steps past slots taken by other ids and wraps at the end. This ends because the table has
    // free slots. With 8 slots, ids 100 and 101 start at 5 and 7.
    while (slots_[slot] != id && slots_[slot] != FREE_SLOT) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

bool IdSet::contains(std::uint64_t id) const {
    // Must come before the lookup: a free slot would compare equal to this id and report it as
    // present.
    if (id == FREE_SLOT) {
        return holds_free_value_;
    }
    return slots_[slot_of(id)] == id;
}

Check DecodeLimits::check_format(std::uint32_t sample_rate, std::uint64_t channels) const {
    if (channels == 0) {
        return std::unexpected(AudioError::damaged("no channels"));
    }
    if (channels > max_channels) {
        return std::unexpected(AudioError::limit(fmt::format("{} channels", channels)));
    }
    if (sample_rate < min_sample_rate || sample_rate > max_sample_rate) {
        return std::unexpected(AudioError::limit(fmt::format("sample rate {} Hz", sample_rate)));
    }
    return {};
}

Check check_rack(const Limits& limits, const IdSet& buses, std::span<const Insert> inserts,
                 std::span<const Send> sends, std::uint64_t& automation_points) {
    // Sizes come first, so an oversized rack is refused before its lanes are walked.
    if (inserts.size() > limits.max_rack_effects) {
        return std::unexpected(too_many("effects in one rack"));
    }
    if (sends.size() > limits.max_sends) {
        return std::unexpected(too_many("sends"));
    }
    for (const Send& send : sends) {
        if (!buses.contains(send.bus)) {
            return std::unexpected(AudioError::damaged("a send goes to a missing bus"));
        }
        if (!level_ok(send.level_db) || !all_points(send.automation, level_ok)) {
            return std::unexpected(AudioError::damaged("send level out of range"));
        }
        automation_points += send.automation.points.size();
    }
    // The lanes are held to finite numbers and not to the range of the setting they drive, so 1e30
    // passes here.
    const auto finite = [](float value) { return std::isfinite(value); };
    for (const Insert& insert : inserts) {
        const bool lanes_finite = std::ranges::all_of(
            insert.automation,
            [&finite](const auto& lane) { return all_points(lane.second, finite); });
        if (!insert.effect.settings_in_range() || !lanes_finite) {
            return std::unexpected(AudioError::damaged("effect setting out of range"));
        }
        for (const auto& [index, lane] : insert.automation) {
            automation_points += lane.points.size();
        }
    }
    return {};
}

Check check_strip(const Strip& strip) {
    if (!level_ok(strip.volume_db) || !pan_ok(strip.pan) ||
        !all_points(strip.volume_automation, level_ok) ||
        !all_points(strip.pan_automation, pan_ok)) {
        return std::unexpected(AudioError::damaged("volume or pan out of range"));
    }
    return {};
}

Check Session::validate(const Limits& limits) const {
    // One channel is always acceptable, so this tests the rate alone.
    if (auto rate = DecodeLimits::STANDARD.check_format(sample_rate, 1); !rate) {
        return rate;
    }
    if (auto counts = check_counts(*this, limits); !counts) {
        return counts;
    }
    // Media may repeat an id, so unlike for buses the set's size is not compared with the list's.
    const IdSet media_set = ids_of(*media);
    const IdSet bus_set = ids_of(*buses);
    if (bus_set.size() < buses->size()) {
        return std::unexpected(AudioError::damaged("two buses share an id"));
    }
    Totals totals;
    std::set<std::uint64_t> track_ids;
    for (const auto& track : *tracks) {
        // Ids are compared as tracks are reached, so a fault inside an earlier track is reported
        // before a duplicate further on.
        if (!track_ids.insert(track->id).second) {
            return std::unexpected(AudioError::damaged("two tracks share an id"));
        }
        VANTRO_TRY(check_track(*track, media_set, bus_set, limits, totals));
    }
    for (const auto& bus : *buses) {
        VANTRO_TRY(check_bus(*bus, bus_set, limits, totals));
    }
    VANTRO_TRY(check_master(*this, bus_set, limits, totals));
    // Runs after `check_bus` has confirmed that outputs and sends name existing buses; a missing
    // bus is thus reported as missing and not as a problem of order.
    VANTRO_TRY(bus_order(*buses));
    return {};
}

}  // namespace session
