// Each check of the self-test over a damaged entry point of the sound stack:
// the damage must fail that check, with its message, and the run with it.

#include "app/services/selftest/selftest.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/services/app_info.hpp"
#include "base/tests/scratch_folder.hpp"

namespace {

using base::testing_support::ScratchFolder;
using selftest::Subsystems;
namespace fs = std::filesystem;

// Writes a copy of the audio with every sample scaled.
auto scaled_writer(Subsystems standard, codec::ExportKind kind, float scale) {
    // The closure holds its own copy of the table, so it stays valid after this function returns.
    // Calling the copy's writer also keeps the wrapper from calling itself once it has taken that
    // writer's place in another table.
    return
        [standard, kind, scale](codec::ByteSink& sink, const audio::AudioBuffer& audio,
                                const codec::ExportFormat& format, const codec::ExportMeta& meta) {
            // Other formats are written unscaled, so a row that damages one writer leaves the
            // others as they were.
            if (format.kind != kind) {
                return standard.write_audio_file(sink, audio, format, meta);
            }
            auto channels = audio.channels();
            for (auto& channel : channels) {
                for (float& sample : channel) {
                    sample *= scale;
                }
            }
            return standard.write_audio_file(
                sink, *audio::AudioBuffer::create(audio.sample_rate(), std::move(channels)), format,
                meta);
        };
}

// One row of the table below: a single damaged entry point, the check that has to notice it, and
// the message that check must give.
struct Damage {
    // Index into checks(), counted from 0, so 7 is the last of the eight.
    std::size_t check = 0;
    std::string what;
    // Receives a fresh standard table and replaces one entry in it.
    std::function<void(Subsystems&)> apply;
    std::string message;  // the failure's message, or its start when it ends with "…"
};

// Every check from 0 to 7 has at least one row. The wrappers capture `standard` by value and call
// through it, because a call through `s` would reach the replaced entry, which is the wrapper
// itself.
std::vector<Damage> damages() {
    const Subsystems standard = Subsystems::standard();
    return {
        {0, "a WAV writer that loses the last frame",
         [standard](Subsystems& s) {
             s.write_audio_file = [standard](codec::ByteSink& sink, const audio::AudioBuffer& audio,
                                             const codec::ExportFormat& format,
                                             const codec::ExportMeta& meta) {
                 // Only WAV audio loses its last frame: 48000 frames become 47999, the first
                 // number in the expected message.
                 const auto shorter = format.kind == codec::ExportKind::Wav
                                          ? audio.slice(0, audio.frames() - 1)
                                          : audio;
                 return standard.write_audio_file(sink, shorter, format, meta);
             };
         },
         "length: 47999 instead of 48000"},
        {0, "a WAV writer whose level is 0.01 % high",
         [standard](Subsystems& s) {
             // The factor leaves the length alone, so this damage shows only when the samples
             // themselves are compared.
             s.write_audio_file = scaled_writer(standard, codec::ExportKind::Wav, 1.0001f);
         },
         "largest difference: …"},
        {0, "a decoder whose samples are NaN",
         [standard](Subsystems& s) {
             s.decode = [standard](std::unique_ptr<codec::ByteSource> source,
                                   std::optional<std::string_view> extension,
                                   const session::DecodeLimits& limits) {
                 auto decoded = standard.decode(std::move(source), extension, limits);
                 // Comparisons with NaN are false, so a test of the form "difference > limit"
                 // would let these samples pass. The expected message requires the NaN to survive
                 // the search for the largest difference and be reported.
                 for (std::size_t c = 0; c < decoded->buffer.channel_count(); ++c) {
                     std::ranges::fill(decoded->buffer.channel_mut(c), std::nanf(""));
                 }
                 return decoded;
             };
         },
         "largest difference: nan instead of 0"},
        {1, "a FLAC writer that loses a tenth of the level",
         [standard](Subsystems& s) {
             // A sample of 0.5 is written as 0.45. The frame count stays right, so the level has
             // to give the damage away.
             s.write_audio_file = scaled_writer(standard, codec::ExportKind::Flac, 0.9f);
         },
         "peak: …"},
        {2, "an Opus decoder that keeps the encoder's pre-skip",
         [standard](Subsystems& s) {
             s.decode = [standard](std::unique_ptr<codec::ByteSource> source,
                                   std::optional<std::string_view> extension,
                                   const session::DecodeLimits& limits) {
                 auto decoded = standard.decode(std::move(source), extension, limits);
                 // An absent extension compares unequal to "opus", so audio decoded without a hint
                 // passes through unchanged. For Opus, 312 silent frames go in at the front, and
                 // 48000 + 312 gives the 48312 in the message.
                 if (decoded && extension == "opus") {
                     (void)decoded->buffer.insert_silence(0, 312);
                 }
                 return decoded;
             };
         },
         "length: 48312 instead of 48000"},
        {3, "a gain that does nothing",
         [standard](Subsystems& s) {
             s.apply_effect = [standard](audio::AudioBuffer& buffer, const session::Effect& effect,
                                         std::uint64_t start, std::uint64_t end) {
                 // Effects other than the gain still run, which pins the failure on the gain step.
                 // +6 dB is a factor of about 2, so a peak of 0.25 should reach about 0.5, and
                 // here it stays at 0.25.
                 if (!std::holds_alternative<session::Gain>(effect.settings)) {
                     standard.apply_effect(buffer, effect, start, end);
                 }
             };
         },
         "peak after +6 dB: 0.25 instead of 0.5"},
        {3, "a limiter that does nothing",
         [standard](Subsystems& s) {
             s.apply_effect = [standard](audio::AudioBuffer& buffer, const session::Effect& effect,
                                         std::uint64_t start, std::uint64_t end) {
                 // The gain still works here, so the check gets past its gain step and fails at
                 // the limiter, with the unlimited level of 0.9 in the message.
                 if (!std::holds_alternative<session::Limiter>(effect.settings)) {
                     standard.apply_effect(buffer, effect, start, end);
                 }
             };
         },
         "the limiter let 0.9 through"},
        {3, "a limiter that gives NaN",
         [standard](Subsystems& s) {
             s.apply_effect = [standard](audio::AudioBuffer& buffer, const session::Effect& effect,
                                         std::uint64_t start, std::uint64_t end) {
                 // The real limiter runs first, so one sample is the only thing wrong. It sits at
                 // index 100 of the second channel, so a check that read only the first channel,
                 // or whose peak search dropped NaN, would miss it.
                 standard.apply_effect(buffer, effect, start, end);
                 if (std::holds_alternative<session::Limiter>(effect.settings)) {
                     buffer.channel_mut(1)[100] = std::nanf("");
                 }
             };
         },
         "the limiter let nan through"},
        {4, "loudness matching that reports success and changes nothing",
         [](Subsystems& s) {
             // The returned figure is exactly the target, as if the match had been perfect. The
             // check can fail only by measuring the buffer again and not by trusting this result.
             s.match_loudness = [](audio::AudioBuffer&, double target, double) {
                 return std::expected<std::optional<double>, audio::AudioError>(target);
             };
         },
         "loudness: …"},
        {4, "a loudness meter that measures nothing",
         [standard](Subsystems& s) {
             s.analyze_loudness = [standard](const audio::AudioBuffer& audio) {
                 auto stats = standard.analyze_loudness(audio);
                 // The call still succeeds and keeps its other figures; only the integrated
                 // loudness is empty. The check has to treat that as a failure of its own kind,
                 // apart from an error or a wrong level.
                 stats->integrated_lufs.reset();
                 return stats;
             };
         },
         "no loudness was measured"},
        {5, "a spectral edit that changes nothing",
         [](Subsystems& s) {
             // Success is reported with the buffer untouched, so the tone's remaining level is the
             // only evidence.
             s.edit_region = [](audio::AudioBuffer&, const dsp::Region&, dsp::RegionOp) {
                 return std::expected<void, audio::AudioError>();
             };
         },
         "the tone stayed at …"},
        {6, "media that cannot be decoded",
         [](Subsystems& s) {
             // The decoder's own text, "no frames", is not what the check reports: the expected
             // message counts the sounds that could not be loaded.
             s.media_decoder = [](const fs::path&, const session::DecodeLimits&) {
                 return std::expected<audio::AudioBuffer, audio::AudioError>(
                     std::unexpected(audio::AudioError::damaged("no frames")));
             };
         },
         "6 sounds were not found"},
        {6, "a mixdown that stops at the session's first clip",
         [standard](Subsystems& s) {
             s.mixdown = [standard](const session::Session& session, session::MediaCache& cache) {
                 auto mix = standard.mixdown(session, cache);
                 // A failed mixdown is passed on as it is. The cut result is wrapped explicitly so
                 // that both branches have the same type.
                 return mix ? std::expected<audio::AudioBuffer, audio::AudioError>(
                                  mix->slice(0, 48000))
                            : mix;
             };
         },
         "the mix is 48000 frames, peak …"},
        {7, "a project file cut in half on its way back",
         [standard](Subsystems& s) {
             s.read_package = [standard](const fs::path& path) {
                 // The file is cut on disk before the real reader opens it, so the refusal comes
                 // from the reader itself.
                 fs::resize_file(path, fs::file_size(path) / 2);
                 return standard.read_package(path);
             };
         },
         "The file could not be opened."},
    };
}

// Compares whole messages unless the expected one ends with "…". So "peak: …" accepts "peak: "
// followed by anything, while "length: 47999 instead of 48000" must match exactly.
bool matches(const std::string& message, const std::string& expected) {
    constexpr std::string_view ELLIPSIS = "…";
    if (expected.ends_with(ELLIPSIS)) {
        // The ellipsis takes several bytes in UTF-8; size() counts bytes, so the whole character
        // is cut off.
        return message.starts_with(expected.substr(0, expected.size() - ELLIPSIS.size()));
    }
    return message == expected;
}

class SelfTest : public ::testing::Test {
protected:
    // selftest::run installs the descriptor itself, but most tests here call the checks or
    // run_checks directly and need it in place first.
    void SetUp() override { services::set_app(services::APP_INFO); }
    // A check that fails early leaves its folder for its next run.
    void TearDown() override {
        for (const auto* name : {"session", "project"}) {
            // temp_folder creates the folder when it is absent, so this lookup always ends in a
            // removal. The process id in the name keeps it to folders of this process.
            if (const auto folder = selftest::temp_folder(name)) {
                fs::remove_all(*folder);
            }
        }
    }
};

TEST_F(SelfTest, EachCheckFailsWhenItsSubsystemIsDamaged) {
    const auto checks = selftest::checks();
    for (const auto& damage : damages()) {
        // A new table for each row, so that damages do not add up.
        Subsystems subsystems = Subsystems::standard();
        damage.apply(subsystems);
        const auto& check = checks[damage.check];
        const auto outcome = check.run(subsystems);
        // Stops the test here, because a check that passed has no error to read; a wrong message
        // below lets the remaining rows run.
        ASSERT_FALSE(outcome.has_value()) << check.name << " passed with " << damage.what;
        EXPECT_TRUE(matches(outcome.error(), damage.message))
            << damage.what << ": " << outcome.error();
    }
}

TEST_F(SelfTest, EveryCheckPassesOverTheProgramsOwnSubsystems) {
    const auto report = selftest::run_checks(Subsystems::standard());
    EXPECT_EQ(report.failed, 0u) << report.text;
    // The platform is spelled out, so this expectation holds only for a 64-bit x86 Linux build.
    EXPECT_TRUE(report.text.starts_with("Vantro 1.2.1 self-test on linux x86_64\n"));
    EXPECT_TRUE(report.text.ends_with("\n8 of 8 checks passed\n"));
}

TEST_F(SelfTest, OneDamagedCheckFailsTheRunAndTheOthersStillRun) {
    Subsystems subsystems = Subsystems::standard();
    subsystems.edit_region = [](audio::AudioBuffer&, const dsp::Region&, dsp::RegionOp) {
        return std::expected<void, audio::AudioError>(
            std::unexpected(audio::AudioError::invalid("empty region")));
    };
    const auto report = selftest::run_checks(subsystems);
    EXPECT_EQ(report.failed, 1u);
    // The search is split around the duration, which differs from run to run.
    EXPECT_NE(report.text.find("\nFAIL  Remove a tone in the spectrum ("), std::string::npos);
    EXPECT_NE(report.text.find(" ms): invalid request: empty region\n"), std::string::npos)
        << report.text;
    // The session check comes after the spectral one, so its PASS line shows that the run went on
    // past the failure.
    EXPECT_NE(report.text.find("\nPASS  Save and open a session ("), std::string::npos);
    EXPECT_TRUE(report.text.ends_with("\n7 of 8 checks passed\n"));
}

TEST_F(SelfTest, AFailedCheckEndsTheRunWithExitCode1AfterWritingTheReport) {
    Subsystems subsystems = Subsystems::standard();
    subsystems.analyze_loudness = [](const audio::AudioBuffer&) {
        // Default stats carry no integrated loudness, which leads to the same message as the reset
        // in the table above.
        return std::expected<dsp::LoudnessStats, audio::AudioError>(dsp::LoudnessStats{});
    };
    const ScratchFolder folder;
    const auto report = folder.path() / "report.txt";
    EXPECT_EQ(selftest::run(report, subsystems), 1);
    std::ifstream in(report);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("): no loudness was measured\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n7 of 8 checks passed\n")) << text;
}

TEST_F(SelfTest, AMonoDecoderFailsTheThreeRoundTrips) {
    Subsystems subsystems = Subsystems::standard();
    const auto standard = Subsystems::standard();
    subsystems.decode = [standard](std::unique_ptr<codec::ByteSource> source,
                                   std::optional<std::string_view> extension,
                                   const session::DecodeLimits& limits) {
        auto decoded = standard.decode(std::move(source), extension, limits);
        // The mix to one channel happens after a successful decode, so the channel count must be
        // refused before any length or level is compared.
        decoded->buffer = *decoded->buffer.remix(1);
        return decoded;
    };
    for (std::size_t check = 0; check < 3; ++check) {
        const auto outcome = selftest::checks()[check].run(subsystems);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), "1 channels came back");
    }
}

TEST_F(SelfTest, AThrowingCheckFailsWithWhatItThrew) {
    Subsystems subsystems = Subsystems::standard();
    // The return type is written out because a body that only throws would be deduced as void.
    subsystems.analyze_loudness =
        [](const audio::AudioBuffer&) -> std::expected<dsp::LoudnessStats, audio::AudioError> {
        throw std::bad_alloc();
    };
    const auto report = selftest::run_checks(subsystems);
    EXPECT_NE(report.text.find("FAIL  Match loudness to the podcast target ("), std::string::npos);
    EXPECT_NE(report.text.find("): the check stopped: std::bad_alloc\n"), std::string::npos)
        << report.text;
}

TEST_F(SelfTest, TheTemporaryFolderStartsEmptyAndPrivate) {
    const auto first = selftest::temp_folder("unit");
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(first->filename(), "sound-selftest-unit-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // second call has to clear it.
    std::ofstream(*first / "leftover.wav") << "from an earlier run";
    const auto second = selftest::temp_folder("unit");
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_TRUE(fs::is_empty(*second));
    struct stat facts{};
    ASSERT_EQ(::stat(second->c_str(), &facts), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
    // TearDown does not know the name "unit", so the test removes this folder itself.
    fs::remove_all(*second);
}

}  // namespace
