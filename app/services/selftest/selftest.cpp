/*
 * Runs a fixed list of checks on audio and project code and reports each as passed or failed with
 * its time. run names the app, has run_checks build the report text, sends that text to standard
 * output and an optional file, and turns the result into the exit code. The checks reach much of
 * the tested code through the function table in Subsystems, so a caller can put other functions in
 * place of the standard ones. A check returns an empty Outcome for success or a message for
 * failure, and one failure does not stop the others.
 */
#include "app/services/selftest/selftest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "app/services/app_info.hpp"
#include "base/files.hpp"
#include "sound/codecs/decode/general_decoder.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/decode/pcm_header.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/demo/demo.hpp"
#include "sound/dsp/effects/apply_effect.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/dsp/synth_voice.hpp"

namespace selftest {

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr std::string_view ARCHITECTURE = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view ARCHITECTURE = "aarch64";
#else
#error "name this architecture in the self-test's header"
#endif
constexpr std::string_view OPERATING_SYSTEM = "linux";

// Frames per second in the expected lengths: a tone of one second must come back as 48000 frames.
constexpr std::uint32_t RATE = 48000;

// The one message of the comparisons: "{label}: {measured} instead of {expected}".
template <class Measured, class Expected>
std::unexpected<std::string> differs(std::string_view label, Measured measured, Expected expected) {
    return std::unexpected(fmt::format("{}: {} instead of {}", label, measured, expected));
}

std::unexpected<std::string> failed(const AudioError& error) {
    return std::unexpected(error.fmt());
}

// The larger magnitude, where a NaN on either side wins: a processor or
// decoder that gives NaN must fail the comparison it feeds, not pass it.
float larger_magnitude(float largest, float value) {
    // std::max alone would lose a NaN: every comparison with NaN is false, so std::max(0.3f, NaN)
    // returns its first argument, 0.3.
    return std::isnan(largest) || std::isnan(value) ? std::numeric_limits<float>::quiet_NaN()
                                                    : std::max(largest, std::fabs(value));
}

// The largest magnitude over all channels.
float peak(const AudioBuffer& audio) {
    // A buffer without samples gives 0, which fails the checks that expect a peak near 0.5.
    float largest = 0.0f;
    for (const auto& channel : audio.channels()) {
        for (const float sample : channel) {
            largest = larger_magnitude(largest, sample);
        }
    }
    return largest;
}

// Sums in double, so many small squares lose little precision. A full-level measure for
// comparison: a steady sine of amplitude 0.4 gives about 0.283. An empty span gives 0 instead of
// dividing zero by zero.
float rms(std::span<const float> samples) {
    double sum = 0.0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
}

// One second at 440 Hz with amplitude 0.5. The WAV check makes it a second time to compare
// against, so it must give the same samples on every call.
AudioBuffer reference_tone() {
    return demo::test_tone(440.0f, 0.5f, 1.0f);
}

// No tags, picture or markers; dither on, chapters off.
codec::ExportMeta plain_meta() {
    codec::ExportMeta meta;
    meta.dither = codec::Dithering::Triangular;
    return meta;
}

// Removes a check's folder with everything in it; what stays is removed by
// the next run of the check.
void remove_folder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

Outcome wav_save_and_open(const Subsystems& subsystems) {
    const auto decoded =
        save_and_open(subsystems, codec::ExportFormat::wav(codec::PcmFormat::I24), "wav");
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    const auto reference = reference_tone();
    // Channel 0 exists here, since save_and_open has refused anything but two channels.
    const auto got = decoded->channel(0);
    const auto want = reference.channel(0);
    float largest = 0.0f;
    // Stops at the shorter of the two, so a short result is not read past its end; the length is
    // compared separately below.
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        largest = larger_magnitude(largest, got[i] - want[i]);
    }
    // Written as a negated "at most" because a NaN fails every comparison: "largest > limit" would
    // let it pass. A 24-bit step is 1/8388608, so the limit is about 84 steps, which leaves room
    // for rounding and dither.
    if (!(largest <= 0.00001f)) {
        return differs("largest difference", largest, 0);
    }
    // Without this test an empty channel would pass, as the loop above would have found a
    // difference of 0.
    if (got.size() != want.size()) {
        return differs("length", got.size(), want.size());
    }
    return {};
}

Outcome flac_save_and_open(const Subsystems& subsystems) {
    const auto decoded = save_and_open(subsystems, codec::ExportFormat::flac(24), "flac");
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    // FLAC itself is lossless, so only the rounding to 24 bits and the dither may move the peak:
    // about 0.4999 to 0.5001 passes.
    if (const float measured = peak(*decoded); !(std::fabs(measured - 0.5f) <= 0.0001f)) {
        return differs("peak", measured, 0.5);
    }
    return {};
}

Outcome opus_save_and_open(const Subsystems& subsystems) {
    const auto decoded = save_and_open(subsystems, codec::ExportFormat::opus(96), "opus");
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    // Opus codes whole packets and adds a lead-in at the start. Exactly 48000 frames come back
    // only when the lead-in and the padding at the end have been cut off.
    if (decoded->frames() != RATE) {
        return differs("length", decoded->frames(), RATE);
    }
    // Lossy coding changes the waveform, so the peak has a wider range than for FLAC, about 0.42
    // to 0.58.
    if (const float measured = peak(*decoded); !(std::fabs(measured - 0.5f) <= 0.08f)) {
        return differs("peak", measured, 0.5);
    }
    return {};
}

Outcome amplify_and_limit(const Subsystems& subsystems) {
    auto quiet = demo::test_tone(440.0f, 0.25f, 0.5f);
    // 6.0206 dB is 20 * log10(2), a doubling: amplitude 0.25 becomes 0.5. The range from 0 to
    // frames() covers the whole tone.
    subsystems.apply_effect(quiet, session::Effect{session::Gain{6.0206f}}, 0, quiet.frames());
    if (const float measured = peak(quiet); !(std::fabs(measured - 0.5f) <= 0.01f)) {
        return differs("peak after +6 dB", measured, 0.5);
    }
    auto loud = demo::test_tone(440.0f, 0.9f, 0.5f);
    // The ceiling of -6 dB is an amplitude of 10^(-6/20), about 0.5012, and the tone comes in well
    // above it at 0.9. With 0.1 dB allowed on top, the limit below is 10^(-5.9/20), about 0.50699.
    subsystems.apply_effect(loud, session::Effect{session::Limiter{-6.0f, 0.0f, 100.0f}}, 0,
                            loud.frames());
    // The ceiling plus 0.1 dB.
    if (const float measured = peak(loud); !(measured <= 0.5069907f)) {
        return std::unexpected(fmt::format("the limiter let {} through", measured));
    }
    return {};
}

Outcome match_podcast_loudness(const Subsystems& subsystems) {
    constexpr double TARGET = -16.0;
    auto speech = dsp::synth_voice(6.0, 140.0f, 3);
    // If no speech could be made, an empty buffer takes its place, so the missing result is not
    // dereferenced and the check goes on with what matching and measuring make of it.
    AudioBuffer audio = speech ? std::move(*speech) : AudioBuffer::silent(RATE, 1, 0);
    if (auto matched = subsystems.match_loudness(audio, TARGET, -1.0); !matched) {
        return failed(matched.error());
    }
    // Measures the changed buffer anew, so the verdict rests on the audio itself and not on what
    // the matching reported.
    const auto stats = subsystems.analyze_loudness(audio);
    if (!stats) {
        return failed(stats.error());
    }
    // Integrated loudness leaves out blocks below a gate, so very quiet material may have none;
    // the value must be tested before it is read.
    if (!stats->integrated_lufs) {
        return std::unexpected(std::string("no loudness was measured"));
    }
    // Accepts -16.6 to -15.4.
    if (!(std::fabs(*stats->integrated_lufs - TARGET) <= 0.6)) {
        return differs("loudness", *stats->integrated_lufs, TARGET);
    }
    return {};
}

Outcome remove_spectral_tone(const Subsystems& subsystems) {
    auto tone = demo::test_tone(3000.0f, 0.4f, 1.0f);
    // At 48000 frames per second this is the middle half of the tone, 0.25 to 0.75 seconds, with
    // 500 Hz of room on either side of its 3000 Hz.
    const dsp::Region area{.start = 12000, .end = 36000, .low_hz = 2500.0f, .high_hz = 3500.0f};
    if (auto edited = subsystems.edit_region(tone, area, dsp::RegionOp::Remove); !edited) {
        return failed(edited.error());
    }
    // Well inside the area, away from its edges in time.
    const float left = rms(tone.channel(0).subspan(20000, 8000));
    // Measured over frames 20000 to 27999, 8000 away from either edge of the area. Untouched, the
    // tone would give about 0.283 there, so 0.02 asks for a cut of about 23 dB.
    if (!(left <= 0.02f)) {
        return std::unexpected(fmt::format("the tone stayed at {}", left));
    }
    return {};
}

Outcome mix_demo_session(const Subsystems& subsystems) {
    const auto folder = temp_folder("session");
    if (!folder) {
        return std::unexpected(folder.error());
    }
    // The session is built in the temporary folder, which therefore has to stay until the mix is
    // done.
    const auto session = subsystems.build_session(*folder);
    if (!session) {
        return std::unexpected(session.error());
    }
    session::MediaCache cache;
    const auto loaded =
        session::load_media(cache, *session->media, std::nullopt, session::DecodeLimits::STANDARD,
                            subsystems.media_decoder);
    // Missing, changed and undecodable sounds count alike: any of them would leave a gap in the
    // mix, which the rough test of length and peak below might not notice.
    const std::size_t not_found =
        loaded.missing.size() + loaded.changed.size() + loaded.failed.size();
    if (not_found != 0) {
        return std::unexpected(fmt::format("{} sounds were not found", not_found));
    }
    const auto mix = subsystems.mixdown(*session, cache);
    // Removed before the mix is examined, so a failed or too quiet mix leaves no folder behind.
    remove_folder(*folder);
    if (!mix) {
        return failed(mix.error());
    }
    const std::uint64_t frames = mix->frames();
    const float measured = peak(*mix);
    // Asks for at least 960000 frames, 20 seconds, and a peak that is clearly not silence. The
    // negated comparison makes a NaN peak fail as well.
    if (frames < 20 * std::uint64_t{RATE} || !(measured >= 0.05f)) {
        return std::unexpected(fmt::format("the mix is {} frames, peak {}", frames, measured));
    }
    return {};
}

constexpr std::string_view COULD_NOT_OPEN = "The file could not be opened.";

// The editor's English sentence for a project file that did not open.
std::string load_error_text(const project::OpenError& error) {
    // One overload for each kind of error. std::visit needs an answer for every alternative, so a
    // new kind without an overload here stops the build instead of going unreported.
    struct Texts {
        std::string operator()(const project::OpenError::Damaged&) const {
            return std::string(COULD_NOT_OPEN);
        }
        std::string operator()(const project::OpenError::Newer&) const {
            return "This file was made by a newer version. Update the app to open it.";
        }
        std::string operator()(const project::OpenError::OtherApp&) const {
            return "This file belongs to another app of the suite.";
        }
        std::string operator()(const project::OpenError::Unsupported&) const {
            return "This kind of file cannot be opened here.";
        }
        std::string operator()(const project::OpenError::TooLarge&) const {
            return "The file is too large to open.";
        }
        std::string operator()(const project::OpenError::Unreadable& unreadable) const {
            return fmt::format("{} ({})", COULD_NOT_OPEN, unreadable.text);
        }
    };
    return std::visit(Texts{}, error.value);
}

Outcome save_and_open_session(const Subsystems& subsystems) {
    const auto folder = temp_folder("project");
    if (!folder) {
        return std::unexpected(folder.error());
    }
    const auto path = subsystems.make_demo_document(*folder);
    if (!path) {
        return std::unexpected(path.error());
    }
    const auto opened = subsystems.read_package(*path);
    if (!opened) {
        return std::unexpected(load_error_text(opened.error()));
    }
    std::size_t tracks = 0;
    std::size_t markers = 0;
    // For a document of another kind get_if gives null, both counts stay 0, and the check fails
    // with "0 tracks and 0 markers came back".
    if (const auto* session = std::get_if<session::Session>(&opened->document.content)) {
        tracks = session->tracks->size();
        markers = session->markers->size();
    }
    remove_folder(*folder);
    // These counts belong to the demo document; when its tracks or markers change, they must
    // change with it.
    if (tracks != 4 || markers != 3) {
        return std::unexpected(fmt::format("{} tracks and {} markers came back", tracks, markers));
    }
    return {};
}

// The checks run and are reported in this order. The totals in the report come from the array's
// size, so a new check needs only its entry here.
constexpr std::array CHECKS{
    Check{"WAV 24-bit save and open", wav_save_and_open},
    Check{"FLAC save and open", flac_save_and_open},
    Check{"Opus save and open", opus_save_and_open},
    Check{"Amplify and limiter", amplify_and_limit},
    Check{"Match loudness to the podcast target", match_podcast_loudness},
    Check{"Remove a tone in the spectrum", remove_spectral_tone},
    Check{"Mix the demo session", mix_demo_session},
    Check{"Save and open a session", save_and_open_session},
};

// A check that throws (out of memory, say) fails with what it threw rather
// than end the run.
Outcome run_guarded(const Check& check, const Subsystems& subsystems) {
    try {
        return check.run(subsystems);
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("the check stopped: {}", error.what()));
    }
}

std::string system_text(int error) {
    return std::error_code(error, std::system_category()).message();
}

// Creates or empties the report file and writes the report. Anything but a
// regular file (a FIFO, a device) is refused before a byte is written, and
// only a regular file is truncated.
std::expected<void, std::string> write_report(const fs::path& path, std::string_view text) {
    // O_NONBLOCK keeps the open from waiting for a reader when the path names a FIFO. There is no
    // O_TRUNC, because the type of the file is not known yet.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::unexpected(system_text(errno));
    }
    // For errors while the descriptor is open. The reason is passed in as finished text, so errno
    // has been read before close can change it.
    auto fail = [fd](std::string reason) {
        ::close(fd);
        return std::unexpected(std::move(reason));
    };
    struct stat facts{};
    if (::fstat(fd, &facts) != 0) {
        return fail(system_text(errno));
    }
    if (!S_ISREG(facts.st_mode)) {
        return fail("not a regular file");
    }
    // Needed when an older report is there: a shorter new one would otherwise end with the old
    // one's last lines.
    if (::ftruncate(fd, 0) != 0) {
        return fail(system_text(errno));
    }
    if (auto written = base::fs_util::write_all(fd, text); !written) {
        return fail(written.error().message());
    }
    // Some file systems report a failed write only at close. fail is not used here, since it would
    // close the descriptor a second time.
    if (::close(fd) != 0) {
        return std::unexpected(system_text(errno));
    }
    return {};
}

}  // namespace

Subsystems Subsystems::standard() {
    // The lambdas bring longer signatures down to those of the table by filling in what the checks
    // do not vary, such as the box shape of a region edit or the name "Self-test".
    return {
        .write_audio_file = codec::write_audio_file,
        .decode = codec::decode_with_general_decoder,
        .apply_effect = [](AudioBuffer& buffer, const session::Effect& effect, std::uint64_t start,
                           std::uint64_t end) { dsp::apply_effect(buffer, effect, start, end); },
        .match_loudness = dsp::match_loudness,
        .analyze_loudness = dsp::analyze_loudness,
        .edit_region =
            [](AudioBuffer& buffer, const dsp::Region& region, dsp::RegionOp op) {
                return dsp::edit_region(buffer, region, dsp::box_shape(), op, 0.0f);
            },
        .build_session = demo::build_session,
        .media_decoder = codec::media_decoder(),
        .mixdown =
            [](const session::Session& session, session::MediaCache& cache) {
                return engine::render::mixdown(session, cache, engine::render::MixdownOptions{},
                                               [](float) { return true; });
            },
        .make_demo_document =
            [](const fs::path& folder) { return demo::make_demo_document(folder, "Self-test"); },
        .read_package = [](const fs::path& path) { return project::read_package(path); },
    };
}

std::span<const Check> checks() {
    return CHECKS;
}

// The shared round trip of the three format checks, all in memory: the reference tone is written
// to a sink, the start of the bytes is sniffed, and the same bytes are decoded. The first step
// that fails gives the message.
std::expected<AudioBuffer, std::string> save_and_open(const Subsystems& subsystems,
                                                      const codec::ExportFormat& format,
                                                      std::string_view extension) {
    codec::MemorySink file;
    if (auto written = subsystems.write_audio_file(file, reference_tone(), format, plain_meta());
        !written) {
        return failed(written.error());
    }
    const auto& bytes = file.bytes();
    // A span's first() must not ask for more than is there, so a file shorter than the sniffed
    // head is taken whole.
    const auto head = std::span(bytes).first(std::min(bytes.size(), codec::SNIFF_HEAD_BYTES));
    // Only an error counts. What the sniff recognised is not looked at, as this step also runs on
    // FLAC and Opus bytes.
    if (auto sniffed = codec::sniff_pcm_header(head, session::DecodeLimits::STANDARD.max_channels);
        !sniffed) {
        return failed(sniffed.error());
    }
    auto decoded = subsystems.decode(std::make_unique<codec::MemorySource>(bytes), extension,
                                     session::DecodeLimits::STANDARD);
    if (!decoded) {
        return failed(decoded.error());
    }
    // The callers read channel 0 without a test of their own and rely on this one.
    if (decoded->channels() != 2) {
        return std::unexpected(fmt::format("{} channels came back", decoded->channels()));
    }
    // A member of a local object is not moved by a plain return; without std::move all samples
    // would be copied.
    return std::move(decoded->buffer);
}

std::expected<fs::path, std::string> temp_folder(std::string_view name) {
    std::error_code error;
    const fs::path parent = fs::temp_directory_path(error);
    if (error) {
        return std::unexpected(error.message());
    }
    // The process id keeps self-tests that run at the same time apart, as in
    // "sound-selftest-session-4711".
    const fs::path folder = parent / fmt::format("sound-selftest-{}-{}", name, ::getpid());
    // An earlier process with the same id may have left a folder here, and mkdir fails on a name
    // that exists.
    remove_folder(folder);
    // Created here and now, not taken over: a folder someone else put at
    // this name in a shared temporary folder is refused.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        return std::unexpected(system_text(errno));
    }
    return folder;
}

std::string header() {
    return fmt::format("{} {} self-test on {} {}", services::app().name, services::VERSION,
                       OPERATING_SYSTEM, ARCHITECTURE);
}

Report run_checks(const Subsystems& subsystems) {
    Report report{.text = header() + "\n"};
    for (const auto& check : checks()) {
        // The steady clock does not jump when the system time is set, so a duration cannot come
        // out negative. The cast to milliseconds drops the fraction: 1.9 ms is shown as 1.
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = run_guarded(check, subsystems);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        if (outcome) {
            report.text += fmt::format("PASS  {} ({} ms)\n", check.name, ms);
        } else {
            report.text += fmt::format("FAIL  {} ({} ms): {}\n", check.name, ms, outcome.error());
            ++report.failed;
        }
    }
    // With 8 checks and 1 failure this reads "7 of 8 checks passed".
    report.text +=
        fmt::format("{} of {} checks passed\n", checks().size() - report.failed, checks().size());
    return report;
}

int run(const std::optional<fs::path>& report_path, const Subsystems& subsystems) {
    // Must come before run_checks, whose header takes the app's name from services::app().
    services::set_app(services::APP_INFO);
    const Report report = run_checks(subsystems);
    // A report lost on its way out (a full disk, a closed pipe) fails the
    // run as a report file that cannot be written does.
    bool written = true;
    // Notes the loss and lets the run go on, so a closed standard output does not keep the report
    // from its file.
    const auto tell = [&](std::string_view place, const std::string& reason) {
        fmt::print(stderr, "the report could not be written to {}: {}\n", place, reason);
        written = false;
    };
    // Written straight to the descriptor, not through a stdio buffer, so an error shows here and
    // not at exit, when the exit code is already chosen.
    if (auto printed = base::fs_util::write_all(STDOUT_FILENO, report.text); !printed) {
        tell("standard output", printed.error().message());
    }
    if (report_path) {
        if (auto saved = write_report(*report_path, report.text); !saved) {
            tell(report_path->string(), saved.error());
        }
    }
    // Zero needs both: every check passed and the report reached every place it was meant for.
    return written && report.failed == 0 ? 0 : 1;
}

}  // namespace selftest
