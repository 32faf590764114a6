// The demo session as the self-test and the editor's demo job use it.

#include "sound/demo/demo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/project/reader.hpp"

namespace {

namespace fs = std::filesystem;
using base::testing_support::ScratchFolder;

TEST(DemoTone, IsTwoEqualChannelsFromTheFrameIndex) {
    const auto tone = demo::test_tone(440.0f, 0.5f, 1.0f);
    ASSERT_EQ(tone.channel_count(), 2u);
    EXPECT_EQ(tone.sample_rate(), 48000u);
    EXPECT_EQ(tone.frames(), 48000u);
    EXPECT_EQ(tone.channels()[0], tone.channels()[1]);
    EXPECT_EQ(tone.channel(0)[0], 0.0f);
    EXPECT_FLOAT_EQ(tone.channel(0)[30],
                    0.5f * std::sin(30.0f * 440.0f * 2.0f * 3.14159265f / 48000.0f));
    EXPECT_EQ(demo::test_tone(440.0f, 0.25f, 0.5f).frames(), 24000u);
    EXPECT_EQ(demo::test_tone(440.0f, 0.5f, -1.0f).frames(), 0u);
}

TEST(DemoSession, WritesSixSoundsAndAProjectThatReopens) {
    const ScratchFolder folder;
    const auto path = demo::make_demo_document(folder.path() / "demo");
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
    EXPECT_EQ((*session.markers)[2]->start, 360000u);
    EXPECT_EQ(session.next_id, 17u);
    // The host's track: "Welcome" from 1 s and "Host" from 9 s.
    const auto& host = *(*session.tracks)[0];
    ASSERT_EQ(host.clips->size(), 2u);
    EXPECT_EQ((*host.clips)[0]->name, "Welcome");
    EXPECT_EQ((*host.clips)[0]->start, 48000u);
    EXPECT_EQ((*host.clips)[1]->start, 432000u);
    EXPECT_FALSE(host.inserts.empty());
}

TEST(DemoSession, MusicBedStartsOnTheFirstChord) {
    const ScratchFolder folder;
    ASSERT_TRUE(demo::build_session(folder.path()).has_value());
    // Read back by the decoder: the bed's first frame at 24-bit precision.
    const auto music =
        codec::decode_file(folder.path() / "Music.wav", session::DecodeLimits::STANDARD);
    ASSERT_TRUE(music.has_value()) << music.error().fmt();
    EXPECT_EQ(music->frames(), 1152000u);
    const float sum = std::sin(0.0f) + std::sin(1.0f) + std::sin(2.0f);
    EXPECT_NEAR(music->buffer.channel(0)[0], 0.08f * 0.6f * sum, 1e-6);
    EXPECT_NEAR(music->buffer.channel(1)[0], 0.072f * 0.6f * sum, 1e-6);
}

TEST(DemoSession, AFileWhereTheFolderBelongsFailsTheBuild) {
    const ScratchFolder folder;
    std::ofstream(folder.path() / "taken") << "a file";
    const auto built = demo::build_session(folder.path() / "taken");
    ASSERT_FALSE(built.has_value());
    EXPECT_FALSE(built.error().empty());
}

}  // namespace
