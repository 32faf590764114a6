// Opus, MP3 and AAC files checked by the tools users meet them with: opusinfo
// and opusdec, ffprobe and ffmpeg, with Debian's LAME and with LAME hidden.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include "sound/codecs/decode/decode_file.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/testing/tool_output/tool_output.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/codecs/export/lame_search.hpp"
#include "sound/codecs/export/mp3_writer.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using namespace codec::testing;
using base::testing_support::command_output;

// ffprobe writes some numbers as JSON strings (bit_rate, sample_rate, start_time) and others as
// numbers (channels, duration_ts), so the tests compare some fields with std::to_string and others
// directly. The path stands in single quotes, so a file name used here must not contain one.
nlohmann::json probe(const fs::path& file) {
    return nlohmann::json::parse(command_output(
        fmt::format("ffprobe -v error -show_streams -show_format -show_chapters -of json '{}'",
                    file.string())));
}

// The file decoded by ffmpeg to interleaved 32-bit floats at its own rate.
std::vector<float> decode(const fs::path& file) {
    // -map 0:a takes the audio alone, so an embedded cover, which ffprobe lists as a stream of its
    // own, adds nothing to the bytes.
    const std::string bytes = command_output(fmt::format(
        "ffmpeg -v error -i '{}' -map 0:a -f f32le -acodec pcm_f32le -", file.string()));
    // The size counts the samples of all channels together, so callers compare it with frames
    // times channels: 100000 stereo frames give 800000 bytes and 200000 floats.
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    }
    return samples;
}

// A rising tone per channel, so that a shift of the decoded audio shows.
audio::AudioBuffer sweep(std::uint32_t rate, std::size_t channels, std::size_t frames) {
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The phase is 2 pi (300 + 200t) t, so the pitch at time t is its derivative, 300 +
            // 400t Hz: 300 Hz at the start and 700 Hz after one second. Adding c sets each channel
            // one radian ahead of the one before, so the channels differ. With no frames the
            // channels exist but are empty, which the empty exports rely on.
            data[c][i] = static_cast<float>(0.4 * std::sin(2 * M_PI * (300 + 200 * t) * t + c));
        }
    }
    return buffer(rate, std::move(data));
}

// White noise, which makes a constant-rate encoder spend its whole budget.
audio::AudioBuffer noise(std::uint32_t rate, std::size_t channels, std::size_t frames) {
    // The fixed seed gives the same noise in each run, so the measured bit rate does not change
    // from run to run. The channels draw from one generator in turn and so hold different noise.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (auto& channel : data) {
        for (auto& sample : channel) {
            sample = uniform(random);
        }
    }
    return buffer(rate, std::move(data));
}

// Error energy over signal energy of the decoded first channel against the
// input's, frame by frame from the start.
double relative_error(const audio::AudioBuffer& input, const std::vector<float>& decoded,
                      std::size_t decoded_channels) {
    double error = 0;
    double signal = 0;
    // The decoded audio must hold at least input.frames() times decoded_channels values; frames
    // beyond that are ignored. The input must not be silent, since its energy is the divisor.
    for (std::size_t i = 0; i < input.frames(); ++i) {
        const double want = input.channel(0)[i];
        const double got = decoded[i * decoded_channels];
        error += (want - got) * (want - got);
        signal += want * want;
    }
    // A ratio of 0.01, the bound used by the tests, puts the error 20 dB below the signal. Audio
    // shifted by a good part of a period goes far over it, as the difference is then about as
    // large as the tone. A NaN among the compared samples makes the ratio NaN, and EXPECT_LT fails
    // on that.
    return error / signal;
}

// The CRC-32 of PNG chunks (zlib's).
std::uint32_t png_crc(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

// Appends the data's length, the type, the data and the CRC. The length counts the data alone
// while the CRC covers type and data, so the start of the type is noted after the length is
// written. The CRC runs to the end of the vector and has to be computed before anything else is
// appended.
void put_chunk(std::vector<std::uint8_t>& png, std::string_view type,
               const std::vector<std::uint8_t>& data) {
    auto put_be32 = [&](std::uint32_t value) {
        // PNG stores integers with the highest byte first: a length of 13 becomes 0, 0, 0, 13.
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    put_be32(static_cast<std::uint32_t>(data.size()));
    const std::size_t typed = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png_crc(png, typed));
}

// A 1 x 1 PNG padded to about `size` bytes with an ancillary chunk.
std::shared_ptr<const Picture> png_picture(std::size_t size) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});
    put_chunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    // The lower-case first letter of the type tells a reader that it may skip the chunk when it
    // does not know it. Everything but the padding itself comes to 79 bytes, so a size of 3000
    // gives a picture of 3079 bytes.
    put_chunk(png, "zpAd", std::vector<std::uint8_t>(size, 0x41));
    put_chunk(png, "IEND", {});
    auto bytes = std::make_shared<std::vector<std::byte>>(png.size());
    std::memcpy(bytes->data(), png.data(), png.size());
    return std::make_shared<Picture>(Picture{bytes, PictureFormat::Png});
}

// Markers are placed in frames, so the rate must be that of the exported audio: at 48000 the
// second one sits at frame 24000, half a second in. The title has a letter outside ASCII, so a
// wrong text encoding in a tag shows.
ExportMeta tagged_meta(std::uint32_t rate) {
    ExportMeta meta;
    meta.title = "Tïtle";
    meta.artist = "Artist";
    meta.album = "Album";
    meta.comment = "A comment";
    meta.markers = {{"Intro", 0, 0, ""}, {"Verse", rate / 2, 0, ""}};
    meta.chapters = true;
    return meta;
}

// soxi -s prints the samples per channel, so the result is in frames whatever the channel count.
// stoul stops at the newline and throws when the output is not a number.
std::size_t wav_frames(const fs::path& file) {
    return std::stoul(command_output(fmt::format("soxi -s '{}'", file.string())));
}

class EncoderTools : public ::testing::Test {
protected:
    void SetUp() override { folder_ = fresh_test_folder("vantro-encoders"); }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the path even when the export failed, because ASSERT macros need a function that
    // returns void. The failure is recorded and the caller goes on. gtest evaluates the streamed
    // text on failure alone, so error() is not called on a successful result.
    fs::path exported(const audio::AudioBuffer& audio, const ExportFormat& format,
                      const ExportMeta& meta, const std::string& name) {
        const auto path = folder_ / name;
        const auto written = export_file(audio, format, meta, {}, path);
        EXPECT_TRUE(written) << written.error().fmt();
        return path;
    }

    fs::path folder_;
};

TEST_F(EncoderTools, OpusinfoFindsOurFilesValidWithPreSkipLengthAndTags) {
    auto meta = tagged_meta(48000);
    // The picture goes into the header as base64, which turns its 100079 bytes into more than
    // 133000. An Ogg page takes at most 255 * 255 = 65025 bytes of content, so at least three
    // pages are needed.
    meta.picture = png_picture(100000);  // a comment header over several pages
    const auto path = exported(sweep(48000, 2, 72000), ExportFormat::opus(96), meta, "a.opus");
    // Standard error is joined to the output, so that a complaint printed there is searched as
    // well.
    const std::string info = command_output(fmt::format("opusinfo '{}' 2>&1", path.string()));
    EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
    EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
    for (const char* expected :
         {"Pre-skip: 312", "Channels: 2", "Original sample rate: 48000 Hz",
          "Playback length: 0m:01.500s", "Encoded with audio-core", "TITLE=Tïtle", "ARTIST=Artist",
          "ALBUM=Album", "COMMENT=A comment", "CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro",
          "CHAPTER002=00:00:00.500", "CHAPTER002NAME=Verse", "METADATA_BLOCK_PICTURE"}) {
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
    }
}

TEST_F(EncoderTools, EmptyExportsReopenAsEmptyAudioOfTheirFormat) {
    // The rate is the one the file should have: Opus decodes at 48000 Hz although the input has
    // 44100, and the two others keep the input's rate.
    const struct {
        ExportFormat format;
        const char* name;
        const char* codec;
        std::uint32_t rate;
    } cases[] = {
        {ExportFormat::opus(96), "empty.opus", "opus", 48000},
        {ExportFormat::mp3(192), "empty.mp3", "mp3", 44100},
        {ExportFormat::aac(192), "empty.m4a", "aac", 44100},
    };
    for (const auto& c : cases) {
        // Without LAME just the MP3 case is left out; Opus and AAC are still checked.
        if (c.format.kind == ExportKind::Mp3 && !lame::find_library()) {
            continue;
        }
        const auto path = exported(sweep(44100, 2, 0), c.format, {}, c.name);
        const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
        EXPECT_TRUE(ours) << c.name << ": " << ours.error().fmt();
        if (ours) {
            EXPECT_EQ(ours->frames(), 0u) << c.name;
            EXPECT_EQ(ours->channels(), 2u) << c.name;
            EXPECT_EQ(ours->sample_rate(), c.rate) << c.name;
        }
        // The tools see the audio track, and nothing in it.
        const auto info = probe(path);
        EXPECT_EQ(info["streams"].size(), 1u) << c.name << "\n" << info.dump();
        // The count is checked again before indexing, since reading a missing element of a const
        // JSON array is undefined.
        if (info["streams"].size() == 1) {
            EXPECT_EQ(info["streams"][0]["codec_name"], c.codec) << c.name;
            EXPECT_EQ(info["streams"][0]["channels"], 2) << c.name;
        }
        EXPECT_EQ(decode(path).size(), 0u) << c.name;
    }
    const std::string opusdec = command_output(fmt::format(
        "opusdec --quiet --rate 48000 '{}' - | wc -c", (folder_ / "empty.opus").string()));
    EXPECT_EQ(opusdec, "0\n");
}

TEST_F(EncoderTools, OpusdecGivesBackTheInputsLength) {
    // The frame counts probe the end of the stream. 960 * 10 - 312 frames plus the pre-skip of 312
    // fill ten 960-frame packets exactly, while 1001 ends inside a packet. 57331 frames at 44100
    // Hz are no whole number at 48000 Hz (about 62401.1), yet the decoder must come back to 57331.
    struct Case {
        std::uint32_t rate;
        std::size_t channels;
        std::size_t frames;
        const char* decode_rate;  // opusdec's default is the original rate
    };
    for (const auto& [rate, channels, frames, decode_rate] : {
             Case{48000, 2, 72000, "--rate 48000"},
             Case{48000, 1, 1001, "--rate 48000"},
             Case{48000, 2, 960 * 10 - 312, "--rate 48000"},
             Case{44100, 2, 57331, ""},
             Case{48000, 2, 0, "--rate 48000"},
         }) {
        const auto input = sweep(rate, channels, frames);
        const auto path = exported(input, ExportFormat::opus(160), {}, "b.opus");
        const auto wav = folder_ / "b.wav";
        command_output(
            fmt::format("opusdec --quiet {} '{}' '{}'", decode_rate, path.string(), wav.string()));
        EXPECT_EQ(wav_frames(wav), frames) << rate << " Hz, " << frames << " frames";
    }
}

TEST_F(EncoderTools, Mp3FilesHaveTheChosenBitRateOurTagsAndTheInputsLength) {
    const auto input = sweep(44100, 2, 100000);
    auto meta = tagged_meta(44100);
    meta.picture = png_picture(3000);
    for (const char* id : {"mp3128", "mp3192", "mp3320"}) {
        const auto preset = find_preset(id);
        ASSERT_TRUE(preset) << id;
        const auto path = exported(input, preset->format, meta, "c.mp3");
        const auto info = probe(path);
        // Stream 0 is the audio and stream 1 the cover. The references point into info, which
        // therefore has to stay a named variable while they are used.
        const auto& audio = info["streams"][0];
        EXPECT_EQ(audio["codec_name"], "mp3");
        // ffprobe gives bits per second as text, so 192 kbps is expected as "192000".
        EXPECT_EQ(audio["bit_rate"], std::to_string(preset->format.kbps * 1000)) << id;
        EXPECT_EQ(audio["channels"], 2);
        const auto& tags = info["format"]["tags"];
        EXPECT_EQ(tags["title"], "Tïtle");
        EXPECT_EQ(tags["artist"], "Artist");
        EXPECT_EQ(tags["album"], "Album");
        EXPECT_EQ(tags["comment"], "A comment");
        ASSERT_EQ(info["chapters"].size(), 2u);
        EXPECT_EQ(info["chapters"][1]["tags"]["title"], "Verse");
        EXPECT_EQ(info["chapters"][1]["start_time"], "0.500000");
        ASSERT_EQ(info["streams"].size(), 2u);  // the cover
        EXPECT_EQ(info["streams"][1]["codec_name"], "png");
        const auto decoded = decode(path);
        EXPECT_EQ(decoded.size(), input.frames() * 2) << id;  // the LAME tag's delay and padding
        EXPECT_LT(relative_error(input, decoded, 2), 0.01) << id;
    }
}

TEST_F(EncoderTools, Mp3RatesChannelsAndBitRateLimits) {
    // MP3 stops at 48000 Hz and two channels, so 96000 and 88200 Hz are halved and four channels
    // become two. Bit rates outside the range are moved to its ends: 8 becomes 32 and 500 becomes
    // 320.
    struct Case {
        std::uint32_t rate;
        std::size_t channels;
        std::uint32_t kbps;
        std::uint32_t encoded_rate;  // 0: LAME's own choice for so low a rate
        int encoded_channels;
        std::uint32_t encoded_kbps;
    };
    for (const auto& c : {Case{96000, 2, 192, 48000, 2, 192}, Case{88200, 2, 192, 44100, 2, 192},
                          Case{22050, 1, 64, 22050, 1, 64}, Case{44100, 4, 128, 44100, 2, 128},
                          Case{44100, 2, 8, 0, 2, 32}, Case{48000, 2, 500, 48000, 2, 320}}) {
        const auto path =
            exported(sweep(c.rate, c.channels, c.rate / 2), ExportFormat::mp3(c.kbps), {}, "d.mp3");
        // This copies the element; a reference would dangle, because the document returned by
        // probe is gone at the end of the statement.
        const auto audio = probe(path)["streams"][0];
        if (c.encoded_rate != 0) {
            EXPECT_EQ(audio["sample_rate"], std::to_string(c.encoded_rate)) << c.rate;
        }
        EXPECT_EQ(audio["channels"], c.encoded_channels) << c.channels;
        EXPECT_EQ(audio["bit_rate"], std::to_string(c.encoded_kbps * 1000)) << c.kbps;
    }
}

TEST_F(EncoderTools, NonFiniteSamplesDoNotSpoilTheRestOfAnMp3) {
    // The NaN and the infinity sit in different channels at frames 1000 and 1001, well before
    // frame 4410, where the comparison starts. That leaves the encoder time to recover around
    // them, but a value that stuck in its state would spoil all that follows.
    auto input = sweep(44100, 2, 44100);
    input.channel_mut(0)[1000] = std::numeric_limits<float>::quiet_NaN();
    input.channel_mut(1)[1001] = std::numeric_limits<float>::infinity();
    const auto path = exported(input, ExportFormat::mp3(192), {}, "n.mp3");
    const auto decoded = decode(path);
    ASSERT_EQ(decoded.size(), input.frames() * 2);
    const auto later = input.slice(4410, input.frames());
    // The decoded samples are interleaved, so frame 4410 starts at index 8820.
    EXPECT_LT(
        relative_error(later, std::vector<float>(decoded.begin() + 4410 * 2, decoded.end()), 2),
        0.01);
}

TEST_F(EncoderTools, WithoutTagsTheMp3FileStartsWithTheStream) {
    const auto path = exported(sweep(44100, 1, 20000), ExportFormat::mp3(128), {}, "e.mp3");
    std::ifstream in(path, std::ios::binary);
    // Filled with zeros, so a file that is empty or cannot be opened fails the checks below.
    std::array<unsigned char, 2> start{};
    in.read(reinterpret_cast<char*>(start.data()), 2);
    EXPECT_EQ(start[0], 0xFF);
    // A frame starts with eleven set bits: the whole first byte and the top three of the second.
    // 0xFB & 0xE0 is 0xE0, for example, while a leading ID3 tag would start with the letter I.
    EXPECT_EQ(start[1] & 0xE0, 0xE0);  // an MPEG frame sync
}

TEST_F(EncoderTools, ALameWithoutTheTagFrameEntryStillExports) {
    const auto file = lame::find_library();
    ASSERT_TRUE(file);
    const auto loaded = lame::Library::load(*file);
    ASSERT_TRUE(loaded) << loaded.error().fmt();
    // The table of entry points is copied and one of them cleared, which stands for a LAME that
    // lacks the function. The loaded library stays in scope until the encoding is done.
    auto entry = loaded->entry();
    entry.get_lametag_frame = nullptr;
    const lame::Library without(entry);
    MemorySink sink;
    const auto written = lame::encode_mp3(sink, without, sweep(44100, 2, 30000), 192, {}, {});
    ASSERT_TRUE(written) << written.error().fmt();
    const auto path = folder_ / "f.mp3";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // ffprobe and ffmpeg open it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(sink.bytes().data()),
               static_cast<std::streamsize>(sink.bytes().size()));
    EXPECT_EQ(probe(path)["streams"][0]["bit_rate"], "192000");
    // With no tag frame the decoder is not told the delay and padding to cut, so the audio may be
    // longer than the input but not shorter.
    EXPECT_GE(decode(path).size(), 30000u * 2);
}

TEST_F(EncoderTools, AacFilesAreLcInM4aAtTheChosenBitRate) {
    for (const std::uint32_t kbps : {256u, 128u}) {
        const auto input = noise(44100, 2, 44100 * 6);
        const auto path = exported(input, ExportFormat::aac(kbps), {}, "g.m4a");
        const auto info = probe(path);
        const auto& audio = info["streams"][0];
        EXPECT_EQ(audio["codec_name"], "aac");
        EXPECT_EQ(audio["profile"], "LC");
        EXPECT_EQ(info["format"]["tags"]["major_brand"], "M4A ");
        const double rate = std::stod(audio["bit_rate"].get<std::string>());
        // The rate is measured over the file, so it may miss the target by 5 percent: 243200 to
        // 268800 bits per second for 256 kbps.
        EXPECT_NEAR(rate, kbps * 1000.0, kbps * 1000.0 * 0.05) << kbps;
    }
    EXPECT_EQ(find_preset("aac256")->format, ExportFormat::aac(256));
}

TEST_F(EncoderTools, AacFilesCarryOurTagsAndCoverAndOurDecoderReadsThemBack) {
    const auto input = sweep(48000, 2, 48000);
    auto meta = tagged_meta(48000);
    meta.picture = png_picture(3000);
    const auto path = exported(input, ExportFormat::aac(256), meta, "t.m4a");
    const auto info = probe(path);
    const auto& tags = info["format"]["tags"];
    EXPECT_EQ(tags["title"], "Tïtle");
    EXPECT_EQ(tags["artist"], "Artist");
    EXPECT_EQ(tags["album"], "Album");
    EXPECT_EQ(tags["comment"], "A comment");
    EXPECT_TRUE(info["chapters"].empty());  // M4A files get none
    ASSERT_EQ(info["streams"].size(), 2u);  // the cover
    EXPECT_EQ(info["streams"][1]["codec_name"], "png");
    EXPECT_EQ(info["streams"][1]["disposition"]["attached_pic"], 1);
    const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(ours) << ours.error().fmt();
    EXPECT_EQ(ours->title, "Tïtle");
    EXPECT_EQ(ours->artist, "Artist");
    EXPECT_EQ(ours->album, "Album");
    ASSERT_TRUE(ours->picture.has_value());
    // Compares the picture's contents, not the shared pointers, so the cover has to come back byte
    // for byte.
    EXPECT_EQ(*ours->picture->bytes, *meta.picture->bytes);
    EXPECT_EQ(ours->frames(), input.frames());

    // Without tags the item list holds none of ours.
    const auto bare = probe(exported(input, ExportFormat::aac(256), {}, "u.m4a"));
    EXPECT_FALSE(bare["format"]["tags"].contains("title"));
    EXPECT_EQ(bare["streams"].size(), 1u);
}

TEST_F(EncoderTools, AacSignalsItsDelaySoThatTheDecodedAudioLinesUpAndHasTheInputsLength) {
    // 48321 frames are no multiple of AAC's 1024-frame packet, so the last packet has to be
    // padded.
    const auto input = sweep(48000, 2, 48000 + 321);
    const auto path = exported(input, ExportFormat::aac(256), {}, "h.m4a");
    const auto audio = probe(path)["streams"][0];
    EXPECT_EQ(audio["duration_ts"], input.frames());
    EXPECT_EQ(audio["start_pts"], 0);
    const auto decoded = decode(path);
    // FFmpeg skips the priming frames the edit list names; it does not cut
    // the last packet at the edit's end.
    ASSERT_GE(decoded.size(), input.frames() * 2);
    // What is left over must be less than one packet of 1024 frames.
    EXPECT_LT(decoded.size(), (input.frames() + 1024) * 2);
    EXPECT_LT(relative_error(input, decoded, 2), 0.01);
    // Our decoder cuts the padding at the length the file states.
    const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(ours) << ours.error().fmt();
    EXPECT_EQ(ours->frames(), input.frames());
}

TEST_F(EncoderTools, AacRatesAndChannels) {
    struct Case {
        // AAC files come out at 44100 or 48000 Hz: 22050 goes up to 44100 and 32000 to 48000. Mono
        // stays mono, and six channels become two. The duration is counted in frames of the
        // encoded rate, so one second of 22050 Hz input reads 44100.
        std::uint32_t rate;
        std::size_t channels;
        std::uint32_t encoded_rate;
        int encoded_channels;
    };
    for (const auto& c : {Case{44100, 1, 44100, 1}, Case{22050, 2, 44100, 2},
                          Case{32000, 2, 48000, 2}, Case{48000, 6, 48000, 2}}) {
        const auto input = sweep(c.rate, c.channels, c.rate);
        const auto path = exported(input, ExportFormat::aac(256), {}, "i.m4a");
        const auto audio = probe(path)["streams"][0];
        EXPECT_EQ(audio["sample_rate"], std::to_string(c.encoded_rate)) << c.rate;
        EXPECT_EQ(audio["channels"], c.encoded_channels) << c.channels;
        EXPECT_EQ(audio["duration_ts"], c.encoded_rate) << c.rate;  // one second
    }
}

// In a mount namespace of its own, the system's LAME file is covered by
// /dev/null. The library stays mapped (FFmpeg links it), so only the search
// and the load by path see that it is gone. Reports on standard error and in
// the exit code.
// Ends the child that checks, removing its own fixture folder, which its
// exit would leave behind.
[[noreturn]] void leave(const fs::path& folder, int code) {
    // Errors are dropped so that the removal cannot throw and replace the exit code the parent
    // waits for.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // Skips destructors and exit handlers, so the fixture's TearDown does not run in the child.
    std::_Exit(code);
}

[[noreturn]] void check_with_lame_hidden(const fs::path& library, const fs::path& folder) {
    // The order matters. The child first gets a mount table of its own, then makes all mounts in
    // it private, and then covers the library; without the second step the cover could spread to
    // the rest of the system. Exit code 2 tells a failed set-up from a failed check, which gives
    // 1.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("/dev/null", library.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "could not hide %s\n", library.c_str());
        leave(folder, 2);
    }
    // Faults are collected instead of ending at the first, so that one run reports all of them.
    std::string faults;
    if (lame::find_library()) {
        faults += "found; ";
    }
    const auto presets = ExportFormat::presets();
    // The size is tested first, so that entries 8 and 9 exist when they are read. Opus and AAC
    // must still be offered, and asking for an MP3 preset by its id must find nothing.
    if (presets.size() != 10 || presets[8].id != "opus160" || presets[9].id != "aac256" ||
        find_preset("mp3192")) {
        faults += "MP3 presets offered; ";
    }
    const auto result =
        export_file(sweep(44100, 2, 1000), ExportFormat::mp3(192), {}, {}, folder / "j.mp3");
    // error() is reached just when there is no result; an export that succeeded is itself a fault.
    if (result || result.error().fmt() !=
                      "codec not available: MP3 export needs the LAME "
                      "library (libmp3lame), which was not found") {
        faults += "export: " + (result ? std::string("written") : result.error().fmt()) + "; ";
    }
    // The refused export must leave neither the target nor a temporary file.
    if (!fs::is_empty(folder)) {
        faults += "a file was left; ";
    }
    // This child of the death test ends here, before its fixture's clean-up.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::fprintf(stderr, "%s", faults.empty() ? "hidden as expected" : faults.c_str());
    leave(folder, faults.empty() ? 0 : 1);
}

TEST_F(EncoderTools, WithLameHiddenTheMp3PresetsGoAndExportSaysWhy) {
    const auto library = lame::find_system_library();
    ASSERT_TRUE(library);
    // Changing mounts needs privileges, so an ordinary user gets a skipped test instead of a
    // failed one.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "hiding a system file in a mount namespace needs root";
    }
    // In this style the child starts the test program again and runs this test from its beginning,
    // so SetUp gives it a folder_ of its own, which it has to remove itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // canonical follows the links to the real file, so covering it hides the library under each
    // linked name. The pattern is anchored, so extra text on standard error fails the test.
    EXPECT_EXIT(check_with_lame_hidden(fs::canonical(*library), folder_),
                ::testing::ExitedWithCode(0), "^hidden as expected$");
    // Outside the namespace nothing changed.
    EXPECT_EQ(lame::find_library(), library);
}

}  // namespace
}  // namespace codec
