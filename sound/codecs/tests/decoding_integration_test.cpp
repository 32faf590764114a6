// Files made by real encoders, decoded by us and by the ffmpeg tool.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "base/testing/captured_log/captured_log.hpp"
#include "base/testing/tool_output/tool_output.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/decode/file_types.hpp"
#include "sound/codecs/decode/flac_spans.hpp"
#include "sound/codecs/decode/media_input.hpp"
#include "sound/codecs/decode/ogg_pages.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/decode/packet_decoding.hpp"
#include "sound/codecs/decode/system_decoder.hpp"
#include "sound/codecs/export/flac_frame.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using base::testing_support::command_output;

// A temporary folder in which fixtures are made with the encoders' tools.
class Workshop {
public:
    // mkdtemp writes the folder's real name over the six X's, so it needs a string it may change,
    // and creates the folder in the same step. On failure the constructor throws, so that no test
    // runs its commands elsewhere.
    Workshop() {
        std::string pattern = (fs::temp_directory_path() / "vantro-decode-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        dir_ = pattern;
    }
    ~Workshop() { fs::remove_all(dir_); }
    // Each folder has one owner: a copy's destructor would remove the files while the first object
    // still uses them.
    Workshop(const Workshop&) = delete;
    Workshop& operator=(const Workshop&) = delete;

    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs a shell command in the folder; true when it succeeded.
    bool run(const std::string& command) const {
        // The parentheses make the redirection cover a whole chain of commands joined by &&, and
        // the cd before them lets commands use bare file names. Everything the tools print is
        // dropped, so a missing tool or a bad option shows only as false.
        const std::string line =
            fmt::format("cd '{}' && ({}) >/dev/null 2>&1", dir_.string(), command);
        return std::system(line.c_str()) == 0;
    }

private:
    fs::path dir_;
};

// Reads the whole file; one that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the decoder opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Same bytes as file_bytes, in the std::byte type that a decoded picture holds, so that the two
// can be compared directly.
std::vector<std::byte> picture_file_bytes(const fs::path& path) {
    const auto bytes = file_bytes(path);
    const auto as_bytes = std::as_bytes(std::span(bytes));
    return {as_bytes.begin(), as_bytes.end()};
}

// What the ffmpeg tool decodes the file to.
struct Reference {
    std::uint64_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::vector<float> interleaved;

    // With no facts from ffprobe the channel count stays 0, and so does this, without a division
    // by zero. expect_matches_reference takes 0 frames as a failed reference.
    std::uint64_t frames() const { return channels ? interleaved.size() / channels : 0; }
};

// Asks ffprobe for the shape and ffmpeg for the samples, in two runs. It reports no failure
// itself: facts that could not be read stay 0 and missing samples leave the vector empty.
Reference reference(const fs::path& path) {
    Reference ref;
    const std::string facts = command_output(fmt::format(
        "ffprobe -v error -select_streams a:0 -show_entries stream=channels,sample_rate "
        "-of default=nw=1:nk=1 '{}'",
        path.string()));
    // ffprobe prints bare values in its own order, the rate before the channels, whatever order
    // the query names them in. Reading them the other way round would swap the two.
    std::sscanf(facts.c_str(), "%u %lu", &ref.sample_rate, &ref.channels);
    const std::string raw =
        command_output(fmt::format("ffmpeg -v error -i '{}' -f f32le -", path.string()));
    // The division drops a last incomplete float, and the copy below uses the rounded length, so
    // it stays inside both buffers. Copying raw bytes into floats relies on a little-endian host,
    // as the output is f32le.
    ref.interleaved.resize(raw.size() / sizeof(float));
    std::memcpy(ref.interleaved.data(), raw.data(), ref.interleaved.size() * sizeof(float));
    return ref;
}

// The largest difference between our samples and the reference's.
float largest_difference(const DecodedAudio& decoded, const Reference& ref) {
    float largest = 0.0f;
    const auto& channels = decoded.buffer.channels();
    for (std::uint64_t frame = 0; frame < decoded.frames(); ++frame) {
        for (std::uint64_t c = 0; c < decoded.channels(); ++c) {
            const float difference =
                std::fabs(channels[c][frame] - ref.interleaved[frame * ref.channels + c]);
            largest = std::max(largest, difference);
        }
    }
    return largest;
}

// Compares shape and samples with ffmpeg's decoding of the same path. The ASSERTs return from this
// function only, before samples are read at places the reference lacks; the calling test goes on.
void expect_matches_reference(const DecodedAudio& decoded, const fs::path& path, float tolerance) {
    const Reference ref = reference(path);
    ASSERT_GT(ref.frames(), 0u);
    EXPECT_EQ(decoded.channels(), ref.channels);
    EXPECT_EQ(decoded.sample_rate(), ref.sample_rate);
    if (decoded.codec == "aac" && path.extension() == ".m4a") {
        // FFmpeg decodes the padding of the last packet; we stop at the
        // length the file states.
        ASSERT_LE(decoded.frames(), ref.frames());
        // An AAC packet holds 1024 frames, so the reference may be longer by less than one packet.
        // A larger gap would mean that we lost sound and not just padding.
        ASSERT_GT(decoded.frames() + 1024, ref.frames());
    } else {
        ASSERT_EQ(decoded.frames(), ref.frames());
    }
    EXPECT_LE(largest_difference(decoded, ref), tolerance);
}

// sox gives each channel its own generator, 440 Hz in the first and 660 Hz in the second, so
// swapped channels would not match the reference.
const std::string TONE = "synth 0.5 sine 440 sine 660 gain -3";
// Built from TONE when the program starts. Strings at this level are set up in the order they are
// written, so TONE has to stay above.
const std::string SOURCE = "sox -n -r 44100 -c 2 -b 16 source.wav " + TONE;
const std::string LONG_SOURCE =
    "sox -n -r 44100 -c 2 -b 16 source.wav synth 15 pinknoise sine 100-8000 gain -6";

// One file format to check: the command that makes the file, its name, and what the decoder must
// say about it. `bits` is empty for lossy codecs, which have no sample width, and a tolerance left
// at 0 asks for equal samples.
struct Format {
    const char* name;
    std::string make;
    const char* file;
    std::string codec;
    std::optional<std::uint32_t> bits;
    float tolerance = 0.0f;
};

// googletest finds this by the argument's namespace and uses it in failure messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

class DecodesLikeFfmpeg : public ::testing::TestWithParam<Format> {};

// Makes the file, decodes it, and checks the codec name and the width before the samples. Each
// parameter gets its own folder, which is why so many rows can use the same file name.
TEST_P(DecodesLikeFfmpeg, FramesChannelsRateAndSamples) {
    const Format& format = GetParam();
    Workshop workshop;
    // A failure here means that the fixture could not be made, for instance because a tool is not
    // installed, and says nothing about the decoder.
    ASSERT_TRUE(workshop.run(format.make)) << format.make;
    const fs::path path = workshop.path(format.file);
    const auto decoded = decode_file(path, DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->codec, format.codec);
    EXPECT_EQ(decoded->bits_per_sample, format.bits);
    expect_matches_reference(*decoded, path, format.tolerance);
}

// Only the Opus row has a tolerance; the rest, the lossy ones included, must equal ffmpeg's
// samples exactly. The last argument turns each name into part of a test name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, DecodesLikeFfmpeg,
    ::testing::Values(
        Format{"Wav8", "sox -n -r 44100 -c 2 -b 8 -e unsigned-integer f.wav " + TONE, "f.wav",
               "pcm_u8", 8},
        Format{"Wav16", "sox -n -r 44100 -c 2 -b 16 f.wav " + TONE, "f.wav", "pcm_s16le", 16},
        Format{"Wav24Extensible", "sox -n -r 44100 -c 2 -b 24 f.wav " + TONE, "f.wav", "pcm_s24le",
               24},
        Format{"Wav32", "sox -n -r 44100 -c 2 -b 32 -e signed-integer f.wav " + TONE, "f.wav",
               "pcm_s32le", 32},
        Format{"WavFloat", "sox -n -r 44100 -c 2 -b 32 -e floating-point f.wav " + TONE, "f.wav",
               "pcm_f32le", 32},
        Format{"WavDouble", "sox -n -r 44100 -c 2 -b 64 -e floating-point f.wav " + TONE, "f.wav",
               "pcm_float64le", 64},
        Format{"Rf64", SOURCE + " && ffmpeg -i source.wav -rf64 always f.wav", "f.wav", "pcm_s16le",
               16},
        Format{"WavSixChannels",
               "ffmpeg -f lavfi -i sine=f=440:d=0.5:r=44100 -af 'pan=5.1|c0=c0|c1=0.5*c0|"
               "c2=0.1*c0|c3=0.2*c0|c4=-1*c0|c5=0.3*c0' f.wav",
               "f.wav", "pcm_s16le", 16},
        Format{"Aiff", "sox -n -r 44100 -c 2 -b 16 f.aiff " + TONE, "f.aiff", "pcm_s16be", 16},
        Format{"AiffC", "sox -n -r 44100 -c 2 -b 32 -e floating-point f.aifc " + TONE, "f.aifc",
               "pcm_f32be", 32},
        Format{"Flac8", "sox -n -r 44100 -c 2 -b 8 f.flac " + TONE, "f.flac", "flac", 8},
        Format{"Flac16", "sox -n -r 44100 -c 2 -b 16 f.flac " + TONE, "f.flac", "flac", 16},
        Format{"Flac24", "sox -n -r 44100 -c 2 -b 24 f.flac " + TONE, "f.flac", "flac", 24},
        Format{"Mp3", SOURCE + " && lame --silent -b 128 source.wav f.mp3", "f.mp3", "mp3",
               std::nullopt},
        Format{"Vorbis", SOURCE + " && oggenc -Q source.wav -o f.ogg", "f.ogg", "vorbis",
               std::nullopt},
        Format{"Opus",
               "sox -n -r 48000 -c 2 -b 16 source.wav " + TONE +
                   " && opusenc --quiet source.wav f.opus",
               "f.opus", "opus", std::nullopt, 0.002f},
        Format{"M4aAac", SOURCE + " && ffmpeg -i source.wav -c:a aac f.m4a", "f.m4a", "aac",
               std::nullopt},
        Format{"Adts", SOURCE + " && ffmpeg -i source.wav -c:a aac f.aac", "f.aac", "aac",
               std::nullopt},
        Format{"M4aAlac", SOURCE + " && ffmpeg -i source.wav -c:a alac f.m4a", "f.m4a", "alac", 16},
        Format{"Caf", SOURCE + " && ffmpeg -i source.wav f.caf", "f.caf", "pcm_s16be", 16},
        Format{"MatroskaFlac", SOURCE + " && ffmpeg -i source.wav -c:a flac f.mka", "f.mka", "flac",
               16},
        // Long enough for the pages of the stated length to be prepared
        // ahead of the decoding.
        Format{"FlacLong", LONG_SOURCE + " && flac -s source.wav -o f.flac", "f.flac", "flac", 16},
        Format{"Mp3Long", LONG_SOURCE + " && lame --silent -b 128 source.wav f.mp3", "f.mp3", "mp3",
               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Opus is coded in whole packets with extra frames at the start, so the packets hold more than the
// second that went in. Exactly 48000 frames come out only when the trimming at both ends is
// applied, and Ogg and Matroska state it in different ways.
TEST(DecodeFile, OpusOfOneSecondIsExactlyFortyEightThousandFrames) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run("sox -n -r 48000 -c 2 -b 16 s.wav synth 1 sine 440 && "
                     "opusenc --quiet s.wav f.opus && "
                     "ffmpeg -i s.wav -c:a libopus f.mka && ffmpeg -i s.wav -c:a libopus f.webm"));
    for (const char* name : {"f.opus", "f.mka", "f.webm"}) {
        const auto decoded = decode_file(workshop.path(name), DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded) << name << ": " << decoded.error().fmt();
        EXPECT_EQ(decoded->frames(), 48000u) << name;
        EXPECT_EQ(decoded->sample_rate(), 48000u) << name;
    }
}

// The picture must come through as the bytes of the file that was put in, not decoded and encoded
// again.
TEST(DecodeFile, ReadsFlacCoverPicture) {
    Workshop workshop;
    ASSERT_TRUE(workshop.run("ffmpeg -f lavfi -i color=red:s=16x16 -frames:v 1 cover.png && " +
                             SOURCE + " && flac -s --picture=cover.png -o f.flac source.wav"));
    const auto decoded = decode_file(workshop.path("f.flac"), DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    ASSERT_TRUE(decoded->picture);
    EXPECT_EQ(decoded->picture->format, PictureFormat::Png);
    EXPECT_EQ(*decoded->picture->bytes, picture_file_bytes(workshop.path("cover.png")));
}

TEST(DecodeFile, ReadsMp3TagsAndPicture) {
    Workshop workshop;
    // With ID3v2 tags alone in the file, no field can be filled from an ID3v1 tag at its end.
    ASSERT_TRUE(workshop.run("ffmpeg -f lavfi -i color=blue:s=16x16 -frames:v 1 cover.jpg && " +
                             SOURCE +
                             " && lame --silent --id3v2-only --id3v2-latin1 --tt 'A Title' --ta "
                             "'An Artist' --tl 'An Album' "
                             "--tc 'A comment' --ti cover.jpg source.wav f.mp3"));
    const auto decoded = decode_file(workshop.path("f.mp3"), DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->title, "A Title");
    EXPECT_EQ(decoded->artist, "An Artist");
    EXPECT_EQ(decoded->album, "An Album");
    EXPECT_EQ(decoded->comment, "A comment");
    ASSERT_TRUE(decoded->picture);
    EXPECT_EQ(decoded->picture->format, PictureFormat::Jpeg);
    EXPECT_EQ(*decoded->picture->bytes, picture_file_bytes(workshop.path("cover.jpg")));
}

// Opus and Vorbis keep their tags in different header packets, so each is read once, with a
// different pair of fields.
TEST(DecodeFile, ReadsOggTags) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run("sox -n -r 48000 -c 2 -b 16 s.wav synth 0.5 sine 440 && "
                     "opusenc --quiet --title 'Opus Title' --artist 'Opus Artist' s.wav f.opus && "
                     "oggenc -Q -t 'Vorbis Title' -l 'Vorbis Album' s.wav -o f.ogg"));
    const auto opus = decode_file(workshop.path("f.opus"), DecodeLimits::STANDARD);
    ASSERT_TRUE(opus) << opus.error().fmt();
    EXPECT_EQ(opus->title, "Opus Title");
    EXPECT_EQ(opus->artist, "Opus Artist");
    const auto vorbis = decode_file(workshop.path("f.ogg"), DecodeLimits::STANDARD);
    ASSERT_TRUE(vorbis) << vorbis.error().fmt();
    EXPECT_EQ(vorbis->title, "Vorbis Title");
    EXPECT_EQ(vorbis->album, "Vorbis Album");
}

// A Matroska file with `count` chapters, the i-th at i x 10 ms and named
// "Chapter i", except the second, which has no title.
bool make_chapters(const Workshop& workshop, int count) {
    std::ofstream list(workshop.path("chapters.txt"));
    list << ";FFMETADATA1\n";
    for (int i = 0; i < count; ++i) {
        // The time base of 1/1000 makes the numbers milliseconds: chapter 2 runs from 20 to 30.
        list << fmt::format("[CHAPTER]\nTIMEBASE=1/1000\nSTART={}\nEND={}\n", i * 10, i * 10 + 10);
        // The chapter without a title checks that it is kept with an empty name, rather than
        // dropped or given a name by the decoder.
        if (i != 1) {
            list << fmt::format("title=Chapter {}\n", i);
        }
    }
    // Closing flushes the list; ffmpeg would otherwise read a file that may still be partly in the
    // stream's buffer.
    list.close();
    // The sound comes from input 0, metadata and chapters from input 1, the text file.
    return workshop.run(SOURCE +
                        " && ffmpeg -i source.wav -i chapters.txt -map 0 -map_metadata 1 "
                        "-map_chapters 1 -c:a flac f.mka");
}

TEST(DecodeFile, ReadsMatroskaChapters) {
    Workshop workshop;
    ASSERT_TRUE(make_chapters(workshop, 3));
    const auto decoded = decode_file(workshop.path("f.mka"), DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    // Places are in seconds, so 10 ms is 0.01.
    const std::vector<ChapterMark> expected = {{0.0, "Chapter 0"}, {0.01, ""}, {0.02, "Chapter 2"}};
    EXPECT_EQ(decoded->chapters, expected);
}

// The chapters left out are counted, so that the opened document says so
// and is never saved over the file.
TEST(DecodeFile, KeepsNineHundredNinetyNineOfTwelveHundredChaptersAndCountsTheRest) {
    Workshop workshop;
    ASSERT_TRUE(make_chapters(workshop, 1200));
    const auto decoded = decode_file(workshop.path("f.mka"), DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    // Chapters 0 to 998 are kept, the last at 998 x 10 ms = 9.98 s, and 1200 - 999 = 201 are left
    // out. The source is only half a second long, so chapters are not dropped here for lying past
    // the sound.
    ASSERT_EQ(decoded->chapters.size(), 999u);
    EXPECT_EQ(decoded->chapters.back(), (ChapterMark{9.98, "Chapter 998"}));
    EXPECT_EQ(decoded->chapters_left_out, 201u);
    const auto opened = open_audio_file(workshop.path("f.mka"), "Chapter {n}");
    ASSERT_TRUE(opened) << opened.error().fmt();
    EXPECT_EQ(opened->markers_left_out, 201u);
}

// Six-channel Opus is something the general decoder refuses, so what comes back under these names
// must be the system decoder's. The copies hold the same bytes, which leaves the extension as the
// only difference.
TEST(DecodeFile, FallsBackToTheSystemDecoderForMpeg4Extensions) {
    Workshop workshop;
    ASSERT_TRUE(workshop.run(
        "ffmpeg -f lavfi -i sine=f=440:d=0.5:r=48000 -ac 6 -c:a libopus -f mp4 six.m4a && "
        "cp six.m4a six.m4b && cp six.m4a six.3gp && cp six.m4a six.wav"));
    for (const char* name : {"six.m4a", "six.m4b", "six.3gp"}) {
        const auto decoded = decode_file(workshop.path(name), DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded) << name << ": " << decoded.error().fmt();
        EXPECT_EQ(decoded->codec, "system") << name;
        EXPECT_EQ(decoded->bits_per_sample, std::nullopt) << name;
        expect_matches_reference(*decoded, workshop.path(name), 0.0f);
    }
    // The same bytes named .wav get no second try, and the general decoder's own refusal comes
    // through unchanged.
    const auto refused = decode_file(workshop.path("six.wav"), DecodeLimits::STANDARD);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), AudioError::unsupported("Opus files with more than two channels"));
}

// AAC is reported by name, while ALAC becomes plain "system". Calling the decoder directly keeps
// the general one, which names ALAC itself, out of the result.
TEST(SystemDecoder, NamesAacAndNothingElse) {
    Workshop workshop;
    ASSERT_TRUE(workshop.run(SOURCE + " && ffmpeg -i source.wav -c:a aac aac.m4a && "
                                      "ffmpeg -i source.wav -c:a alac alac.m4a"));
    const auto aac = decode_with_system_decoder(workshop.path("aac.m4a"), DecodeLimits::STANDARD);
    ASSERT_TRUE(aac) << aac.error().fmt();
    EXPECT_EQ(aac->codec, "aac");
    expect_matches_reference(*aac, workshop.path("aac.m4a"), 0.0f);
    const auto alac = decode_with_system_decoder(workshop.path("alac.m4a"), DecodeLimits::STANDARD);
    ASSERT_TRUE(alac) << alac.error().fmt();
    EXPECT_EQ(alac->codec, "system");
    // Besides sound the result carries no title, chapters or picture.
    EXPECT_TRUE(alac->title.empty() && alac->chapters.empty() && !alac->picture);
    expect_matches_reference(*alac, workshop.path("alac.m4a"), 0.0f);
}

// The movie's stated duration set to 49 days: believed, it passed the
// memory limit and refused a second of sound.
TEST(SystemDecoder, AStatedLengthPastWhatTheFileHoldsIsNoReasonToRefuse) {
    Workshop workshop;
    ASSERT_TRUE(workshop.run(SOURCE + " && ffmpeg -i source.wav -c:a aac aac.m4a"));
    auto bytes = file_bytes(workshop.path("aac.m4a"));
    const std::string_view tag = "mvhd";
    // Finds the box by its name, not its start, so the offsets below count from the name: version
    // and flags at 4, then creation time, modification time and time scale, and the duration at
    // 20.
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end());
    ASSERT_EQ(*(at + 4), 0) << "a version 0 header, whose duration is 32 bits at byte 20";
    // 0xffffffff units, which at a time scale of 1000 per second are 4294967 s, a little over 49
    // days.
    std::fill_n(at + 20, 4, 0xff);
    const fs::path lying = workshop.path("lying.m4a");
    write_bytes(lying, bytes);
    const auto decoded = decode_with_system_decoder(lying, DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    // The reference is made from the untouched file, so the changed header must not alter a single
    // sample or the length.
    expect_matches_reference(*decoded, workshop.path("aac.m4a"), 0.0f);
}

TEST(SystemDecoder, RefusesFilesWithoutSound) {
    Workshop workshop;
    ASSERT_TRUE(workshop.run("ffmpeg -f lavfi -i color=red:s=16x16:d=0.2 -c:v mpeg4 video.mp4"));
    const auto refused =
        decode_with_system_decoder(workshop.path("video.mp4"), DecodeLimits::STANDARD);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              AudioError::unsupported("the file has no sound the system can read"));
    // Through decode_file the text may join the words of both decoders, so only the kind is
    // checked here.
    const auto general = decode_file(workshop.path("video.mp4"), DecodeLimits::STANDARD);
    ASSERT_FALSE(general);
    EXPECT_EQ(general.error().kind(), AudioError::Kind::Unsupported);
}

// Where each Ogg page of a good file starts and how long it is.
std::vector<std::pair<std::size_t, std::size_t>> ogg_pages(const std::vector<std::uint8_t>& file) {
    std::vector<std::pair<std::size_t, std::size_t>> pages;
    // Each step moves on by at least 27 bytes, so the walk ends; fewer than 27 left over cannot be
    // a page.
    for (std::size_t at = 0; at + 27 <= file.size();) {
        // Byte 26 of a page header is the number of segments, and their lengths follow from byte
        // 27.
        const std::size_t segments = file[at + 26];
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            size += file[at + 27 + i];
        }
        pages.emplace_back(at, size);
        at += size;
    }
    return pages;
}

// Damages copies of good files and compares them with the whole decoding. 64 lost pages in a row
// are still accepted and 65 are refused, with the same words for Opus and Vorbis.
TEST(DecodeFile, DamageCountsAgainstTheBudgetAndDecodingGoesOn) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run("sox -n -r 48000 -c 2 -b 16 s.wav synth 3 pinknoise gain -6 && "
                     "ffmpeg -i s.wav -c:a libopus -page_duration 20000 f.opus && "
                     "ffmpeg -i s.wav -c:a libvorbis -page_duration 20000 f.ogg && "
                     "ffmpeg -i s.wav -c:a alac f.m4a"));
    // One page flipped, or 64 and 65 pages in a row from the tenth on; or
    // bytes flipped in the middle of a compressed file.
    struct Damage {
        // Zero pages means that the file has no Ogg pages to choose from and gets bytes flipped in
        // its middle instead.
        std::size_t first_page = 0;
        std::size_t pages = 0;
    };
    const struct {
        const char* file;
        Damage damage;
        std::string expected;  // empty: decoded
    } cases[] = {
        {"f.opus", {70, 1}, ""},
        {"f.opus", {10, 64}, ""},
        {"f.opus", {10, 65}, "damaged audio data: too many damaged packets"},
        {"f.ogg", {70, 1}, ""},
        {"f.ogg", {10, 64}, ""},
        {"f.ogg", {10, 65}, "damaged audio data: too many damaged packets"},
        {"f.m4a", {}, ""},
    };
    for (const auto& c : cases) {
        const auto label =
            fmt::format("{}, {} pages from {}", c.file, c.damage.pages, c.damage.first_page);
        auto bytes = file_bytes(workshop.path(c.file));
        const auto whole = decode_file(workshop.path(c.file), DecodeLimits::STANDARD);
        ASSERT_TRUE(whole) << label;
        if (c.damage.pages == 0) {
            for (std::size_t i = 0; i < 20; ++i) {
                // Twenty bytes, 997 apart, reach over 19 x 997 = 18943 bytes from the middle on,
                // so several packets are hit and not just one.
                bytes[bytes.size() / 2 + i * 997] ^= 0x5a;
            }
        } else {
            const auto pages = ogg_pages(bytes);
            // At least one good page must follow the damaged run; otherwise the case would test a
            // file whose end is lost.
            ASSERT_GT(pages.size(), c.damage.first_page + c.damage.pages) << label;
            for (std::size_t k = c.damage.first_page; k < c.damage.first_page + c.damage.pages;
                 ++k) {
                // Flipping a bit of the last byte changes sound data but no length, so the
                // checksum fails while the page borders stay where they were.
                bytes[pages[k].first + pages[k].second - 1] ^= 0x40;
            }
        }
        const fs::path damaged = workshop.path(fmt::format("damaged-{}", c.file));
        write_bytes(damaged, bytes);
        const auto decoded = decode_file(damaged, DecodeLimits::STANDARD);
        if (!c.expected.empty()) {
            EXPECT_EQ(decoded ? "decoded" : decoded.error().fmt(), c.expected) << label;
            continue;
        }
        // ADD_FAILURE with continue, not an ASSERT, so that the remaining rows still run.
        if (!decoded) {
            ADD_FAILURE() << label << ": " << decoded.error().fmt();
            continue;
        }
        if (c.damage.pages > 0) {
            // Lost pages keep their length, as silence.
            EXPECT_EQ(decoded->frames(), whole->frames()) << label;
            continue;
        }
        // Damaged ALAC packets are left out and not replaced by silence, so the result is shorter
        // than the whole. It must keep more than a third of it and have exactly as many frames as
        // ffmpeg gives.
        EXPECT_LT(decoded->frames(), whole->frames()) << label;
        EXPECT_GT(decoded->frames(), whole->frames() / 3) << label;
        EXPECT_EQ(decoded->frames(), reference(damaged).frames()) << label;
        // substr(1) takes the dot off the extension, since the list of extensions is written
        // without it.
        if (prefers_system_decoder(damaged.extension().string().substr(1))) {
            // The fallback counts damaged packets the same way.
            const auto fallback = decode_with_system_decoder(damaged, DecodeLimits::STANDARD);
            ASSERT_TRUE(fallback) << label << ": " << fallback.error().fmt();
            EXPECT_EQ(fallback->frames(), decoded->frames()) << label;
        }
    }
}

// The flac tool's decoding of a file, as our samples: signed integers of
// `bits` scaled to -1..1.
std::vector<float> flac_tool_samples(const Workshop& workshop, const std::string& file, int bits) {
    if (!workshop.run(fmt::format("flac -d -s -f --force-raw-format --endian=little "
                                  "--sign=signed -o decoded.raw {}",
                                  file))) {
        return {};
    }
    const auto raw = file_bytes(workshop.path("decoded.raw"));
    const std::size_t width = static_cast<std::size_t>(bits) / 8;
    std::vector<float> samples(raw.size() / width);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int32_t value = 0;
        for (std::size_t b = 0; b < width; ++b) {
            // The bytes come low one first: FE FF FF at 24 bits becomes 0x00FFFFFE, which is still
            // a positive number.
            value |= static_cast<std::int32_t>(raw[i * width + b]) << (8 * b);
        }
        // Moves the sample's own sign bit to bit 31 and back, so that 0x00FFFFFE at 24 bits
        // becomes -2.
        value = value << (32 - bits) >> (32 - bits);  // sign-extend
        // The divisor is 2^(bits - 1), 32768 at 16 bits, so -32768 is exactly -1 and 32767 stays
        // just under 1.
        samples[i] = static_cast<float>(value) / static_cast<float>(1 << (bits - 1));
    }
    return samples;
}

// How many samples differ from the interleaved reference, and whether the
// lengths agree.
std::size_t samples_differing(const DecodedAudio& decoded, const std::vector<float>& interleaved) {
    const auto& channels = decoded.buffer.channels();
    if (decoded.frames() * decoded.channels() != interleaved.size()) {
        return std::numeric_limits<std::size_t>::max();
    }
    std::size_t differing = 0;
    for (std::uint64_t frame = 0; frame < decoded.frames(); ++frame) {
        for (std::uint64_t c = 0; c < decoded.channels(); ++c) {
            differing += channels[c][frame] != interleaved[frame * decoded.channels() + c];
        }
    }
    return differing;
}

// A long FLAC file is decoded in spans on the pool, each beginning at a
// frame found past its nominal start; joined, they are the tools' decoding
// sample for sample. A damaged frame in a middle span or in the last is
// passed over as one pass passes over it.
TEST(DecodeFile, LongFlacDecodedInSpansEqualsTheToolsAlsoWhereDamaged) {
    Workshop workshop;
    ASSERT_TRUE(workshop.run(
        "sox -n -r 44100 -c 2 -b 16 s16.wav synth 70 pinknoise sine 100-8000 gain -6 && "
        "sox -n -r 48000 -c 2 -b 24 s24.wav synth 40 pinknoise sine 100-8000 gain -6 && "
        "flac -s s16.wav -o f16.flac && flac -s -8 s24.wav -o f24.flac"));
    const struct {
        const char* file;
        int bits;
        // 0.5 falls in a middle span, 0.97 and 0.98 near the end in the last one.
        double damaged_at;  // the share of the file's bytes; 0: intact
    } cases[] = {
        {"f16.flac", 16, 0.0},  {"f24.flac", 24, 0.0},  {"f16.flac", 16, 0.5},
        {"f16.flac", 16, 0.97}, {"f24.flac", 24, 0.98},
    };
    for (const auto& c : cases) {
        const auto label = fmt::format("{} damaged at {}", c.file, c.damaged_at);
        auto bytes = file_bytes(workshop.path(c.file));
        // 6 MiB. A shorter file might be decoded in one pass, and the test would then pass without
        // touching the spans at all.
        ASSERT_GT(bytes.size(), std::size_t{6} << 20) << label << ": long enough for spans";
        std::string file = c.file;
        if (c.damaged_at > 0) {
            for (std::size_t i = 0; i < 8; ++i) {
                // Eight bytes, 31 apart, lie within 218 bytes of each other, so the damage stays
                // in one short stretch of the file.
                bytes[static_cast<std::size_t>(c.damaged_at * bytes.size()) + i * 31] ^= 0x5a;
            }
            file = "damaged.flac";
            write_bytes(workshop.path(file), bytes);
        }
        const auto decoded = decode_file(workshop.path(file), DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded) << label << ": " << decoded.error().fmt();
        // For a damaged row ffmpeg reads the damaged file as well, so the two must agree on what
        // is lost and on what takes its place.
        EXPECT_EQ(samples_differing(*decoded, reference(workshop.path(file)).interleaved), 0u)
            << label << ": against ffmpeg";
        if (c.damaged_at == 0) {
            EXPECT_EQ(samples_differing(*decoded, flac_tool_samples(workshop, file, c.bits)), 0u)
                << label << ": against flac";
        } else {
            // Here the flac tool decodes the intact file: if nothing differed, the flipped bytes
            // had no effect and the check above proved nothing about damage.
            EXPECT_GT(samples_differing(*decoded, flac_tool_samples(workshop, c.file, c.bits)), 0u)
                << label << ": the damage shows";
        }
    }
}

// Where a frame is cut out of a long FLAC file or given twice, the frames
// no longer hold the samples their numbers say: each span after it is taken
// from its place and appended, so that the result is still one pass's,
// whether the frame is in the first span, a middle one or the last.
TEST(DecodeFile, LongFlacWithAFrameCutOutOrDoubledDecodesAsOnePass) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run("sox -n -r 44100 -c 2 -b 16 s.wav synth 70 pinknoise sine 100-8000 gain -6 && "
                     "flac -s s.wav -o f.flac"));
    const auto bytes = file_bytes(workshop.path("f.flac"));
    const auto whole = decode_file(workshop.path("f.flac"), DecodeLimits::STANDARD);
    ASSERT_TRUE(whole) << whole.error().fmt();
    // The first 16 bits of each frame in a stream of fixed block size: the 14-bit sync code, a
    // reserved 0 and a 0 for fixed blocks.
    const std::uint16_t sync = 0xFFF8;
    enum class Change { Cut, Doubled };
    for (const Change change : {Change::Cut, Change::Doubled}) {
        for (const double at : {0.02, 0.5, 0.98}) {
            const auto label =
                fmt::format("{} at {}", change == Change::Cut ? "cut" : "doubled", at);
            // Looks for a real frame near the chosen share of the file. A cut at any other byte
            // would damage two frames instead of removing one whole.
            const auto start =
                verified_frame_start(bytes, static_cast<std::size_t>(at * bytes.size()), sync);
            ASSERT_TRUE(start) << label;
            // Starting one byte further makes the search pass the frame just found, so [start,
            // next) is exactly one frame.
            const auto next = verified_frame_start(bytes, *start + 1, sync);
            ASSERT_TRUE(next) << label;
            auto changed = bytes;
            if (change == Change::Cut) {
                changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(*start),
                              changed.begin() + static_cast<std::ptrdiff_t>(*next));
            } else {
                // The second copy goes right behind the first. It is taken from `bytes`, because a
                // vector must not be given a range of itself to insert.
                changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(*next),
                               bytes.begin() + static_cast<std::ptrdiff_t>(*start),
                               bytes.begin() + static_cast<std::ptrdiff_t>(*next));
            }
            write_bytes(workshop.path("changed.flac"), changed);
            const auto decoded = decode_file(workshop.path("changed.flac"), DecodeLimits::STANDARD);
            ASSERT_TRUE(decoded) << label << ": " << decoded.error().fmt();
            // One frame holds 4096 samples a channel. A cut file needs them added to reach the
            // whole length, a doubled one needs them taken away; the negative value wraps in
            // unsigned arithmetic and still gives the right sum.
            EXPECT_EQ(decoded->frames() + (change == Change::Cut ? 4096 : -4096), whole->frames())
                << label;
            EXPECT_EQ(
                samples_differing(*decoded, reference(workshop.path("changed.flac")).interleaved),
                0u)
                << label << ": against ffmpeg";
        }
    }
}

// A long mono FLAC file of our encoder's frames, 16-bit noise, whose frame
// numbers jump by `jump` from frame `jump_at` on.
std::vector<std::uint8_t> renumbered_flac(std::uint64_t frames, std::uint64_t jump_at,
                                          std::uint64_t jump) {
    // The mark, then a block header: 0x80 says that it is the last metadata block and of type 0,
    // the stream info, with 34 bytes to follow.
    std::vector<std::uint8_t> bytes = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    const std::uint64_t samples = frames * FLAC_BLOCK_FRAMES;
    // Smallest and largest block are both 0x1000 = 4096, which must stay in step with
    // FLAC_BLOCK_FRAMES; frame sizes of 0 mean unknown. 44100 is 0x0AC44 in 20 bits, followed by
    // channels less one in 3 bits and width less one in 5. The length takes 36 bits, its top four
    // beside the 0xf0. The remaining 16 bytes are the MD5 sum, where zeros mean that none is
    // given.
    const std::uint8_t info[34] = {
        0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0,
        // 44100 Hz, one channel, 16 bits, then the length in samples
        0x0a, 0xc4, 0x40, static_cast<std::uint8_t>(0xf0 | (samples >> 32)),
        static_cast<std::uint8_t>(samples >> 24), static_cast<std::uint8_t>(samples >> 16),
        static_cast<std::uint8_t>(samples >> 8), static_cast<std::uint8_t>(samples)};
    bytes.insert(bytes.end(), std::begin(info), std::end(info));
    std::vector<std::int32_t> block(FLAC_BLOCK_FRAMES);
    // A fixed start value makes the same file on each run.
    std::uint32_t noise = 1;
    FlacScratch scratch;
    std::vector<std::uint8_t> frame;
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (auto& sample : block) {
            // The product wraps at 32 bits on purpose. The upper 16 bits give 0 to 65535, moved
            // down to -32768 to 32767; noise hardly compresses, which keeps the file large enough
            // for spans.
            noise = noise * 1664525u + 1013904223u;
            sample = static_cast<std::int32_t>(noise >> 16) - 32768;
        }
        const std::span<const std::int32_t> channel(block);
        // The encoder takes a span of channels, here a single one. With 800 frames and a jump at
        // 400, frame 399 is numbered 399 and the next 400 + `jump`.
        encode_flac_frame(std::span(&channel, 1), 16, f < jump_at ? f : f + jump, scratch, frame);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// Frame numbers that leave out far more audio than the file holds give the
// spans no places: they are decoded into channels of their own and
// appended, and the result is one pass's.
TEST(DecodeFile, LongFlacWhoseFrameNumbersJumpDecodesAsOnePass) {
    Workshop workshop;
    const std::uint64_t frames = 800;
    // At 4096 samples a frame, the jumps place the second half 2^32 and 2^42 samples further on;
    // the second is more than the 36-bit length in the stream info can even state.
    for (const std::uint64_t jump : {std::uint64_t{1} << 20, std::uint64_t{1} << 30}) {
        const auto bytes = renumbered_flac(frames, frames / 2, jump);
        // 800 blocks of 4096 samples at 2 bytes are 6553600 bytes, a little over the 6291456
        // needed.
        ASSERT_GT(bytes.size(), std::size_t{6} << 20) << "long enough for spans";
        write_bytes(workshop.path("renumbered.flac"), bytes);
        const auto decoded = decode_file(workshop.path("renumbered.flac"), DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded) << jump << ": " << decoded.error().fmt();
        EXPECT_EQ(
            samples_differing(*decoded, reference(workshop.path("renumbered.flac")).interleaved),
            0u)
            << jump << ": against ffmpeg";
    }
}

// The spans count their samples against the one limit of the whole decode:
// a long FLAC file over it fails, though each span is far under it.
TEST(DecodeFile, FlacSpansShareOneSampleLimit) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run("sox -n -r 44100 -c 2 -b 16 s.wav synth 70 pinknoise gain -6 && "
                     "flac -s s.wav -o f.flac"));
    DecodeLimits limits = DecodeLimits::STANDARD;
    // The limit counts the samples of all channels: 5292000 here, against 6174000 in the file.
    limits.max_samples = 44100 * 2 * 60;  // a minute of the seventy seconds
    const auto decoded = decode_file(workshop.path("f.flac"), limits);
    EXPECT_EQ(decoded ? "decoded" : decoded.error().fmt(), too_much_audio().fmt());
    // Exactly the file's own count must pass, so the limit is the largest number allowed and not
    // the first refused.
    limits.max_samples = 44100 * 2 * 70;
    EXPECT_TRUE(decode_file(workshop.path("f.flac"), limits));
}

// Root mean square of one channel's frames [from, to), and of its difference
// from another's.
double rms(const std::vector<float>& a, std::uint64_t from, std::uint64_t to) {
    double sum = 0.0;
    for (std::uint64_t i = from; i < to; ++i) {
        sum += static_cast<double>(a[i]) * a[i];
    }
    return std::sqrt(sum / static_cast<double>(std::max<std::uint64_t>(to - from, 1)));
}

// Both vectors must reach `to`; it is called only after the two lengths are known to agree.
double rms_difference(const std::vector<float>& a, const std::vector<float>& b, std::uint64_t from,
                      std::uint64_t to) {
    double sum = 0.0;
    for (std::uint64_t i = from; i < to; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(std::max<std::uint64_t>(to - from, 1)));
}

// Each row damages the file in one way, then checks that the length is kept, the gap is silent and
// the sound on both sides is where it was, or that the refusal starts with the right words.
TEST(DecodeFile, LostOggPagesBecomeSilenceInTheirPlace) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run("sox -n -r 48000 -c 2 -b 16 s.wav synth 3 pinknoise gain -6 && "
                     "opusenc --quiet s.wav f.opus && oggenc -Q s.wav -o f.ogg"));
    // A flipped page is still there but fails its checksum; a cut one leaves nothing to fail, and
    // shows only in the numbers and positions of the pages after it.
    enum class Harm { FlipOne, CutOne, FlipAllButLast, FlipAll };
    const struct {
        const char* file;
        Harm harm;
        // The start of the refusal's text; empty: decoded to the whole length.
        std::string refusal;
    } cases[] = {
        {"f.opus", Harm::FlipOne, ""},
        {"f.opus", Harm::CutOne, ""},
        {"f.opus", Harm::FlipAllButLast, "damaged audio data: too many damaged packets"},
        // Without a single good page of sound, the reader finds no stream.
        {"f.opus", Harm::FlipAll, "damaged audio data: "},
        {"f.ogg", Harm::FlipOne, ""},
        {"f.ogg", Harm::CutOne, ""},
        {"f.ogg", Harm::FlipAllButLast, "damaged audio data: too many damaged packets"},
        {"f.ogg", Harm::FlipAll, "damaged audio data: "},
    };
    for (const auto& c : cases) {
        const auto label = fmt::format("{}, harm {}", c.file, static_cast<int>(c.harm));
        const auto whole = decode_file(workshop.path(c.file), DecodeLimits::STANDARD);
        ASSERT_TRUE(whole) << label;
        ASSERT_EQ(whole->frames(), 144000u) << label;
        auto bytes = file_bytes(workshop.path(c.file));
        const auto pages = ogg_pages(bytes);
        // Pages 0 and 1 hold the headers; the one harmed is the second of
        // the sound, which ends where the granule position says.
        ASSERT_GE(pages.size(), 5u) << label;
        const std::size_t harmed = 3;
        // The granule position is 8 bytes at offset 6 of the page header, low byte first. memcpy
        // is used because a page can start at any address.
        const auto granule = [&](std::size_t page) {
            std::int64_t value = 0;
            std::memcpy(&value, bytes.data() + pages[page].first + 6, 8);
            return value;
        };
        // A page's position is the end of the last packet finished on it, so the lost frames run
        // from the previous page's position to the page's own. Both are read before the harm,
        // since cutting moves the bytes that `pages` points to.
        const std::int64_t lost_from = granule(harmed - 1);
        const std::int64_t lost_to = granule(harmed);
        // Byte 40 can be a segment length or sound, depending on the number of segments; the
        // checksum covers both and fails either way.
        const auto flip = [&](std::size_t page) { bytes[pages[page].first + 40] ^= 0x10; };
        switch (c.harm) {
            case Harm::FlipOne:
                flip(harmed);
                break;
            case Harm::CutOne:
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(pages[harmed].first),
                            bytes.begin() + static_cast<std::ptrdiff_t>(pages[harmed].first +
                                                                        pages[harmed].second));
                break;
            case Harm::FlipAllButLast:
            case Harm::FlipAll:
                // Starting at 2 spares the header pages, and k + 1 spares the last page, which
                // still states where the stream ends; FlipAll then takes that one as well.
                for (std::size_t k = 2; k + 1 < pages.size(); ++k) {
                    flip(k);
                }
                if (c.harm == Harm::FlipAll) {
                    flip(pages.size() - 1);
                }
                break;
        }
        const fs::path damaged = workshop.path(fmt::format("damaged-{}", c.file));
        write_bytes(damaged, bytes);
        const auto decoded = decode_file(damaged, DecodeLimits::STANDARD);
        if (!c.refusal.empty()) {
            EXPECT_THAT(decoded ? "decoded" : decoded.error().fmt(),
                        ::testing::StartsWith(c.refusal))
                << label;
            continue;
        }
        ASSERT_TRUE(decoded) << label << ": " << decoded.error().fmt();
        EXPECT_EQ(decoded->frames(), whole->frames()) << label;
        // The EXPECT above does not stop the test, and the ranges below would read past the end of
        // a shorter result.
        if (decoded->frames() != whole->frames()) {
            continue;
        }
        // Opus positions count the 312 frames of pre-skip.
        const std::int64_t shift = c.file == std::string("f.opus") ? 312 : 0;
        const auto from = static_cast<std::uint64_t>(lost_from - shift);
        const auto to = static_cast<std::uint64_t>(lost_to - shift);
        const auto& ours = decoded->buffer.channels();
        const auto& reference = whole->buffer.channels();
        for (std::size_t ch = 0; ch < 2; ++ch) {
            // The lost page's frames are silence; the decoder may smooth
            // its first packets into them.
            EXPECT_EQ(rms(ours[ch], from + 2048, to), 0.0) << label;
            // The audio before and well after the loss is where it was.
            const double level = rms(reference[ch], 0, whole->frames());
            EXPECT_LT(rms_difference(ours[ch], reference[ch], 0, from), level * 1e-6) << label;
            EXPECT_LT(rms_difference(ours[ch], reference[ch], to + 9600, whole->frames()),
                      level * 0.05)
                << label;
        }
    }
}

// Feeds the packet reader an intact file with altered scan results, so that each answer follows
// from the scan alone and not from bytes the demuxer might trip over.
TEST(MediaPackets, TellsDamagedPagesInTheirPlaceAndRefusesAStreamThatStopsEarly) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run("sox -n -r 48000 -c 1 -b 16 s.wav synth 1 sine 440 && "
                     "ffmpeg -i s.wav -c:a libopus -page_duration 20000 f.opus"));
    const auto bytes = file_bytes(workshop.path("f.opus"));
    const auto pages = ogg_pages(bytes);
    ASSERT_GT(pages.size(), 20u);
    // Pages 0 and 1 hold the headers, then one packet a page.
    const std::size_t damaged_page = 10;

    struct Read {
        std::vector<std::string> events;  // "packet" or "damage", in order
        std::string failure;
    };
    // Reads to the end and notes each event. The scan comes in by value because it is moved into
    // the reader, and EXPECT is used because ASSERT cannot leave a function that returns a value.
    const auto read = [&](OggPageScan scan) {
        MemorySource source(bytes);
        auto input = MediaInput::open(source, "opus");
        EXPECT_TRUE(input);
        Read result;
        if (!input) {
            return result;
        }
        MediaPackets packets(*input, 0);
        packets.tell_damage(std::move(scan));
        while (true) {
            auto packet = packets.next();
            // There are three outcomes: an error, whose text is kept, an empty result at the
            // regular end, and a packet or a note of damage.
            if (!packet) {
                result.failure = packet.error().text;
                return result;
            }
            if (!*packet) {
                return result;
            }
            result.events.emplace_back((*packet)->damaged ? "damage" : "packet");
        }
    };

    MemorySource whole(bytes);
    const auto scan = scan_ogg_pages(whole, 0, 100);
    ASSERT_TRUE(scan);
    ASSERT_TRUE(scan->damaged_at.empty());
    // The file holds one stream, so there is one entry, and it names the start of the file's last
    // page.
    ASSERT_EQ(scan->last_sound_page.size(), 1u);
    EXPECT_EQ(scan->last_sound_page.begin()->second, pages.back().first);

    auto told = *scan;
    told.damaged_at = {pages[damaged_page].first};
    const auto with_damage = read(told);
    EXPECT_EQ(with_damage.failure, "");
    const auto at = std::ranges::find(with_damage.events, "damage");
    ASSERT_NE(at, with_damage.events.end());
    // Told before the first packet past the damaged page's start: here, where
    // the page itself is sound, after its own packet.
    EXPECT_EQ(at - with_damage.events.begin(), static_cast<std::ptrdiff_t>(damaged_page - 1));
    EXPECT_EQ(std::ranges::count(with_damage.events, "damage"), 1);

    auto beyond = *scan;
    // With the last page of sound said to start past the end of the file, the reader comes to its
    // end too early and must report that instead of a regular end.
    beyond.last_sound_page.begin()->second = bytes.size() + 1;
    EXPECT_EQ(read(beyond).failure, "the audio stops at a damaged page before the end of the file");
}

TEST(DecodeFile, AStatedLengthIsAHintBoundedByTheFilesBytes) {
    Workshop workshop;
    // The long MP3 is large enough that a stated length of four billion
    // frames, believed, would pass the memory limit.
    ASSERT_TRUE(workshop.run("sox -n -r 44100 -c 2 -b 16 f.aiff synth 0.2 sine 440 && " + SOURCE +
                             " && lame --silent -V 2 source.wav f.mp3 && "
                             "sox -n -r 44100 -c 2 -b 16 long.wav synth 10 pinknoise && "
                             "lame --silent -V 0 long.wav long.mp3"));
    // The AIFF's frame count and the MP3's Xing frame count, set far past
    // what the files hold.
    const auto lie = [&](const char* name, std::string_view tag, std::size_t field) {
        auto bytes = file_bytes(workshop.path(name));
        const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
        EXPECT_NE(at, bytes.end()) << name;
        // The AIFF gets the largest signed value, 2147483647, which the log line below must
        // repeat; the MP3s get the largest unsigned one.
        const auto value = name == std::string("f.aiff") ? 0x7fffffffu : 0xffffffffu;
        // The second condition keeps the loop from writing past the end when the tag is not found,
        // as EXPECT lets the lambda go on.
        for (std::size_t i = 0; i < 4 && at != bytes.end(); ++i) {
            *(at + static_cast<std::ptrdiff_t>(field + i)) =
                static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
        const fs::path path = workshop.path(fmt::format("lying-{}", name));
        write_bytes(path, bytes);
        return path;
    };
    // After "COMM" come 4 bytes of size and 2 of channels, so the frame count is at 10. After
    // "Xing" come 4 bytes of flags, which puts it at 8.
    const fs::path aiff = lie("f.aiff", "COMM", 10);
    const fs::path mp3 = lie("f.mp3", "Xing", 8);
    // The capture is taken again before any MP3 is decoded, so the list must hold the AIFF's one
    // record and nothing else.
    base::testing_support::start_capturing_log();
    const auto from_aiff = decode_file(aiff, DecodeLimits::STANDARD);
    ASSERT_TRUE(from_aiff) << from_aiff.error().fmt();
    // 0.2 s at 44100 Hz is 8820 frames, the number that is really in the file.
    EXPECT_EQ(from_aiff->frames(), 8820u);
    EXPECT_EQ(base::testing_support::take_captured_log(),
              (std::vector<base::testing_support::CapturedRecord>{
                  {base::log::Level::Info, "codec::decode",
                   "the file states 2147483647 frames and holds 8820"}}));
    const fs::path long_mp3 = lie("long.mp3", "Xing", 8);
    for (const fs::path& path : {mp3, long_mp3}) {
        const auto from_mp3 = decode_file(path, DecodeLimits::STANDARD);
        ASSERT_TRUE(from_mp3) << path << ": " << from_mp3.error().fmt();
        expect_matches_reference(*from_mp3, path, 1e-6f);
    }
    // A stated length past what the bytes hold is no reason to refuse: the
    // memory limit, here below the most the bytes could hold yet above the
    // 10 s the file holds, is held to what is really decoded.
    DecodeLimits limits = DecodeLimits::STANDARD;
    // Ten seconds of stereo at 44100 Hz are about 882000 samples, well under this limit, so only
    // the stated length could go over it.
    limits.max_samples = 4'000'000;
    const auto within = decode_file(long_mp3, limits);
    ASSERT_TRUE(within) << within.error().fmt();
    expect_matches_reference(*within, long_mp3, 1e-6f);
    // Now the sound itself is over the limit, and the same file must be refused by what is
    // decoded.
    limits.max_samples = 400'000;
    const auto over = decode_file(long_mp3, limits);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind(), AudioError::Kind::Limit) << over.error().fmt();
}

// The MP4 file with its one "stco" box cut to its 8-byte header, and the
// boxes around it shrunk to match: no chunk offsets at all.
std::vector<std::uint8_t> with_empty_stco(std::vector<std::uint8_t> file) {
    const std::string_view name = "stco";
    const auto found = std::search(file.begin(), file.end(), name.begin(), name.end());
    EXPECT_NE(found, file.end());
    if (found == file.end()) {
        return file;
    }
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 |
               file[at + 3];
    };
    const auto put_be32 = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
    };
    // The name is the second field of a box, so the box starts 4 bytes before it, with its size.
    const std::size_t box = static_cast<std::size_t>(found - file.begin()) - 4;
    // What follows the 8-byte header goes. A box of 20 bytes loses 12, and so does each box around
    // it.
    const std::uint32_t cut = be32(box) - 8;
    // Each box that holds it, from the outermost in.
    std::size_t from = 0;
    std::size_t to = file.size();
    // Goes through neighbouring boxes by their sizes. One that holds the target is shrunk and
    // entered behind its header; the others are stepped over. The range keeps the old sizes,
    // because no byte has been removed yet. This relies on each box on the way holding its
    // children directly after its header.
    while (from + 8 <= to) {
        const std::uint32_t size = be32(from);
        // Sizes under 8 are special values or no sizes at all, and stepping by 0 would never end.
        if (size < 8) {
            break;
        }
        if (from < box && box < from + size) {
            put_be32(from, size - cut);
            to = from + size;
            from += 8;
            continue;
        }
        from += size;
    }
    // The target's own size is set apart, as the walk changes only boxes that start before it. The
    // bytes are erased last, since `box` and the sizes refer to the old layout.
    put_be32(box, 8);
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(box + 8),
               file.begin() + static_cast<std::ptrdiff_t>(box + 8 + cut));
    return file;
}

// The MP4 file with the low byte of the first size in its "stsz" table
// flipped by `flip`.
std::vector<std::uint8_t> with_wrong_first_sample_size(std::vector<std::uint8_t> file,
                                                       std::uint8_t flip) {
    const std::string_view name = "stsz";
    const auto found = std::search(file.begin(), file.end(), name.begin(), name.end());
    EXPECT_NE(found, file.end());
    if (found == file.end()) {
        return file;
    }
    // After the name: version and flags, the common size (0), the count,
    // then the sizes.
    file[static_cast<std::size_t>(found - file.begin()) + 19] ^= flip;
    return file;
}

// Each row breaks one field and expects the full text a user would see. What the library itself
// had to say must then be found in the log.
TEST(DecodeFile, DamagedAndForeignFilesAreNamedInOurWords) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run(SOURCE +
                     " && ffmpeg -i source.wav -metadata title=T -c:a pcm_s16le f.caf && "
                     "ffmpeg -i source.wav -c:a aac f.m4a && "
                     "sox -n -r 44100 -c 2 -b 16 sine.wav synth 0.5 sine 440 && "
                     "ffmpeg -i sine.wav -c:a aac sine.m4a && "
                     "for i in $(seq 200); do echo \"line $i of a text\"; done > notes.txt"));
    const auto caf = file_bytes(workshop.path("f.caf"));
    // Where each chunk's 64-bit size is.
    std::map<std::string, std::size_t> size_at;
    // A CAF file starts with 8 bytes, then chunks of a 4-byte type, an 8-byte size and the data,
    // so the next chunk is 12 + size further on.
    for (std::size_t at = 8; at + 12 <= caf.size();) {
        std::uint64_t size = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            // High byte first: each step moves what was read up by 8 bits and adds the next byte.
            size = size << 8 | caf[at + 4 + i];
        }
        size_at[std::string(caf.begin() + static_cast<std::ptrdiff_t>(at),
                            caf.begin() + static_cast<std::ptrdiff_t>(at + 4))] = at + 4;
        at += 12 + size;
    }
    // The lambdas below look chunks up with [], which would add a missing name at offset 0 and
    // overwrite the file's start, so the four must really be there.
    ASSERT_EQ(size_at.size(), 4u);  // desc, chan, info, data
    // Changes only the stated size and moves no data, so the file contradicts itself in just that
    // field. Each call starts from the good bytes again.
    const auto lying_caf = [&](const std::string& chunk, std::uint64_t size) {
        auto bytes = caf;
        for (std::size_t i = 0; i < 8; ++i) {
            bytes[size_at[chunk] + i] = static_cast<std::uint8_t>(size >> (56 - 8 * i));
        }
        return bytes;
    };
    // The chunk renamed, with a size past the end of the file.
    const auto renamed_caf = [&](const std::string& chunk, std::string_view type) {
        auto bytes = lying_caf(chunk, 1 << 20);
        // The map points at the size field, and the type is the 4 bytes before it.
        std::copy(type.begin(), type.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(size_at[chunk] - 4));
        return bytes;
    };
    // The sizes are signed in CAF, so UINT64_MAX - 4 reads as -5. In the renamed chunk the bytes
    // FF FE 01 and the letter a, which is 0x61, give 0xfffe0161; the literal is split because
    // \x01a would be one escape.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"info-0.caf", lying_caf("info", 0),
         "damaged audio data: the CAF \"info\" chunk of 0 bytes is too short for what it holds"},
        {"info-negative.caf", lying_caf("info", UINT64_MAX - 4),
         "damaged audio data: the CAF \"info\" chunk states a negative size"},
        {"desc-0.caf", lying_caf("desc", 0),
         "damaged audio data: the CAF \"desc\" chunk of 0 bytes is too short for what it holds"},
        {"chan-0.caf", lying_caf("chan", 0),
         "damaged audio data: the CAF \"chan\" chunk of 0 bytes is too short for what it holds"},
        {"desc-past.caf", lying_caf("desc", 1 << 20),
         "damaged audio data: the CAF \"desc\" chunk of 1048576 bytes runs past the end of the "
         "file"},
        {"data-huge.caf", lying_caf("data", INT64_MAX),
         "damaged audio data: the CAF \"data\" chunk of 9223372036854775807 bytes runs past the "
         "end of the file"},
        {"stco.m4a", with_empty_stco(file_bytes(workshop.path("f.m4a"))),
         "damaged audio data: the MP4 file's header is damaged"},
        // The decoder calls what it reads at the wrong place a form it
        // lacks.
        {"stsz-first.m4a",
         with_wrong_first_sample_size(file_bytes(workshop.path("sine.m4a")), 0xff),
         "damaged audio data: no audio could be decoded"},
        // A chunk type that is no text is named in hex.
        {"named.caf",
         renamed_caf("info",
                     "\xff\xfe\x01"
                     "a"),
         "damaged audio data: the CAF 0xfffe0161 chunk of 1048576 bytes runs past the end of the "
         "file"},
        {"notes.txt", file_bytes(workshop.path("notes.txt")),
         "not a supported audio format: the file holds text, not sound"},
    };
    for (const auto& c : cases) {
        const fs::path path = workshop.path(c.name);
        write_bytes(path, c.bytes);
        // Started anew for each row, so that a record left by an earlier file cannot satisfy the
        // check on the log.
        base::testing_support::start_capturing_log();
        const auto decoded = decode_file(path, DecodeLimits::STANDARD);
        EXPECT_EQ(decoded ? "decoded" : decoded.error().fmt(), c.error) << c.name;
        // What the library itself said is kept for the log.
        const auto log = base::testing_support::take_captured_log();
        EXPECT_TRUE(std::ranges::any_of(log, [](const auto& record) {
            return record.target == "codec::decode" &&
                   (record.message.contains("the decoding library says: ") ||
                    record.message.starts_with("the decoding library reads the file as "));
        })) << c.name;
    }
}

// Cuts files of six formats at three places. Either outcome is accepted, as some formats can play
// what is left and others lose what they need; the test rules out made-up sound and a wrong kind
// of error.
TEST(DecodeFile, CutFilesEndCleanly) {
    Workshop workshop;
    ASSERT_TRUE(
        workshop.run(SOURCE +
                     " && flac -s source.wav -o f.flac && "
                     "lame --silent source.wav f.mp3 && oggenc -Q source.wav -o f.ogg && "
                     "ffmpeg -i source.wav -c:a aac f.m4a && opusenc --quiet source.wav f.opus"));
    for (const char* name : {"source.wav", "f.flac", "f.mp3", "f.ogg", "f.m4a", "f.opus"}) {
        const auto whole = file_bytes(workshop.path(name));
        const auto full = decode_file(workshop.path(name), DecodeLimits::STANDARD);
        ASSERT_TRUE(full) << name;
        // A third and a half lose much of the sound, while 7 bytes less hit only the very end,
        // where a format may keep its index or its last page.
        for (std::size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 7}) {
            const fs::path part = workshop.path(fmt::format("cut-{}-{}", cut, name));
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(whole.data()),
                       static_cast<std::streamsize>(cut));
            const auto decoded = decode_file(part, DecodeLimits::STANDARD);
            if (decoded) {
                EXPECT_LE(decoded->frames(), full->frames()) << part;
            } else {
                // The cut file can be read without trouble, so a File error would blame the disk
                // for what is wrong with the contents.
                EXPECT_NE(decoded.error().kind(), AudioError::Kind::File) << part;
            }
        }
    }
}

}  // namespace
}  // namespace codec
