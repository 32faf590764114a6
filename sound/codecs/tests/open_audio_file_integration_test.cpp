// Files made by other programs, opened as documents.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

// Runs the command through the shell and wants exit status 0. A failed ASSERT_EQ returns from this
// function only, so the calling test goes on with the failure recorded.
void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(OpenAudioFileWithTools, SixChannelsOpenAsTheirFirstTwo) {
    const testing::TestFolder folder("open-six");
    const auto path = folder / "six.wav";
    run("sox -n -r 48000 -c 6 -b 16 " + path.string() + " synth 0.1 sine 440 2>/dev/null");
    const auto opened = open_audio_file(path, "Chapter {n}");
    ASSERT_TRUE(opened) << opened.error().fmt();
    EXPECT_EQ(opened->audio.channel_count(), 2u);
    // The same flag must stay false for the stereo files of the last test, so it marks the loss of
    // channels here.
    EXPECT_TRUE(opened->reduced);
}

TEST(OpenAudioFileWithTools, AnMp3NamedWavOpensThroughTheDecoderAlone) {
    const testing::TestFolder folder("open-mp3-wav");
    const auto wav = folder / "tone.wav";
    const auto disguised = folder / "disguised.wav";
    run("sox -n -r 44100 -c 2 -b 16 " + wav.string() + " synth 0.5 sine 440 2>/dev/null");
    run("lame --silent -b 128 " + wav.string() + " " + (folder / "tone.mp3").string());
    // The bytes stay MP3 while the name says WAV, so the extension alone must not decide how the
    // file is read.
    std::filesystem::rename(folder / "tone.mp3", disguised);
    const auto opened = open_audio_file(disguised, "Chapter {n}");
    ASSERT_TRUE(opened) << opened.error().fmt();
    // Half a second at 44100 Hz is 22050 frames; the lower bound leaves room for the coder
    // changing the length.
    EXPECT_GT(opened->audio.frames(), 20000u);
    // An MP3 holds no RIFF chunks, so the WAV side has nothing to add and must not make the
    // opening fail.
    EXPECT_TRUE(opened->markers.empty());
    EXPECT_TRUE(opened->kept_chunks.empty());
}

TEST(OpenAudioFileWithTools, UnnamedChaptersAreNumbered) {
    const testing::TestFolder folder("open-chapters");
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
        // {n} counts from 1 in file order, so index 0 becomes "Chapter 1".
        EXPECT_EQ(opened->markers[i].name, "Chapter " + std::to_string(i + 1));
        // Starts are in frames: chapters one second apart at 48000 Hz begin at 0, 48000 and 96000.
        EXPECT_EQ(opened->markers[i].start, 48000u * i);
    }
}

// Files of each decodable kind, made by other programs, as documents: rate,
// channels, length, tags and the format a save writes them back in.
TEST(OpenAudioFileWithTools, EachKindOpensWithItsFactsAndItsSaveBackFormat) {
    const testing::TestFolder folder("open-kinds");
    const auto source = folder / "source.wav";
    run("sox -n -r 44100 -c 2 -b 16 " + source.string() + " synth 0.5 sine 440 2>/dev/null");
    const std::string in = source.string();
    const std::string tags_ffmpeg = " -metadata title=Song -metadata artist=Band ";
    const struct {
        // The extension matters beyond the name: ffmpeg picks the container to write from it.
        std::string name;
        std::string make;  // {out} is the file's path
        std::uint32_t rate;
        // Half a second in the opened file's own rate: 22050 frames at 44100 Hz, but 24000 for
        // Opus, which opens at 48000 Hz.
        std::uint64_t frames;
        std::uint64_t frames_slack;  // lossy coders round the length
        // Empty where no format is offered for saving back, as for the Vorbis file. The value need
        // not follow the source's bit rate: the MP3 is made with -b 128 and expected as mp3(192).
        std::optional<ExportFormat> save_format;
    } cases[] = {
        {"pcm16.wav", "ffmpeg -v error -i " + in + tags_ffmpeg + "{out}", 44100, 22050, 0,
         ExportFormat::wav(PcmFormat::I16)},
        {"float.wav", "ffmpeg -v error -i " + in + tags_ffmpeg + "-c:a pcm_f32le {out}", 44100,
         22050, 0, ExportFormat::wav(PcmFormat::F32)},
        {"pcm16.aiff", "ffmpeg -v error -i " + in + tags_ffmpeg + "-write_id3v2 1 {out}", 44100,
         22050, 0, ExportFormat::aiff(PcmFormat::I16)},
        {"pcm24.flac", "ffmpeg -v error -i " + in + tags_ffmpeg + "-sample_fmt s32 {out}", 44100,
         22050, 0, ExportFormat::flac(24)},
        {"song.mp3", "lame --silent -b 128 --tt Song --ta Band " + in + " {out}", 44100, 22050,
         1152, ExportFormat::mp3(192)},
        {"song.opus", "opusenc --quiet --title Song --artist Band " + in + " {out}", 48000, 24000,
         0, ExportFormat::opus(128)},
        {"song.m4a", "ffmpeg -v error -i " + in + tags_ffmpeg + "-c:a aac {out}", 44100, 22050,
         1024, ExportFormat::aac(256)},
        // FFmpeg's Vorbis decoder leaves out the first short block.
        {"song.ogg", "ffmpeg -v error -i " + in + tags_ffmpeg + "-c:a libvorbis {out}", 44100,
         22050, 128, std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the case in failure messages. An ASSERT failing in this loop ends the whole test,
        // so the kinds after it are not tried.
        SCOPED_TRACE(c.name);
        const auto path = folder / c.name;
        std::string make = c.make;
        // Only the first {out} is replaced, and 5 is its length, so a command in the table must
        // hold the mark exactly once.
        make.replace(make.find("{out}"), 5, path.string());
        run(make);
        const auto opened = open_audio_file(path, "Chapter {n}");
        ASSERT_TRUE(opened) << opened.error().fmt();
        EXPECT_EQ(opened->audio.sample_rate(), c.rate);
        EXPECT_EQ(opened->audio.channel_count(), 2u);
        // Together the two checks allow the slack on both sides, adding instead of subtracting
        // because the counts are unsigned and would wrap. For the MP3 the range is 20898 to 23202
        // frames.
        EXPECT_LE(opened->audio.frames(), c.frames + c.frames_slack);
        EXPECT_GE(opened->audio.frames() + c.frames_slack, c.frames);
        EXPECT_EQ(opened->tags.title, "Song");
        EXPECT_EQ(opened->tags.artist, "Band");
        EXPECT_EQ(opened->save_format, c.save_format);
        EXPECT_FALSE(opened->reduced);
    }
}

}  // namespace
}  // namespace codec
