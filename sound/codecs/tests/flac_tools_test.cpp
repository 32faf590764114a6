// FLAC files we write, checked by the reference tools: `flac -t` verifies
// every frame's CRC and the MD5 of the samples, `flac -d` gives the samples
// back, `metaflac --list` shows the metadata blocks; our own decoder reads
// them too.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

#include <fmt/format.h>

#include "base/testing/tool_output/tool_output.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/codecs/export/pcm.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using namespace codec::testing;
using base::testing_support::command_output;

enum class Signal { Silence, FullScaleNoise, Sines };

// The noise seed depends only on the rate and the channel count, so the same arguments give the
// same buffer on every run. The buffer starts out as zeros, which is why Silence has nothing to
// do.
audio::AudioBuffer make_signal(Signal signal, std::uint32_t rate, std::size_t channels,
                               std::size_t frames) {
    std::mt19937 random(rate * 7 + static_cast<std::uint32_t>(channels));
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames, 0.0f));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            switch (signal) {
                case Signal::Silence:
                    break;
                case Signal::FullScaleNoise:
                    // Beyond the range as well, so that clipping happens.
                    data[c][i] = 1.05f * uniform(random);
                    break;
                case Signal::Sines: {
                    const double t = static_cast<double>(i) / rate;
                    // Channel 0 gets 110 Hz and channel 1 gets 220 Hz, so the channels of a stereo
                    // signal differ. The amplitudes 0.6 and 0.3 add up to at most 0.9, so unlike
                    // the noise this signal never clips.
                    const double f = 110.0 * static_cast<double>(c + 1);
                    data[c][i] =
                        static_cast<float>(0.6 * std::sin(2 * std::numbers::pi * f * t) +
                                           0.3 * std::sin(2 * std::numbers::pi * 3.1 * f * t));
                    break;
                }
            }
        }
    }
    return buffer(rate, std::move(data));
}

// The integers the file must hold: interleaved little-endian, as `flac -d`
// writes raw samples.
std::string expected_samples(const audio::AudioBuffer& audio, std::uint16_t bits,
                             Dithering dither) {
    // One dither state serves all channels, and quantize takes it along from sample to sample. The
    // loops must therefore run frame by frame with the channels inside; the other nesting would
    // change both the byte order and, with dithering on, the values.
    auto state = pcm::Dither::start(bits, dither);
    std::string bytes;
    for (std::size_t i = 0; i < audio.frames(); ++i) {
        for (std::size_t c = 0; c < audio.channel_count(); ++c) {
            // The unsigned cast makes the shifts below pick out two's complement bytes. At 24
            // bits, -2 becomes 0xFFFFFFFE and is written as FE FF FF; the top byte is dropped
            // because only bits / 8 bytes are kept.
            const auto value =
                static_cast<std::uint32_t>(pcm::quantize(state, audio.channel(c)[i]));
            for (unsigned b = 0; b < bits / 8u; ++b) {
                bytes.push_back(static_cast<char>(value >> (8 * b)));
            }
        }
    }
    return bytes;
}

std::string decoded_samples(const fs::path& file) {
    // The raw format has no header, so the output is the bare samples and can be compared byte for
    // byte. The endian and sign options must stay in step with the bytes that expected_samples
    // builds.
    return command_output(fmt::format(
        "flac -d -s -c --force-raw-format --endian=little --sign=signed '{}'", file.string()));
}

// `flac -t` fails the command, and so the test, on a bad CRC or MD5 and on
// anything it would only warn about.
void test_with_flac(const fs::path& file) {
    // The redirect joins what flac prints on stderr to its standard output, so its complaints
    // arrive with the command's output.
    command_output(fmt::format("flac -t -s -w '{}' 2>&1", file.string()));
}

// Gives every test a folder for its files. GoogleTest runs TearDown after a failed ASSERT as well,
// so the files go away however the test ends.
class FlacTools : public ::testing::Test {
protected:
    void SetUp() override { folder_ = fresh_test_folder("vantro-flac"); }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(FlacTools, EveryShapeDecodesToTheSamplesWritten) {
    const std::pair<Signal, const char*> signals[] = {
        {Signal::Silence, "silence"}, {Signal::FullScaleNoise, "noise"}, {Signal::Sines, "sines"}};
    // Two depths, two channel counts, four rates and three signals make 48 files. They all use the
    // same path, so each export replaces the file before it, and the label is what tells a failing
    // combination apart.
    for (const std::uint16_t bits : {16, 24}) {
        for (const std::size_t channels : {1u, 2u}) {
            for (const std::uint32_t rate : {8000u, 44100u, 96000u, 192000u}) {
                for (const auto& [signal, name] : signals) {
                    const auto label =
                        fmt::format("{} bit, {} ch, {} Hz, {}", bits, channels, rate, name);
                    // Two full blocks and an odd rest.
                    const auto audio = make_signal(signal, rate, channels, 2 * 4096 + 1001);
                    const auto path = folder_ / "x.flac";
                    const auto written = export_file(audio, ExportFormat::flac(bits), {}, {}, path);
                    ASSERT_TRUE(written) << label << ": " << written.error().fmt();
                    test_with_flac(path);
                    // The expected bytes go through pcm::quantize too, so noise beyond full scale
                    // is clipped there by the same rule as in a correct export.
                    ASSERT_EQ(decoded_samples(path), expected_samples(audio, bits, Dithering::Off))
                        << label;
                }
            }
        }
    }
}

// Noise whose level rises by a quarter of a bit every 4096-frame block, from
// 14 to 18 bits of a 24-bit sample: the blocks' largest Rice parameters step
// through 15, the first that needs the five-bit parameter field.
audio::AudioBuffer noise_rising_through_rice_parameter_15() {
    constexpr std::size_t blocks = 16;
    std::mt19937 random(15);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(blocks * 4096);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The integer division gives the block number, so the level is constant within a block. It
        // runs from 14.0 in block 0 to 14 + 0.25 * 15 = 17.75 in block 15.
        const double bits = 14.0 + 0.25 * static_cast<double>(i / 4096);
        // Full scale of a 24-bit sample is 2^23 steps, so an amplitude of 2^(bits - 23) spans
        // 2^bits steps either way: at 14 bits that is 2^-9, or 16384 steps.
        samples[i] = static_cast<float>(std::exp2(bits - 23.0)) * uniform(random);
    }
    return buffer(48000, {std::move(samples)});
}

TEST_F(FlacTools, LoudNoiseReachingRiceParameter15DecodesToTheSamplesWritten) {
    const auto audio = noise_rising_through_rice_parameter_15();
    const auto path = folder_ / "rice.flac";
    ASSERT_TRUE(export_file(audio, ExportFormat::flac(24), {}, {}, path));
    test_with_flac(path);
    ASSERT_EQ(decoded_samples(path), expected_samples(audio, 24, Dithering::Off));
    // The reference tool has accepted the file by now, so a difference from here on points at our
    // decoder and not at the writer.
    const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(ours) << ours.error().fmt();
    ASSERT_EQ(ours->frames(), audio.frames());
    auto state = pcm::Dither::start(24, Dithering::Off);
    for (std::size_t i = 0; i < audio.frames(); ++i) {
        const auto written = pcm::quantize(state, audio.channel(0)[i]);
        // A float has 24 significant bits and holds every 24-bit sample exactly, so multiplying by
        // 2^23 gives back the written integer and lround only changes the type.
        ASSERT_EQ(std::lround(ours->buffer.channel(0)[i] * 8388608.0), written) << "frame " << i;
    }
}

TEST_F(FlacTools, StreamsAroundOneBlockDecodeToTheSamplesWritten) {
    // The lengths cover a lone sample, a block one short of full, a full one, and 4097, which
    // leaves a second block of a single frame.
    for (const std::size_t frames : {1u, 2u, 100u, 4095u, 4096u, 4097u}) {
        for (const std::size_t channels : {1u, 2u}) {
            const auto audio = make_signal(Signal::Sines, 44100, channels, frames);
            const auto path = folder_ / "short.flac";
            ASSERT_TRUE(export_file(audio, ExportFormat::flac(16), {}, {}, path));
            test_with_flac(path);
            ASSERT_EQ(decoded_samples(path), expected_samples(audio, 16, Dithering::Off))
                << frames << " frames, " << channels << " ch";
            const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
            ASSERT_TRUE(ours) << ours.error().fmt();
            EXPECT_EQ(ours->frames(), frames);
        }
    }
}

TEST_F(FlacTools, DitheredLongStereoDecodesToTheDitheredSamples) {
    // Several pool windows, so that frames from many tasks meet in order.
    const auto audio = make_signal(Signal::Sines, 48000, 2, 1'500'001);
    const auto path = folder_ / "long.flac";
    ExportMeta meta;
    meta.dither = Dithering::Triangular;
    ASSERT_TRUE(export_file(audio, ExportFormat::flac(24), meta, {}, path));
    test_with_flac(path);
    // The expected bytes come from one dither state run from the first sample to the last. The
    // export must give the same sequence across all its windows; restarting or reordering the
    // noise at a window's edge would show here.
    EXPECT_EQ(decoded_samples(path), expected_samples(audio, 24, Dithering::Triangular));
    const std::string summary = command_output(
        fmt::format("metaflac --show-total-samples --show-md5sum '{}'", path.string()));
    // metaflac prints one value per line in the order of the options, so the first line is the
    // sample count. The MD5 on the next line has already been checked by flac -t.
    EXPECT_EQ(summary.substr(0, summary.find('\n')), "1500001");
}

TEST_F(FlacTools, MetaflacListsOurTagsChaptersAndPicture) {
    ExportRequest request;
    request.format = ExportFormat::flac(16);
    // The title holds an equals sign because a comment is stored as NAME=value: only the first one
    // separates, and the rest belongs to the value.
    request.title = "Söng = one";
    request.artist = "Artist";
    request.album = "Album";
    request.comment = "line one\nline two";
    // Frame 72000 at 48000 Hz is 1.5 seconds, hence 00:00:01.500 below. That marker has no name
    // and gets no NAME comment, so four tags, two times and one name make the seven comments
    // expected.
    request.markers = {{"Intro", 0, 0, ""}, {"", 72000, 0, ""}};
    request.chapters = true;
    auto image = std::make_shared<std::vector<std::byte>>();
    for (const int byte : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}) {
        image->push_back(static_cast<std::byte>(byte));
    }
    // Fills the image up to the 1000 bytes that the listing must report as its data length.
    image->resize(1000, std::byte{0x42});
    request.picture = std::make_shared<const Picture>(Picture{image, PictureFormat::Png});
    const auto path = folder_ / "tagged.flac";
    const auto audio = make_signal(Signal::Sines, 48000, 2, 96000);
    ASSERT_TRUE(export_document(audio, request, path));
    test_with_flac(path);

    const std::string listing = command_output(fmt::format("metaflac --list '{}'", path.string()));
    // Each text is looked up on its own, so the order of the comments is held by the numbers in
    // their brackets. The description entry ends in a line break right after the space, which
    // makes it match only an empty description.
    for (const char* line : {
             "type: 0 (STREAMINFO)",
             "type: 4 (VORBIS_COMMENT)",
             "vendor string: audio-core",
             "comments: 7",
             "comment[0]: TITLE=Söng = one",
             "comment[1]: ARTIST=Artist",
             "comment[2]: ALBUM=Album",
             "comment[3]: COMMENT=line one\nline two",
             "comment[4]: CHAPTER001=00:00:00.000",
             "comment[5]: CHAPTER001NAME=Intro",
             "comment[6]: CHAPTER002=00:00:01.500",
             "type: 6 (PICTURE)",
             "is last: true",
             "type: 3 (Cover (front))",
             "MIME type: image/png",
             "description: \n",
             "data length: 1000",
         }) {
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin:\n" << listing;
    }
    EXPECT_EQ(listing.find("type: 1 (PADDING)"), std::string::npos);

    const auto exported = folder_ / "cover.png";
    command_output(
        fmt::format("metaflac --export-picture-to='{}' '{}'", exported.string(), path.string()));
    std::ifstream in(exported, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The sizes must agree before the comparison below, since std::equal takes its length from the
    // first range alone and would read past the end of a shorter image.
    ASSERT_EQ(bytes.size(), image->size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->begin(),
                           [](char a, std::byte b) { return static_cast<std::byte>(a) == b; }));

    // The same file is read back by our decoder, which must find the tags and the picture where
    // the reference tool found them.
    const auto decoded = decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->title, "Söng = one");
    EXPECT_EQ(decoded->artist, "Artist");
    EXPECT_EQ(decoded->album, "Album");
    ASSERT_TRUE(decoded->picture);
    EXPECT_EQ(*decoded->picture->bytes, *image);
    EXPECT_EQ(decoded->frames(), audio.frames());
}

}  // namespace
}  // namespace codec
