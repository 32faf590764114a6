/*
 * Checks session validation, the id set behind it and the format check for decoders. Each row of
 * the main table takes a fresh valid base session, applies its change and compares the full error
 * text, or the lack of one. Rows sit in pairs on both sides of a limit, such as 512 and 513
 * tracks, so a bound that moves by one fails a row. Some rows break two rules at once to fix which
 * check comes first. The helpers below keep changes short and leave the rest of the session valid,
 * so that the expected error is the one reached.
 */
#include "sound/document/validate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace session;

// Both values fail ordinary range checks, but the insert lanes have no range and need an explicit
// test for finite numbers, so rows use both there.
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// One track (id 1) with a clip of media 1, a send to bus 100 and a gain
// insert; bus 101 goes into bus 100.
Session base_session() {
    // Everything the rows rely on is set up here: media 1 for the clip, bus 100 as a target for
    // sends, and bus 101 feeding 100, so that a single send from 100 back to 101 closes a loop.
    Session session(48000);
    MediaRef media;
    media.id = 1;
    session.intern_media(media);
    Bus first;
    first.id = 100;
    Bus second;
    second.id = 101;
    second.output = Output::to_bus(100);
    session.buses = into_shared<Bus>({first, second});
    // Set just before `add_track`, so that the track gets id 1. The row with two tracks sharing an
    // id writes 1 into the second track and depends on this.
    session.next_id = 1;
    session.add_track("Voice", TrackKind::Dialogue);
    session.add_clip(0, 1, "clip", 0, 1000);
    Track& track = Track::make_mut(session.tracks_mut()[0]);
    track.sends.push_back(Send{100, -6.0f, false, {}});
    track.inserts.push_back(Insert{Effect{Gain{3.0f}}, true, {}});
    return session;
}

Track& track0(Session& s) {
    // Goes through the mutable list and then the mutable track, so the change lands in this
    // session's own record. The session must have at least one track.
    return Track::make_mut(s.tracks_mut()[0]);
}
Clip& clip0(Session& s) {
    // Needs a first track with at least one clip; the row that swaps in an empty session must not
    // use it.
    return Clip::make_mut(track0(s).clips_mut()[0]);
}
Bus& bus(Session& s, std::size_t i) {
    // Takes a position in the list, not a bus id: in the base session 0 is bus 100 and 1 is bus
    // 101.
    return s.buses.make_mut()[i].make_mut();
}

void add_tracks(Session& s, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        Track track;
        // Ids start at 1000, clear of the base track's id 1. They restart on each call, so calling
        // this twice on one session gives duplicate ids.
        track.id = 1000 + i;
        s.tracks_mut().emplace_back(std::move(track));
    }
}

void set_tracks(Session& s, std::size_t total) {
    // `total` counts the tracks already there and must not be below that count, because the
    // unsigned subtraction would wrap. For 513 with one base track, 512 are added.
    add_tracks(s, total - s.tracks->size());
}

void set_buses(Session& s, std::size_t total) {
    // Starts at the present size, so a total at or below it adds nothing. Growing the base session
    // to 4 buses adds ids 1002 and 1003.
    for (std::size_t i = s.buses->size(); i < total; ++i) {
        Bus extra;
        extra.id = 1000 + i;
        s.buses.make_mut().emplace_back(std::move(extra));
    }
}

void set_media(Session& s, std::size_t total) {
    // Keeps media 1, which the base clip needs, and adds entries with ids from 1001 on when
    // starting from the base session.
    for (std::size_t i = s.media->size(); i < total; ++i) {
        MediaRef media;
        media.id = 1000 + i;
        s.media_mut().emplace_back(std::move(media));
    }
}

void set_markers(Session& s, std::size_t total) {
    // Replaces the marker list with default markers, which are all alike; validation looks at
    // their number alone.
    s.markers = markers::into_shared(std::vector<Marker>(total));
}

void set_clips(Track& track, std::size_t count, std::uint64_t media) {
    Clip clip;
    clip.media = media;
    // Repeats one handle `count` times, so 100000 clips cost one clip record and a list of
    // handles. Validation still counts and checks each entry in the list.
    std::vector<Shared<Clip>> clips(count, Shared<Clip>(clip));
    track.clips = SharedList<Clip>(std::move(clips));
}

std::vector<Insert> gains(std::size_t count) {
    // Default inserts must pass the settings check themselves, so that a rack of 32 passes and one
    // of 33 fails for its size alone.
    return std::vector<Insert>(count, Insert{});
}
std::vector<Send> sends_to_100(std::size_t count) {
    // Bus 100 exists in the base session and 0 dB is within range, so the number of sends is the
    // only thing that can fail on a track. Used on bus 100 itself, these sends would form a loop.
    return std::vector<Send>(count, Send{100, 0.0f, false, {}});
}
Automation lane(std::size_t points, float value = 0.0f) {
    Automation automation;
    for (std::size_t i = 0; i < points; ++i) {
        // The first field counts up from 0, while each point carries the same value, so a bad
        // `value` makes the whole lane bad.
        automation.points.push_back(AutoPoint{i, value, Curve::Linear});
    }
    return automation;
}

std::string chars(const char* one, std::size_t count) {
    // `one` holds the UTF-8 bytes of a single code point, so `count` is the length in code points
    // and not in bytes: 1000 two-byte letters give 2000 bytes and must still pass.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += one;
    }
    return text;
}

// Strip lanes of a track, a bus and the master, a send lane and an insert
// lane: 999995 points on the track's volume lane and one on each other.
void million_points(Session& s) {
    // The total is 999995 + 5 = 1000000, exactly the limit. Spreading the last five over the other
    // kinds of lane means that a lane left out of the sum would let the row with one more point
    // pass.
    Track& track = track0(s);
    track.strip.volume_automation = lane(999995);
    track.strip.pan_automation = lane(1);
    track.sends[0].automation = lane(1);
    track.inserts[0].automation[0] = lane(1);
    bus(s, 0).strip.volume_automation = lane(1);
    s.master.pan_automation = lane(1);
}

// The display text of a failed check; none when it passed.
std::optional<std::string> failure(const std::expected<void, audio::AudioError>& checked) {
    // Turns a result into the same form as `Case::error`, so one comparison covers both passing
    // and the exact message.
    if (checked) {
        return std::nullopt;
    }
    return checked.error().fmt();
}

// A row starts from the base session; `change` edits it in place or replaces it whole, as the
// empty session row does.
struct Case {
    const char* what;
    std::function<void(Session&)> change;
    std::optional<std::string> error;  // display text; none: it passes
};

// Left empty, which is what `failure` returns for a check that passed.
const std::optional<std::string> PASSES;

std::string damaged(const char* message) {
    // Marks content that contradicts itself or leaves its range, as opposed to `limit`, which
    // marks something too large. The prefix is part of the compared text, so a row also pins which
    // kind of error is raised.
    return std::string("damaged audio data: ") + message;
}
std::string limit(const char* message) {
    return std::string("over a limit: ") + message;
}

const std::vector<Case>& cases() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<Case> TABLE = {
        {"the base session", [](Session&) {}, PASSES},
        {"an empty session", [](Session& s) { s = Session(48000); }, PASSES},

        {"rate 999", [](Session& s) { s.sample_rate = 999; }, limit("sample rate 999 Hz")},
        {"rate 1000", [](Session& s) { s.sample_rate = 1000; }, PASSES},
        {"rate 768000", [](Session& s) { s.sample_rate = 768000; }, PASSES},
        {"rate 768001", [](Session& s) { s.sample_rate = 768001; }, limit("sample rate 768001 Hz")},
        {"rate before counts",
         [](Session& s) {
             // Both the rate and the 513 tracks are wrong; the rate is checked first, so its
             // message has to win.
             s.sample_rate = 0;
             set_tracks(s, 513);
         },
         limit("sample rate 0 Hz")},

        {"512 tracks", [](Session& s) { set_tracks(s, 512); }, PASSES},
        {"513 tracks", [](Session& s) { set_tracks(s, 513); }, limit("too many tracks")},
        {"64 buses", [](Session& s) { set_buses(s, 64); }, PASSES},
        {"65 buses", [](Session& s) { set_buses(s, 65); }, limit("too many buses")},
        {"20000 media", [](Session& s) { set_media(s, 20000); }, PASSES},
        {"20001 media", [](Session& s) { set_media(s, 20001); }, limit("too many media files")},
        {"20000 markers", [](Session& s) { set_markers(s, 20000); }, PASSES},
        {"20001 markers", [](Session& s) { set_markers(s, 20001); }, limit("too many markers")},

        {"two media entries share an id",
         [](Session& s) { s.media_mut().push_back(s.media.get()[0]); }, PASSES},
        {"two unused buses share an id",
         [](Session& s) {
             // Positions 2 and 3 are new buses that nothing sends to. The shared id is still
             // refused, because it is checked over the whole list and not where a bus is used.
             set_buses(s, 4);
             bus(s, 3).id = bus(s, 2).id;
         },
         damaged("two buses share an id")},
        {"two tracks share an id",
         [](Session& s) {
             // The added track is otherwise valid, so copying the base track's id 1 leaves the
             // duplicate as the sole fault.
             add_tracks(s, 1);
             Track::make_mut(s.tracks_mut()[1]).id = 1;
         },
         damaged("two tracks share an id")},

        {"a track of 0 channels", [](Session& s) { track0(s).channels = 0; },
         damaged("tracks are mono or stereo")},
        {"a stereo track", [](Session& s) { track0(s).channels = 2; }, PASSES},
        {"a track of 3 channels", [](Session& s) { track0(s).channels = 3; },
         damaged("tracks are mono or stereo")},
        {"a track name of 1000 letters", [](Session& s) { track0(s).name = chars("a", 1000); },
         PASSES},
        {"a track name of 1000 two-byte letters",
         [](Session& s) { track0(s).name = chars("é", 1000); }, PASSES},
        {"a track name of 1000 four-byte letters",
         [](Session& s) { track0(s).name = chars("🎙", 1000); }, PASSES},
        {"a track name of 1001 letters", [](Session& s) { track0(s).name = chars("é", 1001); },
         limit("track name too long")},
        {"a track going to a missing bus", [](Session& s) { track0(s).output = Output::to_bus(5); },
         damaged("a track goes to a missing bus")},
        {"a track going to a bus", [](Session& s) { track0(s).output = Output::to_bus(101); },
         PASSES},

        {"32 effects on a track", [](Session& s) { track0(s).inserts = gains(32); }, PASSES},
        {"33 effects on a track", [](Session& s) { track0(s).inserts = gains(33); },
         limit("too many effects in one rack")},
        {"33 effects on a bus", [](Session& s) { bus(s, 1).inserts = gains(33); },
         limit("too many effects in one rack")},
        {"32 effects on the master", [](Session& s) { s.master_inserts = gains(32); }, PASSES},
        {"33 effects on the master", [](Session& s) { s.master_inserts = gains(33); },
         limit("too many effects in one rack")},
        {"16 sends", [](Session& s) { track0(s).sends = sends_to_100(16); }, PASSES},
        {"17 sends on a track", [](Session& s) { track0(s).sends = sends_to_100(17); },
         limit("too many sends")},
        {"17 sends on a bus", [](Session& s) { bus(s, 1).sends = sends_to_100(17); },
         limit("too many sends")},
        {"a send to a missing bus", [](Session& s) { track0(s).sends[0].bus = 7; },
         damaged("a send goes to a missing bus")},
        {"a send without any buses", [](Session& s) { s.buses = into_shared<Bus>({}); },
         damaged("a send goes to a missing bus")},

        {"send level 24", [](Session& s) { track0(s).sends[0].level_db = 24.0f; }, PASSES},
        {"send level 24.01", [](Session& s) { track0(s).sends[0].level_db = 24.01f; },
         damaged("send level out of range")},
        {"send level -144", [](Session& s) { track0(s).sends[0].level_db = -144.0f; }, PASSES},
        {"send level -144.01", [](Session& s) { track0(s).sends[0].level_db = -144.01f; },
         damaged("send level out of range")},
        {"send level NaN", [](Session& s) { track0(s).sends[0].level_db = NAN_F; },
         damaged("send level out of range")},
        {"a send lane point at 24.01",
         [](Session& s) { track0(s).sends[0].automation = lane(3, 24.01f); },
         damaged("send level out of range")},

        {"a gain of 24 dB", [](Session& s) { track0(s).inserts[0].effect = Effect{Gain{24.0f}}; },
         PASSES},
        {"a gain of 24.5 dB", [](Session& s) { track0(s).inserts[0].effect = Effect{Gain{24.5f}}; },
         damaged("effect setting out of range")},
        {"a master effect out of range",
         [](Session& s) { s.master_inserts = {Insert{Effect{Gain{-97.0f}}, true, {}}}; },
         damaged("effect setting out of range")},
        {"insert lane values of 1e30",
         [](Session& s) { track0(s).inserts[0].automation[7] = lane(2, 1e30f); }, PASSES},
        {"an infinite insert lane value",
         [](Session& s) { track0(s).inserts[0].automation[0] = lane(2, INF_F); },
         damaged("effect setting out of range")},
        {"a NaN insert lane value",
         [](Session& s) { track0(s).inserts[0].automation[0] = lane(2, NAN_F); },
         damaged("effect setting out of range")},

        {"volume 24", [](Session& s) { track0(s).strip.volume_db = 24.0f; }, PASSES},
        {"volume 24.01", [](Session& s) { track0(s).strip.volume_db = 24.01f; },
         damaged("volume or pan out of range")},
        {"volume -144.01", [](Session& s) { track0(s).strip.volume_db = -144.01f; },
         damaged("volume or pan out of range")},
        {"pan -1 and 1",
         [](Session& s) {
             // Takes the lower end on a track and the upper end on the master, which shows that
             // both ends are inclusive and that both strips allow them.
             track0(s).strip.pan = -1.0f;
             s.master.pan = 1.0f;
         },
         PASSES},
        {"pan 1.01", [](Session& s) { track0(s).strip.pan = 1.01f; },
         damaged("volume or pan out of range")},
        {"pan NaN on a bus", [](Session& s) { bus(s, 0).strip.pan = NAN_F; },
         damaged("volume or pan out of range")},
        {"a volume lane point at -145",
         [](Session& s) { track0(s).strip.volume_automation = lane(1, -145.0f); },
         damaged("volume or pan out of range")},
        {"a pan lane point at -1.5 on the master",
         [](Session& s) { s.master.pan_automation = lane(1, -1.5f); },
         damaged("volume or pan out of range")},

        {"ducking 0 dB", [](Session& s) { track0(s).ducking = Ducking{0.0f}; }, PASSES},
        {"ducking 60 dB", [](Session& s) { track0(s).ducking = Ducking{60.0f}; }, PASSES},
        {"ducking -0.1 dB", [](Session& s) { track0(s).ducking = Ducking{-0.1f}; },
         damaged("ducking out of range")},
        {"ducking 60.1 dB", [](Session& s) { track0(s).ducking = Ducking{60.1f}; },
         damaged("ducking out of range")},

        {"200000 clips",
         [](Session& s) {
             // 100000 + 100000 is exactly the limit of 200000, which applies to the session as a
             // whole and not to a single track.
             add_tracks(s, 1);
             set_clips(track0(s), 100000, 1);
             set_clips(Track::make_mut(s.tracks_mut()[1]), 100000, 1);
         },
         PASSES},
        {"two tracks of 100001 clips, the second's unchecked",
         [](Session& s) {
             // The first track's 100001 clips fit, but the second brings the total to 200002. Its
             // clips name media 99, which does not exist, so getting the limit error proves that
             // the total is tested before those clips are looked at.
             add_tracks(s, 1);
             set_clips(track0(s), 100001, 1);
             set_clips(Track::make_mut(s.tracks_mut()[1]), 100001, 99);
         },
         limit("too many clips")},
        {"a clip of missing media", [](Session& s) { clip0(s).media = 2; },
         damaged("a clip uses a missing media entry")},
        {"a clip without any media", [](Session& s) { s.media = into_shared<MediaRef>({}); },
         damaged("a clip uses a missing media entry")},
        {"stretch 0.1", [](Session& s) { clip0(s).stretch = 0.1; }, PASSES},
        {"stretch 10", [](Session& s) { clip0(s).stretch = 10.0; }, PASSES},
        {"stretch 0.09", [](Session& s) { clip0(s).stretch = 0.09; },
         damaged("clip stretch or pitch out of range")},
        {"stretch 10.000001", [](Session& s) { clip0(s).stretch = 10.000001; },
         damaged("clip stretch or pitch out of range")},
        {"stretch NaN", [](Session& s) { clip0(s).stretch = std::nan(""); },
         damaged("clip stretch or pitch out of range")},
        {"pitch -36", [](Session& s) { clip0(s).pitch_semitones = -36.0f; }, PASSES},
        {"pitch 36", [](Session& s) { clip0(s).pitch_semitones = 36.0f; }, PASSES},
        {"pitch 36.5", [](Session& s) { clip0(s).pitch_semitones = 36.5f; },
         damaged("clip stretch or pitch out of range")},
        {"clip gain -144", [](Session& s) { clip0(s).gain_db = -144.0f; }, PASSES},
        {"clip gain 24", [](Session& s) { clip0(s).gain_db = 24.0f; }, PASSES},
        {"clip gain 24.01", [](Session& s) { clip0(s).gain_db = 24.01f; },
         damaged("clip gain out of range")},
        {"clip gain -inf", [](Session& s) { clip0(s).gain_db = -INF_F; },
         damaged("clip gain out of range")},
        {"a clip at the last frame of length 0",
         [](Session& s) {
             // Start plus length is still the largest 64-bit value, so nothing overflows and an
             // empty clip may sit there.
             clip0(s).start = std::numeric_limits<std::uint64_t>::max();
             clip0(s).length = 0;
         },
         PASSES},
        {"a clip at the last frame of length 1",
         [](Session& s) {
             // One frame more than above: the end would be 2^64, which wraps to 0.
             clip0(s).start = std::numeric_limits<std::uint64_t>::max();
             clip0(s).length = 1;
         },
         damaged("clip out of range")},
        {"a clip name of 1000 letters", [](Session& s) { clip0(s).name = chars("ж", 1000); },
         PASSES},
        {"a clip name of 1001 letters", [](Session& s) { clip0(s).name = chars("a", 1001); },
         damaged("clip out of range")},

        {"a bus going to a missing bus", [](Session& s) { bus(s, 1).output = Output::to_bus(3); },
         damaged("a bus goes to a missing bus")},
        {"a bus going into itself", [](Session& s) { bus(s, 0).output = Output::to_bus(100); },
         damaged("buses feed each other in a loop")},
        {"two buses feeding each other",
         [](Session& s) { bus(s, 0).sends = {Send{101, 0.0f, false, {}}}; },
         damaged("buses feed each other in a loop")},
        {"a bus name of any length", [](Session& s) { bus(s, 0).name = chars("a", 5000); }, PASSES},

        {"loudness target -60 and -12",
         [](Session& s) { s.loudness_target = LoudnessTarget{-60.0, -12.0}; }, PASSES},
        {"loudness target 0 and 0",
         [](Session& s) { s.loudness_target = LoudnessTarget{0.0, 0.0}; }, PASSES},
        {"loudness target -60.1",
         [](Session& s) { s.loudness_target = LoudnessTarget{-60.1, -1.0}; },
         damaged("loudness target out of range")},
        {"loudness target 0.1", [](Session& s) { s.loudness_target = LoudnessTarget{0.1, -1.0}; },
         damaged("loudness target out of range")},
        {"true peak -12.1", [](Session& s) { s.loudness_target = LoudnessTarget{-16.0, -12.1}; },
         damaged("loudness target out of range")},
        {"true peak 0.1", [](Session& s) { s.loudness_target = LoudnessTarget{-16.0, 0.1}; },
         damaged("loudness target out of range")},

        {"1000000 automation points in all", million_points, PASSES},
        {"1000001 automation points in all",
         [](Session& s) {
             // One point on the master's volume lane, empty until now, takes the total from
             // 1000000 to 1000001.
             million_points(s);
             s.master.volume_automation = lane(1);
         },
         limit("too many automation points")},

        {"what is not looked at",
         [](Session& s) {
             // Each of these values looks odd or unusual, yet validation reads none of them. A new
             // check on one of these fields will fail this row, which is the sign that sessions
             // accepted so far would be refused.
             s.loop_span = Span{500, 10};
             s.punch = Span{9, 1};
             s.next_id = 0;
             set_markers(s, 3);
             Track& track = track0(s);
             track.armed = true;
             track.strip.pan_law = PanLaw::Balance;
             track.strip.solo = true;
             track.inserts[0].enabled = false;
             Clip& clip = clip0(s);
             clip.fade_in = Fade{999999, FadeShape::SCurve};
             // Only start and length enter the overflow test for a clip, so the largest offset
             // passes.
             clip.offset = std::numeric_limits<std::uint64_t>::max();
             // The same id as the track; clip ids are not compared with anything.
             clip.id = 1;
         },
         PASSES},
    };
    return TABLE;
}

TEST(Validate, HoldsASessionToItsLimitsAndRanges) {
    for (const auto& c : cases()) {
        // Built anew for each row, so that no change carries over into the next.
        Session session = base_session();
        c.change(session);
        // Compares the text as well as the outcome, and adds the row's name to the message, since
        // the rows share this one line.
        EXPECT_EQ(failure(session.validate(Limits::STANDARD)), c.error) << c.what;
    }
}

TEST(IdSet, HoldsEachIdOnce) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Eight entries with five distinct values: 0, 7, the maximum, 2^32 and 2^33. The last two have
    // 32 zero low bits, so a hash of the low half alone would not tell them apart from 0.
    const std::vector<std::uint64_t> ids = {0, 7, max, 7, 1ull << 32, 2ull << 32, max, 0};
    const IdSet set(ids);
    EXPECT_EQ(set.size(), 5u);
    for (const std::uint64_t id : ids) {
        EXPECT_TRUE(set.contains(id)) << id;
    }
    // Neighbours of stored ids, and another multiple of 2^32, must not be taken for members.
    for (const std::uint64_t id : std::vector<std::uint64_t>{1, 8, max - 1, 3ull << 32}) {
        EXPECT_FALSE(set.contains(id)) << id;
    }
    // An empty set must deny both extremes too, including whichever id has the same value as the
    // marker for free slots.
    EXPECT_FALSE(IdSet({}).contains(0));
    EXPECT_FALSE(IdSet({}).contains(max));
}

struct FormatCase {
    std::uint32_t rate;
    std::uint64_t channels;
    // Empty when the format is accepted, as in `Case`.
    std::optional<std::string> error;
};

TEST(DecodeLimits, CheckFormatTestsChannelsThenRate) {
    // The rows with a rate of 1 Hz break both rules, and expect the channel error because channels
    // are tested first. The accepted rows touch the ends: 1000 and 768000 Hz, and 1 and 32
    // channels.
    const FormatCase cases[] = {
        {48000, 1, PASSES},
        {1000, 32, PASSES},
        {768000, 2, PASSES},
        {48000, 0, damaged("no channels")},
        {1, 0, damaged("no channels")},
        {48000, 33, limit("33 channels")},
        {1, 33, limit("33 channels")},
        {999, 2, limit("sample rate 999 Hz")},
        {768001, 2, limit("sample rate 768001 Hz")},
    };
    for (const auto& c : cases) {
        // Calls the check directly, as the session check passes a fixed channel count and cannot
        // reach the channel errors.
        EXPECT_EQ(failure(DecodeLimits::STANDARD.check_format(c.rate, c.channels)), c.error)
            << c.rate << " Hz, " << c.channels << " channels";
    }
}

}  // namespace
