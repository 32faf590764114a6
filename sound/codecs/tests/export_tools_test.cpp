// Exported files checked by the tools users meet them with: ffprobe reads
// their format, ffmpeg decodes their samples, libsndfile and sox read them
// without a warning.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/testing/tool_output/tool_output.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using namespace codec::testing;
using base::testing_support::command_output;

// Parses with exceptions turned off, so output that is no JSON comes back as a discarded value
// instead of throwing. The empty object returned then makes every later lookup through at() report
// its own failure, and the test runs on.
nlohmann::json probe(const fs::path& file) {
    auto parsed = nlohmann::json::parse(
        command_output(
            fmt::format("ffprobe -v error -show_streams -show_format -show_chapters -of json '{}'",
                        file.string())),
        nullptr, false);
    if (parsed.is_discarded()) {
        ADD_FAILURE() << "ffprobe gave no JSON for " << file;
        return nlohmann::json::object();
    }
    return parsed;
}

// The value at `pointer` ("/streams/0/codec_name") in a tool's JSON output.
// A missing one fails the running test and reads as null, so that the other
// tests still run.
nlohmann::json at(const nlohmann::json& document, const std::string& pointer) {
    const nlohmann::json::json_pointer path(pointer);
    // Looked up first because document.at() throws on a missing path, which would end the test
    // instead of adding one failure.
    if (!document.contains(path)) {
        ADD_FAILURE() << "no " << pointer << " in the tool's output";
        return nullptr;
    }
    return document.at(path);
}

// The number of entries at `pointer`, 0 when it is missing or no list.
std::size_t count_at(const nlohmann::json& document, const std::string& pointer) {
    // A missing entry has already been reported by at() and arrives here as null, which is no
    // array and so counts as 0.
    const auto value = at(document, pointer);
    return value.is_array() ? value.size() : 0;
}

// What libsndfile reports of the file, and whether it warned about anything
// (its warnings are the lines that begin with asterisks).
struct SndfileReport {
    std::string text;
    std::vector<std::string> warnings;
};

// Keeps the whole output for failure messages and frame counts, and picks the warnings out of it
// line by line.
SndfileReport sndfile_info(const fs::path& file) {
    SndfileReport report{command_output(fmt::format("sndfile-info '{}'", file.string())), {}};
    std::size_t start = 0;
    while (start < report.text.size()) {
        std::size_t end = report.text.find('\n', start);
        // A last line without a newline runs to the end of the text; `start` then lands past the
        // end and the loop stops.
        end = end == std::string::npos ? report.text.size() : end;
        std::string_view line(report.text.data() + start, end - start);
        // On a line that is empty or all spaces the search gives npos. Capping it at the line's
        // size leaves an empty line, where removing npos characters would be undefined.
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (line.starts_with("*")) {
            // Stored without its indentation, since the tests compare warnings as whole strings.
            report.warnings.emplace_back(line);
        }
        start = end + 1;
    }
    return report;
}

// What sox says of the file on its standard error (its warnings) and its
// length in frames.
std::string sox_warnings(const fs::path& file) {
    // The order of the redirections matters: standard error is first joined to the captured
    // output, and only then is standard output thrown away. The other way round both would be
    // lost.
    return command_output(fmt::format("sox --i -s '{}' 2>&1 >/dev/null", file.string()));
}

// The warnings the tools give for files that are right. libsndfile warns
// about every odd-sized "data" chunk, also of files it wrote itself (the
// pad byte follows as the format asks). sox, having read the extension of
// an extensible float format, looks for it a second time.
std::vector<std::string> sndfile_warnings_of_right_file(const ExportFormat& format,
                                                        std::size_t channels, std::size_t frames) {
    // Only 3-byte samples can make the size odd. In the shapes of the PCM test, 1 channel of 4801
    // frames at 24 bits gives 14403 bytes, which is odd, while 2 channels of 44101 frames give
    // 264606, which is even.
    const bool odd =
        format.kind == ExportKind::Wav && channels * frames * bytes_per_sample(format.pcm) % 2 != 0;
    if (odd) {
        return {"*** 'data' chunk should be an even number of bytes in length."};
    }
    return {};
}

std::string sox_warnings_of_right_file(const ExportFormat& format, std::size_t channels) {
    const bool extensible_float =
        format.kind == ExportKind::Wav && format.pcm == PcmFormat::F32 && channels > 2;
    return extensible_float ? "sox WARN wav: wave header missing extended part of fmt chunk\n" : "";
}

// Standard error is dropped so that a warning can't end up in front of the number. Output without
// a number makes stoull throw.
std::uint64_t sox_samples(const fs::path& file) {
    return std::stoull(command_output(fmt::format("sox --i -s '{}' 2>/dev/null", file.string())));
}

// The file decoded by ffmpeg to interleaved 32-bit float samples.
std::vector<float> decode(const fs::path& file) {
    const std::string bytes = command_output(
        fmt::format("ffmpeg -v error -i '{}' -f f32le -acodec pcm_f32le -", file.string()));
    // The division drops an incomplete sample at the end. Output with no samples gives an empty
    // vector, which the test of empty exports relies on.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
    // even for 0 bytes. The bytes are copied unchanged, so the host has to be little-endian like
    // the f32le output.
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    }
    return samples;
}

// Noise in [-1, 1) whose samples are 0 or at least 2^-8 in size, so that every
// one of them survives 32-bit integer samples exactly.
audio::AudioBuffer noise(std::uint32_t rate, std::size_t channels, std::size_t frames) {
    // The seed depends on the shape alone, so a repeated call with the same rate and channel count
    // gives the same noise, and a failure can be repeated.
    std::mt19937 random(static_cast<std::uint32_t>(rate + channels));
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (auto& channel : data) {
        for (auto& sample : channel) {
            const float x = uniform(random);
            // The limit is 2^-8. A float has 24 significant bits, so from 2^-8 up its smallest
            // step is 2^-31, just the step of a 32-bit integer sample. Smaller values could need
            // finer steps and would be rounded on export.
            sample = std::fabs(x) < 0.00390625f ? 0.0f : x;
        }
    }
    return buffer(rate, std::move(data));
}

// Gives each test a fresh folder and removes it with its contents afterwards, so files left by one
// test are not read by the next. Within a test, loops reuse file names and overwrite the file of
// the pass before.
class ExportTools : public ::testing::Test {
protected:
    void SetUp() override { folder_ = fresh_test_folder("vantro-tools"); }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// A format and what ffprobe should report for it. `sample_fmt` is the type ffmpeg decodes into,
// not the stored depth: ffmpeg has no 24-bit sample type, so 24-bit files show "s32" and `bits`
// tells them apart.
struct Variant {
    ExportFormat format;
    const char* codec_name;
    const char* sample_fmt;
    int bits;
    double step;  // one quantisation step, 0 where the samples come back exactly
};

// GoogleTest finds this by argument-dependent lookup and prints the codec name for a failing
// parameter instead of the bytes of the struct.
void PrintTo(const Variant& variant, std::ostream* out) {
    *out << variant.codec_name;
}

class PcmVariant : public ExportTools, public ::testing::WithParamInterface<Variant> {};

// Writes each format in three shapes, with and without dither, which makes six files per format.
// Each file is checked by ffprobe, libsndfile and sox, then decoded by ffmpeg and by our own
// decoder. The label names the shape and the dither in every failure.
TEST_P(PcmVariant, IsReadBackWithItsFormatAndSamples) {
    const Variant& variant = GetParam();
    struct Shape {
        std::uint32_t rate;
        std::size_t channels;
        std::size_t frames;
    };
    // The odd frame counts are deliberate edge cases: 4801 mono frames of 24 bits need a pad byte
    // after the data. Three channels bring in the extensible WAV header, for which sox gives its
    // extra warning on float files.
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
            ASSERT_EQ(count_at(info, "/streams"), 1u) << label;
            EXPECT_EQ(at(info, "/streams/0/codec_name"), variant.codec_name) << label;
            EXPECT_EQ(at(info, "/streams/0/sample_fmt"), variant.sample_fmt) << label;
            EXPECT_EQ(at(info, "/streams/0/bits_per_sample"), variant.bits) << label;
            // ffprobe writes the sample rate as a JSON string but bits and channels as numbers, so
            // only the rate is turned into text for the comparison.
            EXPECT_EQ(at(info, "/streams/0/sample_rate"), std::to_string(rate)) << label;
            EXPECT_EQ(at(info, "/streams/0/channels"), channels) << label;
            // The duration is counted in units of the stream's time base, which here is one frame.
            EXPECT_EQ(at(info, "/streams/0/duration_ts"), frames) << label;

            const auto sndfile = sndfile_info(path);
            EXPECT_EQ(sndfile.warnings,
                      sndfile_warnings_of_right_file(variant.format, channels, frames))
                << label << "\n"
                << sndfile.text;
            // The newline ends the number, so that 4801 can't match the beginning of 48010.
            EXPECT_TRUE(sndfile.text.contains(fmt::format("Frames      : {}\n", frames)))
                << label << "\n"
                << sndfile.text;
            EXPECT_EQ(sox_warnings(path), sox_warnings_of_right_file(variant.format, channels))
                << label;
            EXPECT_EQ(sox_samples(path), frames) << label;

            // Rounding stays within half a step; triangular dither adds less
            // than one more.
            const double tolerance = variant.step * (dither == Dithering::Triangular ? 1.5 : 0.5);
            const auto samples = decode(path);
            // The loops below index the written audio by the decoded position, so a longer result
            // would read past the end of a channel.
            ASSERT_EQ(samples.size(), frames * channels) << label;
            double worst = 0.0;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Interleaved position i belongs to channel i % channels and frame i / channels:
                // with 3 channels, position 7 is channel 1, frame 2.
                const float written = audio.channel(i % channels)[i / channels];
                worst = std::max(worst, std::fabs(double(samples[i]) - double(written)));
            }
            EXPECT_LE(worst, tolerance) << label;

            const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
            ASSERT_TRUE(ours) << label << ": " << ours.error().fmt();
            // Channel and frame counts are asserted before the loop that indexes by them.
            ASSERT_EQ(ours->channels(), channels) << label;
            ASSERT_EQ(ours->frames(), frames) << label;
            EXPECT_EQ(ours->sample_rate(), rate) << label;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Compared with ffmpeg's samples and without tolerance: both decoders must turn
                // the stored values into the same floats, even where rounding or dither moved them
                // away from the source.
                ASSERT_EQ(ours->buffer.channel(i % channels)[i / channels], samples[i]) << label;
            }
        }
    }
}

// The test names are the codec names without "pcm_", such as "s16le" and "s16be". The byte order
// at the end keeps the WAV and AIFF variants apart, since GoogleTest wants unique names.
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
    // Marker positions are in frames. ffprobe gives chapter starts in the same unit here, so 100
    // and 24000 come back unchanged, and the chapter ids count from 1.
    request.markers = {{"Intro", 100, 0, ""}, {"Verse", 24000, 4800, ""}};
    const auto path = folder_ / "tagged.wav";
    ASSERT_TRUE(export_document(noise(48000, 2, 48000), request, path));

    const auto info = probe(path);
    EXPECT_EQ(at(info, "/format/tags/title"), "Söng");
    EXPECT_EQ(at(info, "/format/tags/artist"), "Artist");
    EXPECT_EQ(at(info, "/format/tags/album"), "Album");
    EXPECT_EQ(at(info, "/format/tags/comment"), "A comment");
    // Both chapters must be there before their fields are worth looking up.
    ASSERT_EQ(count_at(info, "/chapters"), 2u);
    EXPECT_EQ(at(info, "/chapters/0/id"), 1);
    EXPECT_EQ(at(info, "/chapters/0/start"), 100);
    EXPECT_EQ(at(info, "/chapters/0/tags/title"), "Intro");
    EXPECT_EQ(at(info, "/chapters/1/id"), 2);
    EXPECT_EQ(at(info, "/chapters/1/start"), 24000);
    EXPECT_EQ(at(info, "/chapters/1/tags/title"), "Verse");
    EXPECT_EQ(at(info, "/streams/0/duration_ts"), 48000);
}

TEST_F(ExportTools, WavTagsAndCueMarkersAreSeenByOurDecoder) {
    ExportRequest request;
    request.format = ExportFormat::wav(PcmFormat::F32);
    request.title = "Söng";
    request.artist = "Artist";
    request.album = "Album";
    request.comment = "A comment";
    // Our decoder gives chapter starts in seconds: at 48000 Hz frame 4800 becomes 0.1 and frame
    // 24000 becomes 0.5.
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
    // Float samples are stored without rounding, so the decoded buffer has to equal the source
    // with no tolerance.
    EXPECT_EQ(decoded->buffer, audio);
}

TEST_F(ExportTools, EveryMarkerKeepsItsLabelWithNotesAndRegions) {
    ExportRequest request;
    request.format = ExportFormat::wav(PcmFormat::I16);
    // Covers a marker with a note, one with a note and a length, and a bare one. The extra data of
    // the first two must not cost a marker its label.
    request.markers = {
        {"Intro", 100, 0, "first take"}, {"Verse", 24000, 4800, "n"}, {"Outro", 40000, 0, ""}};
    const auto path = folder_ / "notes.wav";
    ASSERT_TRUE(export_document(noise(48000, 1, 48000), request, path));
    const auto info = probe(path);
    ASSERT_EQ(count_at(info, "/chapters"), 3u);
    const auto sndfile = sndfile_info(path);
    // 48000 mono frames of 16 bits make 96000 bytes, an even size, so even the pad byte warning
    // has no place here.
    EXPECT_EQ(sndfile.warnings, std::vector<std::string>{}) << sndfile.text;
    for (std::size_t i = 0; i < request.markers.size(); ++i) {
        const auto& marker = request.markers[i];
        const auto chapter = fmt::format("/chapters/{}", i);
        EXPECT_EQ(at(info, chapter + "/start"), marker.start) << marker.name;
        EXPECT_EQ(at(info, chapter + "/tags/title"), marker.name) << marker.name;
        // The label ids count from 1 while the loop counts from 0. The newline ends the name, so a
        // label with anything added to it does not match.
        EXPECT_TRUE(sndfile.text.contains(fmt::format("labl : {} : {}\n", i + 1, marker.name)))
            << marker.name << "\n"
            << sndfile.text;
    }
}

TEST_F(ExportTools, EmptyExportsWithMarkersAndTagsReopenEmpty) {
    ExportRequest request;
    request.title = "Nothing yet";
    // Both markers sit at frame 0, the only position in empty audio, so they can't be told apart
    // by place and must keep their order and names.
    request.markers = {{"Start", 0, 0, "a note"}, {"Later", 0, 0, ""}};
    for (const auto& format : {ExportFormat::wav(PcmFormat::I16), ExportFormat::wav(PcmFormat::I24),
                               ExportFormat::wav(PcmFormat::F32)}) {
        for (std::size_t channels : {1, 2, 8}) {
            const auto label =
                fmt::format("{} bits, {} channels", bits_per_sample(format.pcm), channels);
            const auto path = folder_ / "empty.wav";
            ASSERT_TRUE(export_document(noise(48000, channels, 0), request, path)) << label;

            const auto ours = decode_file(path, session::DecodeLimits::STANDARD);
            ASSERT_TRUE(ours) << label << ": " << ours.error().fmt();
            EXPECT_EQ(ours->frames(), 0u) << label;
            EXPECT_EQ(ours->channels(), channels) << label;
            EXPECT_EQ(ours->title, "Nothing yet") << label;
            EXPECT_EQ(ours->chapters.size(), 2u) << label;
            const auto opened = open_audio_file(path, "Chapter {n}");
            ASSERT_TRUE(opened) << label << ": " << opened.error().fmt();
            EXPECT_EQ(opened->audio.frames(), 0u) << label;
            EXPECT_EQ(opened->tags.title, "Nothing yet") << label;
            // Guards the two indexes below. The note is checked on this path, while the
            // decode_file result above is only asked for its number of chapters.
            ASSERT_EQ(opened->markers.size(), 2u) << label;
            EXPECT_EQ(opened->markers[0].name, "Start") << label;
            EXPECT_EQ(opened->markers[0].note, "a note") << label;
            EXPECT_EQ(opened->markers[1].name, "Later") << label;

            // ffmpeg must write no sample at all, not even one of silence.
            EXPECT_EQ(decode(path).size(), 0u) << label;
            const auto info = probe(path);
            EXPECT_EQ(at(info, "/format/tags/title"), "Nothing yet") << label;
            EXPECT_EQ(count_at(info, "/chapters"), 2u) << label;

            const auto sndfile = sndfile_info(path);
            EXPECT_EQ(sndfile.warnings, std::vector<std::string>{}) << label << "\n"
                                                                    << sndfile.text;
            EXPECT_TRUE(sndfile.text.contains("Frames      : 0\n")) << label << "\n"
                                                                    << sndfile.text;
            EXPECT_TRUE(sndfile.text.contains("labl : 2 : Later\n")) << label << "\n"
                                                                     << sndfile.text;
            EXPECT_EQ(sox_samples(path), 0u) << label;
        }
    }
}

// A shell command's exit status.
int status_of(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A command ended by a signal has no exit status; -1 differs from 0, so callers see it as a
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The samples of a file as raw little-endian signed integers of `bits`
// bits, by sox, or by `flac -d` for FLAC files.
fs::path raw_samples(const fs::path& file, int bits) {
    // The suffix is added to the full name, "dithered.flac" becoming "dithered.flac.raw", so files
    // with different extensions don't share a raw file.
    fs::path raw = file;
    raw += ".raw";
    // The byte order and sign given to flac match the sox options, which makes the two outputs
    // comparable byte for byte. The -f lets flac overwrite the raw file of an earlier call, needed
    // because exact cases convert the same file twice. `bits` steers only the sox branch; flac
    // writes the depth of the file.
    const std::string command =
        file.extension() == ".flac"
            ? fmt::format(
                  "flac -d -f -s --force-raw-format --endian=little --sign=signed -o '{}' "
                  "'{}'",
                  raw.string(), file.string())
            : fmt::format("sox '{}' -t raw -e signed -b {} -L '{}'", file.string(), bits,
                          raw.string());
    // An EXPECT because an ASSERT can't be used in a function that returns a value. The path is
    // returned even after a failure.
    EXPECT_EQ(status_of(command), 0) << command;
    return raw;
}

// cmp exits with 0 only for equal files. A difference and a file it can't read both give false, so
// a failed conversion shows up through the check in raw_samples instead.
bool same_bytes(const fs::path& a, const fs::path& b) {
    return status_of(fmt::format("cmp '{}' '{}'", a.string(), b.string())) == 0;
}

// Dither is for reducing resolution: a file of the depth written, untouched,
// reaches the new file bit for bit, its silence silent; audio processed or of
// more resolution is still dithered.
TEST_F(ExportTools, UntouchedSamplesAreWrittenExactlyAndOnlyOthersAreDithered) {
    struct Case {
        int source_bits;
        float gain;  // 1: untouched
        ExportFormat format;
        int bits;
        // True where the dithered export must equal the merely rounded one, which means that no
        // dither was added.
        bool exact;
    };
    // 16 bits fit into 24 without loss, so that row is exact, while 24 into 16 is not. A gain of
    // 0.8 takes 16-bit samples off their steps, 3 steps becoming 2.4, so they have to be rounded
    // and are dithered again.
    const Case cases[] = {
        {16, 1.0f, ExportFormat::wav(PcmFormat::I16), 16, true},
        {16, 1.0f, ExportFormat::flac(16), 16, true},
        {16, 1.0f, ExportFormat::aiff(PcmFormat::I16), 16, true},
        {24, 1.0f, ExportFormat::flac(24), 24, true},
        {16, 1.0f, ExportFormat::wav(PcmFormat::I24), 24, true},
        {24, 1.0f, ExportFormat::wav(PcmFormat::I16), 16, false},
        {24, 1.0f, ExportFormat::flac(16), 16, false},
        {16, 0.8f, ExportFormat::wav(PcmFormat::I16), 16, false},
        {16, 0.8f, ExportFormat::flac(16), 16, false},
    };
    for (const Case& c : cases) {
        const auto label = fmt::format("{}-bit source, gain {}, to {} {}", c.source_bits, c.gain,
                                       c.format.extension(), c.bits);
        // Noise, then a second of digital silence.
        const fs::path source = folder_ / fmt::format("source{}.wav", c.source_bits);
        ASSERT_EQ(status_of(fmt::format("sox -n -r 44100 -c 2 -b {} '{}' synth 3 pinknoise vol 0.5 "
                                        "pad 0 1",
                                        c.source_bits, source.string())),
                  0)
            << label;
        auto decoded = decode_file(source, session::DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded) << decoded.error().fmt();
        AudioBuffer audio = decoded->buffer;
        if (c.gain != 1.0f) {
            for (std::size_t ch = 0; ch < audio.channel_count(); ++ch) {
                for (float& sample : audio.channel_mut(ch)) {
                    sample *= c.gain;
                }
            }
        }
        ExportMeta meta;
        meta.dither = Dithering::Triangular;
        const fs::path dithered = folder_ / fmt::format("dithered.{}", c.format.extension());
        ASSERT_TRUE(export_file(audio, c.format, meta, {}, dithered)) << label;
        // The same audio without dither is the reference. Comparing two exports also works for the
        // cases that are not exact, where no source file holds the expected samples.
        meta.dither = Dithering::Off;
        const fs::path rounded = folder_ / fmt::format("rounded.{}", c.format.extension());
        ASSERT_TRUE(export_file(audio, c.format, meta, {}, rounded)) << label;

        const bool as_rounded =
            same_bytes(raw_samples(dithered, c.bits), raw_samples(rounded, c.bits));
        EXPECT_EQ(as_rounded, c.exact) << label;
        if (c.exact) {
            // Two equal exports could still both be wrong, so exact cases are also held against
            // the source. For the 16-bit source written at 24 bits, sox widens the source to 24
            // bits first, so both raw files have the same sample size.
            EXPECT_TRUE(same_bytes(raw_samples(dithered, c.bits), raw_samples(source, c.bits)))
                << label;
        }
    }
}

TEST_F(ExportTools, FlacFilesPassLibsndfileAndSox) {
    for (const std::uint16_t bits : {16, 24}) {
        for (const std::size_t channels : {1, 2, 6}) {
            const auto label = fmt::format("{} bits, {} channels", bits, channels);
            const auto path = folder_ / "x.flac";
            ExportMeta meta;
            meta.dither = Dithering::Triangular;
            meta.title = "Song";
            ASSERT_TRUE(export_file(noise(44100, channels, 10001), ExportFormat::flac(bits), meta,
                                    {}, path))
                << label;
            const auto sndfile = sndfile_info(path);
            // FLAC gets no allowance for known warnings: the list must be empty for every depth
            // and channel count.
            EXPECT_EQ(sndfile.warnings, std::vector<std::string>{}) << label << "\n"
                                                                    << sndfile.text;
            EXPECT_TRUE(sndfile.text.contains("Frames      : 10001\n")) << label << "\n"
                                                                        << sndfile.text;
            EXPECT_EQ(sox_warnings(path), "") << label;
            EXPECT_EQ(sox_samples(path), 10001u) << label;
        }
    }
}

TEST_F(ExportTools, KeptChunksDoNotDisturbReaders) {
    // The first chunk has an odd size, 603 bytes, so RIFF asks for a pad byte after it. Without
    // that byte a reader would look for the next chunk one byte off.
    const std::vector<CarriedChunk> kept = {
        {riff::chunk_id("bext"), std::vector<std::uint8_t>(603, 1)},
        {riff::chunk_id("iXML"), {'<', 'x', '/', '>'}}};
    const auto audio = noise(44100, 2, 1000);
    const auto path = folder_ / "kept.wav";
    ASSERT_TRUE(export_file(audio, ExportFormat::wav(PcmFormat::F32), {}, kept, path));
    const auto samples = decode(path);
    ASSERT_EQ(samples.size(), 2000u);
    // Position 1999 is the last sample, channel 1 of frame 999. With float storage it must match
    // exactly, which shows that the data neither moved nor was cut short.
    EXPECT_EQ(samples[1999], audio.channel(1)[999]);
}

}  // namespace
}  // namespace codec
