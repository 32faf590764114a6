// Exported files checked by the tools users meet them with: ffprobe reads
// their format, ffmpeg decodes their samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/testing/tool_output.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using namespace codec::testing;
using base::testing_support::command_output;

nlohmann::json probe(const fs::path& file) {
    return nlohmann::json::parse(command_output(
        fmt::format("ffprobe -v error -show_streams -show_format -show_chapters -of json '{}'",
                    file.string())));
}

// The file decoded by ffmpeg to interleaved 32-bit float samples.
std::vector<float> decode(const fs::path& file) {
    const std::string bytes = command_output(
        fmt::format("ffmpeg -v error -i '{}' -f f32le -acodec pcm_f32le -", file.string()));
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Noise in [-1, 1) whose samples are 0 or at least 2^-8 in size, so that every
// one of them survives 32-bit integer samples exactly.
audio::AudioBuffer noise(std::uint32_t rate, std::size_t channels, std::size_t frames) {
    std::mt19937 random(static_cast<std::uint32_t>(rate + channels));
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (auto& channel : data) {
        for (auto& sample : channel) {
            const float x = uniform(random);
            sample = std::fabs(x) < 0.00390625f ? 0.0f : x;
        }
    }
    return buffer(rate, std::move(data));
}

class ExportTools : public ::testing::Test {
protected:
    void SetUp() override { folder_ = fresh_test_folder("vantro-tools"); }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

struct Variant {
    ExportFormat format;
    const char* codec_name;
    const char* sample_fmt;
    int bits;
    double step;  // one quantisation step, 0 where the samples come back exactly
};

void PrintTo(const Variant& variant, std::ostream* out) {
    *out << variant.codec_name;
}

class PcmVariant : public ExportTools, public ::testing::WithParamInterface<Variant> {};

TEST_P(PcmVariant, IsReadBackWithItsFormatAndSamples) {
    const Variant& variant = GetParam();
    struct Shape {
        std::uint32_t rate;
        std::size_t channels;
        std::size_t frames;
    };
    for (const auto& [rate, channels, frames] :
         {Shape{44100, 2, 44101}, Shape{48000, 1, 4801}, Shape{96000, 3, 9600}}) {
        for (const Dithering dither : {Dithering::Off, Dithering::Triangular}) {
            const auto label = fmt::format("{} Hz {} ch dither {}", rate, channels,
                                           dither == Dithering::Triangular);
            const auto audio = noise(rate, channels, frames);
            const auto path = folder_ / fmt::format("x.{}", variant.format.extension());
            ExportMeta meta;
            meta.dither = dither;
            ASSERT_TRUE(export_file(audio, variant.format, meta, {}, path)) << label;

            const auto info = probe(path);
            ASSERT_EQ(info["streams"].size(), 1u) << label;
            const auto& stream = info["streams"][0];
            EXPECT_EQ(stream["codec_name"], variant.codec_name) << label;
            EXPECT_EQ(stream["sample_fmt"], variant.sample_fmt) << label;
            EXPECT_EQ(stream["bits_per_sample"], variant.bits) << label;
            EXPECT_EQ(stream["sample_rate"], std::to_string(rate)) << label;
            EXPECT_EQ(stream["channels"], channels) << label;
            EXPECT_EQ(stream["duration_ts"], frames) << label;

            // Rounding stays within half a step; triangular dither adds less
            // than one more.
            const double tolerance = variant.step * (dither == Dithering::Triangular ? 1.5 : 0.5);
            const auto samples = decode(path);
            ASSERT_EQ(samples.size(), frames * channels) << label;
            double worst = 0.0;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const float written = audio.channel(i % channels)[i / channels];
                worst = std::max(worst, std::fabs(double(samples[i]) - double(written)));
            }
            EXPECT_LE(worst, tolerance) << label;

            const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
            ASSERT_TRUE(ours) << label << ": " << ours.error().fmt();
            ASSERT_EQ(ours->channels(), channels) << label;
            ASSERT_EQ(ours->frames(), frames) << label;
            EXPECT_EQ(ours->sample_rate(), rate) << label;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                ASSERT_EQ(ours->buffer.channel(i % channels)[i / channels], samples[i]) << label;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PcmVariant,
    ::testing::Values(
        Variant{ExportFormat::wav(PcmFormat::I16), "pcm_s16le", "s16", 16, 1.0 / 32768},
        Variant{ExportFormat::wav(PcmFormat::I24), "pcm_s24le", "s32", 24, 1.0 / 8388608},
        Variant{ExportFormat::wav(PcmFormat::I32), "pcm_s32le", "s32", 32, 0},
        Variant{ExportFormat::wav(PcmFormat::F32), "pcm_f32le", "flt", 32, 0},
        Variant{ExportFormat::aiff(PcmFormat::I16), "pcm_s16be", "s16", 16, 1.0 / 32768},
        Variant{ExportFormat::aiff(PcmFormat::I24), "pcm_s24be", "s32", 24, 1.0 / 8388608},
        Variant{ExportFormat::aiff(PcmFormat::I32), "pcm_s32be", "s32", 32, 0},
        Variant{ExportFormat::aiff(PcmFormat::F32), "pcm_f32be", "flt", 32, 0}),
    [](const auto& info) { return std::string(info.param.codec_name).substr(4); });

TEST_F(ExportTools, WavTagsAndCueMarkersAreSeenByFfprobe) {
    ExportRequest request;
    request.format = ExportFormat::wav(PcmFormat::I24);
    request.title = "Söng";
    request.artist = "Artist";
    request.album = "Album";
    request.comment = "A comment";
    request.markers = {{"Intro", 100, 0, ""}, {"Verse", 24000, 4800, ""}};
    const auto path = folder_ / "tagged.wav";
    ASSERT_TRUE(export_document(noise(48000, 2, 48000), request, path));

    const auto info = probe(path);
    const auto& tags = info["format"]["tags"];
    EXPECT_EQ(tags["title"], "Söng");
    EXPECT_EQ(tags["artist"], "Artist");
    EXPECT_EQ(tags["album"], "Album");
    EXPECT_EQ(tags["comment"], "A comment");
    const auto& chapters = info["chapters"];
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0]["id"], 1);
    EXPECT_EQ(chapters[0]["start"], 100);
    EXPECT_EQ(chapters[0]["tags"]["title"], "Intro");
    EXPECT_EQ(chapters[1]["id"], 2);
    EXPECT_EQ(chapters[1]["start"], 24000);
    EXPECT_EQ(chapters[1]["tags"]["title"], "Verse");
    EXPECT_EQ(info["streams"][0]["duration_ts"], 48000);
}

TEST_F(ExportTools, WavTagsAndCueMarkersAreSeenByOurDecoder) {
    ExportRequest request;
    request.format = ExportFormat::wav(PcmFormat::F32);
    request.title = "Söng";
    request.artist = "Artist";
    request.album = "Album";
    request.comment = "A comment";
    request.markers = {{"Intro", 4800, 0, ""}, {"Verse", 24000, 4800, ""}};
    const auto audio = noise(48000, 2, 48000);
    const auto path = folder_ / "tagged.wav";
    ASSERT_TRUE(export_document(audio, request, path));

    const auto decoded = decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->title, "Söng");
    EXPECT_EQ(decoded->artist, "Artist");
    EXPECT_EQ(decoded->album, "Album");
    EXPECT_EQ(decoded->comment, "A comment");
    EXPECT_EQ(decoded->chapters, (std::vector<ChapterMark>{{0.1, "Intro"}, {0.5, "Verse"}}));
    EXPECT_EQ(decoded->bits_per_sample, 32u);
    EXPECT_EQ(decoded->buffer, audio);
}

TEST_F(ExportTools, CueMarkersWithNotesKeepTheirPositions) {
    // ffprobe stops reading labels at the first note, so only positions are
    // compared here; the layout itself is checked by the writer's own tests.
    ExportRequest request;
    request.format = ExportFormat::wav(PcmFormat::I16);
    request.markers = {{"Intro", 100, 0, "first take"}, {"Verse", 24000, 0, "n"}};
    const auto path = folder_ / "notes.wav";
    ASSERT_TRUE(export_document(noise(48000, 1, 48000), request, path));
    const auto chapters = probe(path)["chapters"];
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0]["start"], 100);
    EXPECT_EQ(chapters[1]["start"], 24000);
}

TEST_F(ExportTools, KeptChunksDoNotDisturbReaders) {
    const std::vector<CarriedChunk> kept = {
        {riff::chunk_id("bext"), std::vector<std::uint8_t>(603, 1)},
        {riff::chunk_id("iXML"), {'<', 'x', '/', '>'}}};
    const auto audio = noise(44100, 2, 1000);
    const auto path = folder_ / "kept.wav";
    ASSERT_TRUE(export_file(audio, ExportFormat::wav(PcmFormat::F32), {}, kept, path));
    const auto samples = decode(path);
    ASSERT_EQ(samples.size(), 2000u);
    EXPECT_EQ(samples[1999], audio.channel(1)[999]);
}

}  // namespace
}  // namespace codec
