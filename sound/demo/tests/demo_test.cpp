// The demo session as the self-test and the editor's demo job use it.

#include "sound/demo/demo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/document/media_loading.hpp"
#include "sound/project/reader.hpp"

namespace {

namespace fs = std::filesystem;
using base::testing_support::ScratchFolder;

// Arguments are frequency, amplitude and seconds. At 48000 Hz one second gives 48000 frames and
// half a second 24000, and the sine begins at phase zero, so frame 0 is exactly 0.
TEST(DemoTone, IsTwoEqualChannelsFromTheFrameIndex) {
    const auto tone = demo::test_tone(440.0f, 0.5f, 1.0f);
    ASSERT_EQ(tone.channel_count(), 2u);
    EXPECT_EQ(tone.sample_rate(), 48000u);
    EXPECT_EQ(tone.frames(), 48000u);
    EXPECT_EQ(tone.channels()[0], tone.channels()[1]);
    EXPECT_EQ(tone.channel(0)[0], 0.0f);
    // Frame 30 of a 440 Hz tone lies 30 * 440 / 48000 = 0.275 of a cycle in, just past the peak,
    // where the sample is about 0.494. A wrong amplitude, rate or phase would show up here, while
    // frame 0 would hide it.
    EXPECT_FLOAT_EQ(tone.channel(0)[30],
                    0.5f * std::sin(30.0f * 440.0f * 2.0f * 3.14159265f / 48000.0f));
    EXPECT_EQ(demo::test_tone(440.0f, 0.25f, 0.5f).frames(), 24000u);
    // A negative length must give an empty tone, not be turned into a huge unsigned frame count.
    EXPECT_EQ(demo::test_tone(440.0f, 0.5f, -1.0f).frames(), 0u);
}

TEST(DemoSession, WritesSixSoundsAndAProjectThatReopens) {
    const ScratchFolder folder;
    // The "demo" folder does not exist yet, so the call has to create it. The title, with its
    // comma and spaces, must come through unchanged as the file name.
    const auto path = demo::make_demo_document(folder.path() / "demo", "Morning Show, Episode 3");
    ASSERT_TRUE(path.has_value()) << path.error();
    EXPECT_EQ(path->filename(), "Morning Show, Episode 3.zsound");
    for (const char* name : {"Welcome", "Host", "Guest", "Music", "Transition", "Sound effects"}) {
        EXPECT_TRUE(fs::is_regular_file(folder.path() / "demo" / (std::string(name) + ".wav")))
            << name;
    }
    const auto opened = project::read_package(*path);
    ASSERT_TRUE(opened.has_value()) << opened.error().debug_text();
    const auto& session = std::get<session::Session>(opened->document.content);
    ASSERT_EQ(session.tracks->size(), 4u);
    ASSERT_EQ(session.markers->size(), 3u);
    EXPECT_EQ((*session.markers)[1]->name, "Interview");
    // 360000 frames at 48000 Hz put the last marker at 7.5 s.
    EXPECT_EQ((*session.markers)[2]->start, 360000u);
    // The counter must stay above the ids in use, or the next item added would clash with an old
    // one. read_session in document.cpp raises it to the largest track, clip, bus or media id plus
    // one when the stored value is lower.
    EXPECT_EQ(session.next_id, 17u);
    // The host's track: "Welcome" from 1 s and "Host" from 9 s.
    const auto& host = *(*session.tracks)[0];
    ASSERT_EQ(host.clips->size(), 2u);
    EXPECT_EQ((*host.clips)[0]->name, "Welcome");
    EXPECT_EQ((*host.clips)[0]->start, 48000u);
    EXPECT_EQ((*host.clips)[1]->start, 432000u);
    EXPECT_FALSE(host.inserts.empty());
}

// Binary mode keeps the bytes as stored on every platform. A file that cannot be opened reads as
// an empty string, so a caller comparing two files should also check that they hold something.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The session with its media write times cleared: a build at another
// moment writes its sounds at another time, which the fingerprints record.
session::Session without_write_times(session::Session session) {
    for (auto& media : session.media_mut()) {
        // Just the write time is cleared. The rest of each fingerprint still takes part in the
        // comparison of the two sessions.
        media.make_mut().fingerprint.modified_ns = 0;
    }
    return session;
}

TEST(DemoSession, BuildsTheSameBytesEveryTime) {
    const ScratchFolder folder;
    const fs::path demo = folder.path() / "demo";
    const char* sounds[] = {"Welcome.wav", "Host.wav",       "Guest.wav",
                            "Music.wav",   "Transition.wav", "Sound effects.wav"};
    std::map<std::string, std::string> first_sounds;
    std::optional<session::Session> first_session;
    // The first pass records the sounds and the session, and the second compares a fresh build
    // with them.
    for (int build = 0; build < 2; ++build) {
        // Without this the second build would find the first one's files in place, and equal bytes
        // would say nothing about building them again.
        fs::remove_all(demo);
        const auto path = demo::make_demo_document(demo, "Morning Show, Episode 3");
        ASSERT_TRUE(path) << path.error();
        auto opened = project::read_package(*path);
        ASSERT_TRUE(opened) << opened.error().debug_text();
        auto session = without_write_times(std::get<session::Session>(opened->document.content));
        if (build == 0) {
            for (const char* name : sounds) {
                first_sounds[name] = file_bytes(demo / name);
                // A plain PCM WAV header takes 44 bytes, so a larger file holds samples too. This
                // also keeps two unreadable files, both empty strings, from passing as equal.
                EXPECT_GT(first_sounds[name].size(), 44u) << name;
            }
            first_session = std::move(session);
            continue;
        }
        for (const char* name : sounds) {
            EXPECT_EQ(file_bytes(demo / name), first_sounds[name]) << name;
        }
        EXPECT_EQ(session, *first_session);
    }
}

// Sets up a session in which several clips play the same media, counts the decoder's calls while
// it loads, and then follows each clip to its buffer by way of the cache.
TEST(DemoSession, MediaOfManyClipsIsDecodedOnceAndShared) {
    const ScratchFolder folder;
    auto built = demo::build_session(folder.path());
    ASSERT_TRUE(built) << built.error();
    session::Session session = std::move(*built);
    // Every clip of the host's track once more on the sound-effects track.
    const auto host_clips = *(*session.tracks)[0]->clips;
    // The loop walks a copy of the clip list, because add_clip changes the session while the loop
    // runs.
    for (const auto& clip : host_clips) {
        // 48000 * 60 frames is one minute, so a clip at 48000 is repeated at 2928000.
        session.add_clip(3, clip->media, clip->name, clip->start + 48000 * 60, clip->length);
    }
    std::map<std::uint64_t, int> clips_per_media;
    for (const auto& track : *session.tracks) {
        for (const auto& clip : *track->clips) {
            ++clips_per_media[clip->media];
        }
    }
    // The test needs at least one media used by several clips. Without that, one decode per clip
    // and one per media would give the same count.
    ASSERT_TRUE(std::ranges::any_of(clips_per_media, [](const auto& e) { return e.second > 1; }));

    int decodes = 0;
    const session::MediaDecoder real = codec::media_decoder();
    // The wrapper counts and then hands over to the real decoder, so the buffers checked below
    // hold real audio. It refers to `decodes` and `real` by reference, and both outlive it in this
    // test.
    const session::MediaDecoder counting = [&](const fs::path& path,
                                               const session::DecodeLimits& limits) {
        ++decodes;
        return real(path, limits);
    };
    session::MediaCache cache;
    const auto report = session::load_media(cache, *session.media, folder.path(),
                                            session::DecodeLimits::STANDARD, counting);
    EXPECT_TRUE(report.missing.empty() && report.changed.empty() && report.failed.empty());
    // The count follows the media list, not the clips, although some media is used more than once.
    EXPECT_EQ(decodes, static_cast<int>(session.media->size()));
    // Each clip finds the one buffer of its media, so clips of one media
    // share a serial and clips of different media never do.
    std::map<std::uint64_t, std::set<std::uint64_t>> serials;
    for (const auto& track : *session.tracks) {
        for (const auto& clip : *track->clips) {
            const auto* buffer = cache.find(clip->media);
            ASSERT_NE(buffer, nullptr);
            serials[clip->media].insert((*buffer)->serial());
        }
    }
    std::set<std::uint64_t> all;
    for (const auto& [media, found] : serials) {
        EXPECT_EQ(found.size(), 1u) << media;
        all.insert(*found.begin());
    }
    // Fewer serials than media would mean that two different media were given the same buffer.
    EXPECT_EQ(all.size(), serials.size());
    (void)session::load_media(cache, *session.media, folder.path(), session::DecodeLimits::STANDARD,
                              counting);
    // The second load runs on the cache the first one filled, so the count must not have moved.
    EXPECT_EQ(decodes, static_cast<int>(session.media->size()));
}

TEST(DemoSession, MusicBedStartsOnTheFirstChord) {
    const ScratchFolder folder;
    ASSERT_TRUE(demo::build_session(folder.path()).has_value());
    // Read back by the decoder: the bed's first frame at 24-bit precision.
    const auto music =
        codec::decode_file(folder.path() / "Music.wav", session::DecodeLimits::STANDARD);
    ASSERT_TRUE(music.has_value()) << music.error().fmt();
    // 1152000 frames at 48000 Hz are 24 s.
    EXPECT_EQ(music->frames(), 1152000u);
    // The three voices of the chord start at phases of 0, 1 and 2 radians, which add up to about 0
    // + 0.841 + 0.909 = 1.751.
    const float sum = std::sin(0.0f) + std::sin(1.0f) + std::sin(2.0f);
    // The left channel starts at about 0.0840 and the right, at nine tenths of its level, at about
    // 0.0756. One step of 24-bit audio is about 1.2e-7, so the tolerance leaves room for the
    // rounding to 24 bits but not for a wrong phase.
    EXPECT_NEAR(music->buffer.channel(0)[0], 0.08f * 0.6f * sum, 1e-6);
    EXPECT_NEAR(music->buffer.channel(1)[0], 0.072f * 0.6f * sum, 1e-6);
}

TEST(DemoSession, AFileWhereTheFolderBelongsFailsTheBuild) {
    const ScratchFolder folder;
    // The stream is a temporary, destroyed at the end of the statement, so the file is written and
    // closed before the build meets it.
    std::ofstream(folder.path() / "taken") << "a file";
    const auto built = demo::build_session(folder.path() / "taken");
    ASSERT_FALSE(built.has_value());
    EXPECT_FALSE(built.error().empty());
}

}  // namespace
