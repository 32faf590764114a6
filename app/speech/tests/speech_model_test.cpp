/*
 * Runs the speech model loader and the real engine on tiny models built in memory, and tests the
 * file reader, the alignment presets and the log sink beside them. A built model comes with the
 * offsets of its sections and tensors, so a test can copy it, change a few bytes at a known place,
 * write it to the fixture's folder and load it. A failed load returns one general message, and the
 * precise reason goes to the log. Tests that need the reason therefore start capturing the log
 * before the load and take the records after it.
 */
#include "app/speech/speech_model.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/speech/model_file.hpp"
#include "app/speech/testing/tiny_model.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "sound/dsp/resample.hpp"
#include "sound/dsp/synth_voice.hpp"

namespace {

namespace fs = std::filesystem;
using speech_testing::tiny_model;
using speech_testing::tiny_parameters;
using speech_testing::write_file;

// The same text is expected for a damaged file and for a missing one, so it cannot tell the causes
// apart.
constexpr std::string_view LOAD_FAILED = "whisper: Failed to create a new whisper context.";

class SpeechModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("speech-model-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path write(const std::string& name, const std::string& bytes) const {
        const fs::path path = folder_ / name;
        write_file(path, bytes);
        return path;
    }

    fs::path folder_;
};

// Keeps the reported fractions in order, so that a test can check that the last one is exactly 1.
struct NeverCancelled : ml::Progress {
    std::vector<float> reported;
    void report(float fraction) override { reported.push_back(fraction); }
    bool is_cancelled() override { return false; }
};

// Turns to cancelled only once the engine has reported, so the cancel arrives while work is under
// way and not before it starts. Without a report the transcription would run to its end and the
// test would fail.
struct CancelledAtFirstReport : ml::Progress {
    bool asked = false;
    void report(float) override { asked = true; }
    bool is_cancelled() override { return asked; }
};

// Makes a synthetic voice of the given length and brings it to the sample rate the engine takes.
// The samples are copied into a new vector because the resampled sound ends with this function.
std::vector<float> speech_like(double seconds) {
    auto voice = dsp::synth_voice(seconds, 140.0F, 11);
    EXPECT_TRUE(voice.has_value());
    auto resampled = dsp::resample(*voice, ml::transcribe::SAMPLE_RATE);
    EXPECT_TRUE(resampled.has_value());
    const auto channel = resampled->channel(0);
    return {channel.begin(), channel.end()};
}

// The words a tiny model produces are of no interest, so only the shape of the result is checked:
// times in order, inside the sound, and no empty words or segments.
TEST_F(SpeechModel, TheRealEngineTranscribesATinyModelToTheEnd) {
    const fs::path path = write("ggml-tiny-test.bin", tiny_model(tiny_parameters()).bytes);
    auto model = ml::load_speech_model(path.string());
    ASSERT_TRUE(model.has_value()) << model.error().display();

    const std::vector<float> samples = speech_like(2.0);
    NeverCancelled progress;
    auto transcript = (*model)->transcribe(samples, std::nullopt, progress);
    ASSERT_TRUE(transcript.has_value()) << transcript.error().display();
    // This has to stop the test when nothing was reported, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(progress.reported.empty());
    EXPECT_EQ(progress.reported.back(), 1.0F);
    double previous_start = 0;
    for (const ml::transcribe::Segment& segment : transcript->segments) {
        EXPECT_FALSE(segment.words.empty());
        EXPECT_GE(segment.start, previous_start);
        EXPECT_LE(segment.start, segment.end);
        // The sound lasts 2.0 seconds, so no segment or word may end later than that.
        EXPECT_LE(segment.end, 2.0);
        for (const ml::transcribe::Word& word : segment.words) {
            EXPECT_FALSE(word.text.empty());
            EXPECT_GE(word.start, 0.0);
            EXPECT_LE(word.start, word.end);
            EXPECT_LE(word.end, 2.0);
        }
        // Segments are compared by their starts alone; one may begin before the previous one ends.
        previous_start = segment.start;
    }
}

TEST_F(SpeechModel, ACancelStopsTheEngineInsideItsPiece) {
    const fs::path path = write("ggml-tiny-test.bin", tiny_model(tiny_parameters()).bytes);
    auto model = ml::load_speech_model(path.string());
    ASSERT_TRUE(model.has_value()) << model.error().display();
    const std::vector<float> samples = speech_like(20.0);
    CancelledAtFirstReport progress;
    auto transcript = (*model)->transcribe(samples, std::nullopt, progress);
    // A cancelled run gives an error and not the part transcribed so far.
    ASSERT_FALSE(transcript.has_value());
    EXPECT_EQ(transcript.error(), ml::Error::cancelled());
}

// One way to spoil a model: the name labels a failure in the test's output, and apply edits the
// copy it is given, using that model's own offsets.
struct Damage {
    const char* name;
    std::function<void(speech_testing::ModelBytes&)> apply;
};

// Writes the value with its lowest byte first, whatever the machine's own order: 99 becomes 63 00
// 00 00 in hex. The cast to unsigned keeps the shifts well defined for negative values. The four
// bytes at the offset must already exist.
void set_int32(std::string& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    }
}

// Offsets of the header's values: magic, then n_vocab at 4 ... ftype at 44.
constexpr std::size_t N_VOCAB_AT = 4;
// Each header value takes four bytes, so ten of them, the magic included, come before this one.
constexpr std::size_t N_MELS_AT = 40;
constexpr std::size_t FTYPE_AT = 44;

TEST_F(SpeechModel, DamagedFilesFailTheLoadAndNeverReachTheLibrary) {
    // The cuts fall both inside a section and exactly on its end, because a file that stops on a
    // boundary has no half-read value to give it away. The vocabulary count is the four bytes at
    // filters_end, and the first token's length is the next four. The huge counts must be refused
    // as well as the short files.
    const std::vector<Damage> damages{
        {"empty", [](auto& m) { m.bytes.clear(); }},
        {"cut in the header", [](auto& m) { m.bytes.resize(m.header_end - 6); }},
        {"cut in the mel filters", [](auto& m) { m.bytes.resize(m.filters_end - 100); }},
        {"cut in the vocabulary", [](auto& m) { m.bytes.resize(m.vocabulary_end - 3); }},
        {"cut after the vocabulary", [](auto& m) { m.bytes.resize(m.vocabulary_end); }},
        {"cut in a tensor", [](auto& m) { m.bytes.resize(m.first_tensor_end - 10); }},
        {"a tensor missing", [](auto& m) { m.bytes.resize(m.first_tensor_end); }},
        {"cut in the last tensor", [](auto& m) { m.bytes.resize(m.bytes.size() - 1); }},
        {"bytes after the last tensor", [](auto& m) { m.bytes += "junk"; }},
        {"wrong magic", [](auto& m) { m.bytes[0] = 'X'; }},
        {"unknown weight type", [](auto& m) { set_int32(m.bytes, FTYPE_AT, 99); }},
        {"32-bit weights", [](auto& m) { set_int32(m.bytes, FTYPE_AT, 0); }},
        {"huge mel count", [](auto& m) { set_int32(m.bytes, N_MELS_AT, 1 << 30); }},
        {"huge vocabulary count", [](auto& m) { set_int32(m.bytes, m.filters_end, 0x7FFFFFFF); }},
        {"huge token length", [](auto& m) { set_int32(m.bytes, m.filters_end + 4, 0x7FFFFFFF); }},
        {"vocabulary size outside the range", [](auto& m) { set_int32(m.bytes, N_VOCAB_AT, 10); }},
        {"filters of another size", [](auto& m) { set_int32(m.bytes, m.header_end + 4, 400); }},
    };
    const speech_testing::ModelBytes whole = tiny_model(tiny_parameters());
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each damage starts from a fresh copy, so that damages do not add up and hide which one
        // was refused.
        speech_testing::ModelBytes model = whole;
        damage.apply(model);
        const fs::path path = write("ggml-damaged.bin", model.bytes);
        // Capturing starts just before the load, so the records belong to this damage and the last
        // one is the load's own error.
        base::testing_support::start_capturing_log();
        auto loaded = ml::load_speech_model(path.string());
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().kind, ml::Error::Kind::Model);
        EXPECT_EQ(loaded.error().text, LOAD_FAILED);
        const auto records = base::testing_support::take_captured_log();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().level, base::log::Level::Error);
        EXPECT_EQ(records.back().target, "whisper");
    }
}

// Bits of values that are not numbers, as the file stores them.
constexpr std::uint16_t HALF_NAN = 0x7e00;
// In these formats an exponent with all bits set and a zero fraction is infinity; a fraction that
// is not zero, as in 0x7e00, makes it a NaN.
constexpr std::uint16_t HALF_INFINITY = 0x7c00;
constexpr std::uint32_t FLOAT_NAN = 0x7fc00000;
// The top bit is the sign, so this is 0x7f800000, plus infinity, made negative.
constexpr std::uint32_t FLOAT_MINUS_INFINITY = 0xff800000;

// Overwrites as many bytes as the type of the constant has: two for a half float, four for a
// float. The copy works at any offset, aligned or not, but uses the machine's own byte order,
// unlike set_int32. The bytes must lie inside the string.
template <class Bits>
void put_bits(std::string& bytes, std::size_t at, Bits bits) {
    std::memcpy(bytes.data() + at, &bits, sizeof bits);
}

TEST_F(SpeechModel, AModelWithValuesThatAreNotNumbersIsRefusedNamingWhere) {
    struct Case {
        const char* name;
        std::function<void(speech_testing::ModelBytes&)> apply;
        // The expected end of the last log message, which has to name the tensor or the filters at
        // fault.
        std::string_view reason;
    };
    // The values sit past the start of their tensors, so a check of the
    // first values alone would miss them.
    const auto tensor = [](const speech_testing::ModelBytes& m, std::string_view name) {
        // The name must be one of the model's tensors, since the result of find is used without a
        // test.
        return m.tensor_data.find(name)->second;
    };
    const std::vector<Case> cases{
        {"a mel filter", [](auto& m) { put_bits(m.bytes, m.filters_end - 4, FLOAT_NAN); },
         "the mel filters hold values that are not numbers"},
        {"a token embedding",
         [&](auto& m) {
             // A row is 64 half floats of two bytes, so this is the first value of row 30,000,
             // which is 3,840,000 bytes into the tensor.
             put_bits(m.bytes, tensor(m, "decoder.token_embedding.weight") + 64 * 2 * 30000,
                      HALF_NAN);
         },
         "the tensor decoder.token_embedding.weight holds values that are not numbers"},
        {"a convolution weight",
         [&](auto& m) {
             // The value with index 1,000, as each takes two bytes. Infinity has to be refused
             // just as a NaN is.
             put_bits(m.bytes, tensor(m, "encoder.conv1.weight") + 2 * 1000, HALF_INFINITY);
         },
         "the tensor encoder.conv1.weight holds values that are not numbers"},
        {"the last layer norm weight",
         [&](auto& m) { put_bits(m.bytes, tensor(m, "decoder.ln.weight") + 4 * 63, FLOAT_NAN); },
         "the tensor decoder.ln.weight holds values that are not numbers"},
        {"a positional embedding",
         [&](auto& m) {
             // These values are full floats, so a row takes 256 bytes and row 1,499 starts 383,744
             // bytes in.
             put_bits(m.bytes, tensor(m, "encoder.positional_embedding") + 4 * 64 * 1499,
                      FLOAT_MINUS_INFINITY);
         },
         "the tensor encoder.positional_embedding holds values that are not numbers"},
    };
    const speech_testing::ModelBytes whole = tiny_model(tiny_parameters());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        speech_testing::ModelBytes model = whole;
        c.apply(model);
        const fs::path path = write("ggml-tiny-test.bin", model.bytes);
        base::testing_support::start_capturing_log();
        auto loaded = ml::load_speech_model(path.string());
        const auto records = base::testing_support::take_captured_log();
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().text, LOAD_FAILED);
        ASSERT_FALSE(records.empty());
        // Only the end is compared, so text in front of the reason does not matter. The whole
        // message is printed on a failure.
        EXPECT_TRUE(records.back().message.ends_with(c.reason)) << records.back().message;
    }
}

TEST_F(SpeechModel, AQuantisedBlockWhoseScaleIsNotANumberIsRefused) {
    ml::speech::HyperParameters params = tiny_parameters();
    params.ftype = 7;  // blocks of 32 eight-bit values behind a half-float scale
    speech_testing::ModelBytes model = tiny_model(params);
    // Opens and checks the file without the engine, so the reason comes back as the error and need
    // not be read from the log. The failed open spells out its return type because both returns of
    // a lambda must have the same one.
    const auto check = [&](const std::string& bytes) {
        const fs::path path = write("ggml-q8.bin", bytes);
        auto file = ml::speech::ModelFile::open(path.string());
        if (!file) {
            return std::expected<ml::speech::HyperParameters, std::string>(
                std::unexpected(file.error()));
        }
        return ml::speech::check_model_file(*file);
    };
    // The unchanged model has to pass first; otherwise the refusal below could have a cause other
    // than the changed scale.
    ASSERT_TRUE(check(model.bytes).has_value()) << check(model.bytes).error();
    // The scale of a block in the middle of the embedding; a block is the
    // scale's two bytes and 32 values.
    const std::size_t block =
        model.tensor_data.find("decoder.token_embedding.weight")->second + 34 * 5000;
    // Block 5,000 starts 170,000 bytes into the tensor. The scale multiplies all 32 values of its
    // block, so a NaN there spoils them although their own bytes are unchanged.
    put_bits(model.bytes, block, HALF_NAN);
    const auto refused = check(model.bytes);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "the tensor decoder.token_embedding.weight holds values that are not numbers");
}

TEST_F(SpeechModel, AModelNamedLikeAReleasedOneRunsWithTheAlignmentItsHeadsAllow) {
    // One text layer of two heads, short of every preset (each name's
    // choice is the table test's), and the layers and heads the base
    // preset needs.
    ml::speech::HyperParameters aligned = tiny_parameters();
    aligned.n_text_layer = 6;
    aligned.n_text_head = 8;
    struct Case {
        std::string name;
        ml::speech::HyperParameters params;
    };
    // Both cases use the same file name. The first model is too small for the preset and must run
    // without it, while the second, with 6 layers of 8 heads, gets BaseEnglish.
    const std::vector<Case> cases{
        {"ggml-base.en.bin", tiny_parameters()},
        {"ggml-base.en.bin", aligned},
    };
    const std::vector<float> samples = speech_like(2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with " + std::to_string(c.params.n_text_layer) + " text layers");
        const fs::path path = write(c.name, tiny_model(c.params).bytes);
        auto model = ml::load_speech_model(path.string());
        ASSERT_TRUE(model.has_value()) << model.error().display();
        NeverCancelled progress;
        auto transcript = (*model)->transcribe(samples, std::nullopt, progress);
        ASSERT_TRUE(transcript.has_value()) << transcript.error().display();
        // Loading is not enough: a preset that does not fit the model might only show once the
        // engine runs, so each case goes through to the last report.
        EXPECT_EQ(progress.reported.back(), 1.0F);
    }
}

TEST_F(SpeechModel, PathsThatAreNotTextOrHoldAZeroAreRefusedFirst) {
    // The byte 0xff occurs nowhere in valid UTF-8. The error differs from the one for a missing
    // file, which shows that the path is refused for its text.
    auto not_text = ml::load_speech_model("/tmp/\xff\xfe.bin");
    ASSERT_FALSE(not_text.has_value());
    EXPECT_EQ(not_text.error(), (ml::Error{ml::Error::Kind::Model, "the model path is not text"}));
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length. As a plain C string the path would end at the zero and
    // arrive as /tmp/a. Those six characters have the indexes 0 to 5, hence the index 6 in the
    // message.
    auto zero = ml::load_speech_model("/tmp/a\0b.bin"sv);
    ASSERT_FALSE(zero.has_value());
    EXPECT_EQ(zero.error().text,
              "whisper: A null byte was detected in a user-provided string. Index: 6");
    // This path is proper text, so it gets past both refusals above and fails only at the load.
    auto missing = ml::load_speech_model((folder_ / "missing.bin").string());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, LOAD_FAILED);
}

TEST_F(SpeechModel, AModelFileGivesItsBytesInPiecesOfAnySizeAndTellsWhereItEnds) {
    // Longer than three of the file's buffers, so that pieces smaller than,
    // equal to and larger than a buffer all cross a buffer's edge.
    std::string bytes(200'003, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The pattern repeats after 251 bytes, which does not divide 65,536, so data taken from
        // the wrong buffer does not match by chance.
        bytes[i] = static_cast<char>((i * 7919) % 251);
    }
    const fs::path path = write("pieces.bin", bytes);
    // Each list adds up to 200,003. In the first, the piece of 65,535 starts at offset 4 and so
    // crosses the edge at 65,536; in the third, the pieces end exactly on the edges.
    const std::vector<std::vector<std::size_t>> readings{
        {1, 3, 65'535, 2, 65'536, 60'000, 8'826, 100},
        {200'003},
        {65'536, 65'536, 65'536, 3'395},
        {4, 4, 199'995},
    };
    auto file = ml::speech::ModelFile::open(path.string());
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_TRUE(file->is_regular());
    EXPECT_EQ(file->size(), bytes.size());
    for (const auto& pieces : readings) {
        SCOPED_TRACE(pieces.size());
        // Rewinding must also clear the ended state that the previous round left behind.
        file->rewind();
        std::string read;
        for (std::size_t piece : pieces) {
            EXPECT_FALSE(file->ended());
            std::string part(piece, '\0');
            // Cutting the part to the count returned makes a short read show up as missing bytes
            // in the comparison below.
            part.resize(file->read(part.data(), piece));
            read += part;
        }
        EXPECT_EQ(read, bytes);
        // Reading exactly to the end is not yet the end; the next read is.
        EXPECT_FALSE(file->ended());
        char past = 0;
        EXPECT_EQ(file->read(&past, 1), 0U);
        EXPECT_TRUE(file->ended());
    }
    // Skips and reads taking turns, across the buffer's edges.
    file->rewind();
    // The offset the file should have reached, counted here apart from the file. The skip of
    // 65,530 leads from 14 to 65,544 and the one of 70,000 from 65,563 to 135,563, so both cross
    // an edge.
    std::uint64_t at = 0;
    for (std::uint64_t skip : {5U, 65'530U, 1U, 70'000U}) {
        EXPECT_EQ(file->skip(skip), skip);
        at += skip;
        std::string part(9, '\0');
        ASSERT_EQ(file->read(part.data(), part.size()), part.size());
        EXPECT_EQ(part, bytes.substr(at, part.size()));
        at += part.size();
    }
    // A read or a skip across the end gives what is left.
    EXPECT_EQ(file->skip(bytes.size() - at - 4), bytes.size() - at - 4);
    std::string across(10, '\0');
    // Four bytes are left for a read of ten, so the count is 4 and, unlike a read that stops
    // exactly at the end, it sets the ended state.
    EXPECT_EQ(file->read(across.data(), across.size()), 4U);
    EXPECT_TRUE(file->ended());
    EXPECT_EQ(across.substr(0, 4), bytes.substr(bytes.size() - 4));
    file->rewind();
    EXPECT_EQ(file->skip(bytes.size() + 10), bytes.size());
    EXPECT_TRUE(file->ended());

    // Opening a folder succeeds, and it is the check that refuses it; a missing file already fails
    // to open.
    auto folder = ml::speech::ModelFile::open(folder_.string());
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->is_regular());
    EXPECT_EQ(ml::speech::check_model_file(*folder).error(), "the model is not a regular file");
    EXPECT_FALSE(ml::speech::ModelFile::open((folder_ / "missing.bin").string()).has_value());
}

TEST(AlignmentPreset, TheFirstMatchingPrefixOfTheFileNameWins) {
    using ml::AlignmentPreset;
    // A name such as ggml-small.en.bin also begins like the plain small model, so the English
    // preset has to win there. What follows the model's name, such as -q8_0, changes nothing, but
    // upper case does not match.
    const std::vector<std::pair<std::string_view, AlignmentPreset>> cases{
        {"ggml-large-v3-turbo-q5_0.bin", AlignmentPreset::LargeV3Turbo},
        {"ggml-small.en.bin", AlignmentPreset::SmallEnglish},
        {"ggml-small.en-q8_0.bin", AlignmentPreset::SmallEnglish},
        {"ggml-small.bin", AlignmentPreset::Small},
        {"ggml-base.en.bin", AlignmentPreset::BaseEnglish},
        {"ggml-base-q5_1.bin", AlignmentPreset::Base},
        {"ggml-medium.bin", AlignmentPreset::None},
        {"GGML-BASE.bin", AlignmentPreset::None},
        {"ggml-base\xff.bin", AlignmentPreset::None},
    };
    for (const auto& [name, preset] : cases) {
        EXPECT_EQ(ml::alignment_preset(name), preset) << name;
    }
}

TEST(AlignmentPreset, ANameSelectsItsPresetOnlyWhenTheModelHasItsLayersAndHeads) {
    using ml::AlignmentPreset;
    // Only the layers and heads differ from the tiny model, so they alone decide whether the
    // preset is given.
    const auto model = [](std::int32_t layers, std::int32_t heads) {
        ml::speech::HyperParameters params = tiny_parameters();
        params.n_text_layer = layers;
        params.n_text_head = heads;
        return params;
    };
    struct Case {
        std::string_view name;
        ml::speech::HyperParameters params;
        AlignmentPreset preset;
    };
    // The released models' own sizes, and each one short of a layer or a
    // head its preset names.
    const std::vector<Case> cases{
        {"ggml-base.en.bin", model(6, 8), AlignmentPreset::BaseEnglish},
        {"ggml-base.en.bin", model(5, 8), AlignmentPreset::None},
        {"ggml-base-q5_1.bin", model(6, 8), AlignmentPreset::Base},
        {"ggml-base-q5_1.bin", model(6, 7), AlignmentPreset::None},
        {"ggml-small.en.bin", model(12, 12), AlignmentPreset::SmallEnglish},
        {"ggml-small.en.bin", model(12, 11), AlignmentPreset::None},
        {"ggml-small.bin", model(12, 12), AlignmentPreset::Small},
        {"ggml-small.bin", model(10, 12), AlignmentPreset::None},
        {"ggml-large-v3-turbo.bin", model(4, 20), AlignmentPreset::LargeV3Turbo},
        {"ggml-large-v3-turbo.bin", model(3, 20), AlignmentPreset::None},
        {"ggml-large-v3-turbo.bin", model(4, 14), AlignmentPreset::None},
        {"ggml-medium.bin", model(24, 16), AlignmentPreset::None},
        {"ggml-base.en.bin", tiny_parameters(), AlignmentPreset::None},
    };
    // Both numbers must suffice: 12 layers with 11 heads lose the small English preset, and so do
    // 3 layers with 20 heads for the turbo one. A name without a preset gets none, however large
    // the model.
    for (const Case& c : cases) {
        EXPECT_EQ(ml::alignment_preset(c.name, c.params), c.preset)
            << c.name << " " << c.params.n_text_layer << " layers " << c.params.n_text_head
            << " heads";
    }
}

TEST(SpeechLogSink, LevelsAreMappedAndKnownNoticesLowered) {
    using base::log::Level;
    struct Case {
        int level;
        const char* text;
        // Without a value the sink must write nothing at all, as for a null text or one that is
        // empty once trimmed.
        std::optional<Level> written;
        std::string_view message;
    };
    // Spaces and newlines around the text are dropped, and a byte that is not UTF-8 becomes the
    // replacement character EF BF BD. The two ggml notices come in as a warning and an error but
    // are written at debug level, because their text is recognised.
    const std::vector<Case> cases{
        {1, "debug line\n", Level::Debug, "debug line"},
        {2, "  info line ", Level::Info, "info line"},
        {3, "warning", Level::Warn, "warning"},
        {4, "error", Level::Error, "error"},
        {5, "continued", Level::Trace, "continued"},
        {0, "none", Level::Trace, "none"},
        {3, "ggml: the tensor API is not supported here", Level::Debug,
         "ggml: the tensor API is not supported here"},
        {4, "ggml_metal_library_init_from_source: error compiling source x", Level::Debug,
         "ggml_metal_library_init_from_source: error compiling source x"},
        {4, "\n", std::nullopt, ""},
        {4, nullptr, std::nullopt, ""},
        {4, "bad \xff byte", Level::Error, "bad \xEF\xBF\xBD byte"},
    };
    for (const Case& c : cases) {
        base::testing_support::start_capturing_log();
        ml::speech::log_sink(c.level, c.text, nullptr);
        const auto records = base::testing_support::take_captured_log();
        if (!c.written) {
            EXPECT_TRUE(records.empty()) << c.level;
            // There is no record to compare in this case, and reading the first one below would go
            // past the end.
            continue;
        }
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0], (base::testing_support::CapturedRecord{*c.written, "whisper",
                                                                     std::string(c.message)}));
    }
}

}  // namespace
