// Files made by other programs, opened as documents.

#include <gtest/gtest.h>

#include <cstdlib>

#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(OpenAudioFileWithTools, SixChannelsOpenAsTheirFirstTwo) {
    const auto folder = testing::fresh_test_folder("open-six");
    const auto path = folder / "six.wav";
    run("sox -n -r 48000 -c 6 -b 16 " + path.string() + " synth 0.1 sine 440 2>/dev/null");
    const auto opened = open_audio_file(path, "Chapter {n}");
    ASSERT_TRUE(opened) << opened.error().fmt();
    EXPECT_EQ(opened->audio.channel_count(), 2u);
    EXPECT_TRUE(opened->reduced);
}

TEST(OpenAudioFileWithTools, AnMp3NamedWavOpensThroughTheDecoderAlone) {
    const auto folder = testing::fresh_test_folder("open-mp3-wav");
    const auto wav = folder / "tone.wav";
    const auto disguised = folder / "disguised.wav";
    run("sox -n -r 44100 -c 2 -b 16 " + wav.string() + " synth 0.5 sine 440 2>/dev/null");
    run("lame --silent -b 128 " + wav.string() + " " + (folder / "tone.mp3").string());
    std::filesystem::rename(folder / "tone.mp3", disguised);
    const auto opened = open_audio_file(disguised, "Chapter {n}");
    ASSERT_TRUE(opened) << opened.error().fmt();
    EXPECT_GT(opened->audio.frames(), 20000u);
    EXPECT_TRUE(opened->markers.empty());
    EXPECT_TRUE(opened->kept_chunks.empty());
}

TEST(OpenAudioFileWithTools, UnnamedChaptersAreNumbered) {
    const auto folder = testing::fresh_test_folder("open-chapters");
    const auto wav = folder / "tone.wav";
    const auto ogg = folder / "chapters.ogg";
    run("sox -n -r 48000 -c 1 -b 16 " + wav.string() + " synth 3 sine 440 2>/dev/null");
    // Vorbis comment chapters without names.
    run("oggenc -Q -c CHAPTER001=00:00:00.000 -c CHAPTER002=00:00:01.000 "
        "-c CHAPTER003=00:00:02.000 " +
        wav.string() + " -o " + ogg.string());
    const auto opened = open_audio_file(ogg, "Chapter {n}");
    ASSERT_TRUE(opened) << opened.error().fmt();
    ASSERT_EQ(opened->markers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(opened->markers[i].name, "Chapter " + std::to_string(i + 1));
        EXPECT_EQ(opened->markers[i].start, 48000u * i);
    }
}

}  // namespace
}  // namespace codec
