// A punch-in take over a playing session, through a sound server of the
// test's own: the engine plays to a null sink and the take records the
// sink's monitor, which a second stream records too from the start.

#include "sound/engine/recording.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/engine/output_stream.hpp"
#include "sound/engine/prepare.hpp"
#include "sound/host/pulse/pulse_host.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"

namespace engine::record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t PERIOD = 1024;
constexpr std::uint64_t PUNCH_START = 3 * RATE;
constexpr std::uint64_t PUNCH_END = 5 * RATE;
constexpr std::uint64_t PLAY_START = PUNCH_START - 2 * RATE;  // the pre-roll
constexpr float NOISE_AMPLITUDE = 0.3f;

// Noise, so that a stretch of it is found at one place only.
std::vector<float> noise(std::size_t frames) {
    std::vector<float> values(frames);
    std::uint32_t state = 0x12345678u;
    for (float& value : values) {
        state = state * 1664525u + 1013904223u;
        value = NOISE_AMPLITUDE * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return values;
}

// Everything a stream records from the sink's monitor, from its start on.
struct Observer {
    engine::InputStream stream;
    engine::RingConsumer<float> ring;
    std::uint64_t channels = 2;
};

Observer observe(audio::host::Host& host, const std::string& source) {
    auto [producer, consumer] = engine::make_ring<float>(RATE * 2 * 20);
    auto take = std::make_shared<engine::TakeState>();
    take->active = true;
    const audio::host::DeviceRequest request{.device_id = source};
    auto stream = engine::open_input(host, request,
                                     engine::Capture{.ring = std::move(producer),
                                                     .take = take,
                                                     .monitor = std::nullopt,
                                                     .device_channels = 2,
                                                     .take_channels = 2});
    EXPECT_TRUE(stream) << stream.error().fmt();
    return Observer{.stream = std::move(*stream), .ring = std::move(consumer)};
}

// The RMS of each 10 ms stretch of interleaved stereo.
std::vector<float> window_levels(std::span<const float> samples) {
    constexpr std::size_t window = 2 * RATE / 100;
    std::vector<float> levels;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + window; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i];
        }
        levels.push_back(static_cast<float>(std::sqrt(sum / window)));
    }
    return levels;
}

// The noise through the centre pan: RMS amplitude / sqrt(3) × sqrt(1/2).
constexpr float NOISE_LEVEL = NOISE_AMPLITUDE * 0.40824829f;

bool is_noise(float level) {
    return std::abs(level - NOISE_LEVEL) < 0.3f * NOISE_LEVEL;
}

// Where the session starts: the first 100 ms of noise level throughout (a
// click lasts 30 ms).
std::size_t noise_start(const std::vector<float>& levels) {
    constexpr std::size_t run = 10;
    std::size_t length = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        length = is_noise(levels[i]) ? length + 1 : 0;
        if (length == run) {
            return i + 1 - run;
        }
    }
    return levels.size();
}

// Stretches of sound between silences before the session starts.
int bursts_before_noise(const std::vector<float>& levels) {
    int bursts = 0;
    bool sounding = false;
    const std::size_t end = noise_start(levels);
    for (std::size_t i = 0; i < end; ++i) {
        const bool silent = levels[i] < 1e-3f;
        if (sounding && silent) {
            ++bursts;
        }
        sounding = !silent;
    }
    return bursts;
}

// One punch-in take over the playing session, with what the monitor heard
// from before the count-in to after the take.
struct PunchRun {
    fs::path path;
    std::optional<engine::FinishedTake> finished;
    std::vector<float> heard;
    // Periods the output stream missed: the sound server then plays
    // silence, which the monitor and so the take hold in place of the
    // session.
    std::uint64_t output_xruns = 0;
};

void record_a_punch(const fs::path& folder, PunchRun& run) {
    audio::host::testing::SoundServer server("vantro_punch_sink");
    auto host = audio::host::pulse::make_pulse_host();
    auto output = engine::open_output(
        *host, {.device_id = "pulse:vantro_punch_sink", .buffer_frames = PERIOD});
    ASSERT_TRUE(output) << output.error().fmt();
    ASSERT_EQ(output->sample_rate, RATE);
    engine::Controller& controller = output->controller;

    auto buffer = std::make_shared<const audio::AudioBuffer>(
        audio::AudioBuffer::create(RATE, {noise(RATE * 10)}).value());
    const auto wrapped = engine::render::session_from_audio(buffer);
    auto graph = engine::render::with_prepared(wrapped.session, *wrapped.cache, RATE);
    ASSERT_TRUE(graph) << graph.error().fmt();
    ASSERT_TRUE(controller.swap_graph(std::move(*graph)));

    Observer observer = observe(*host, "pulse:vantro_punch_sink.monitor");
    std::tm take_time{};
    take_time.tm_year = 126;
    take_time.tm_mon = 11;
    take_time.tm_mday = 19;
    take_time.tm_hour = 14;
    take_time.tm_min = 5;
    take_time.tm_sec = 9;
    run.path = take_file_path(folder, "Recording", take_time);

    auto take =
        start_device_take(*host, controller, {.device_id = "pulse:vantro_punch_sink.monitor"},
                          run.path, Monitoring::Off);
    ASSERT_TRUE(take) << take.error().fmt();
    using engine::Criticality;
    const engine::ClickConfig click{.bpm = 120.0f, .volume = 0.5f, .beats_per_bar = 4};
    ASSERT_TRUE(controller.send(
        engine::command::PunchSpan{{.start = PUNCH_START, .end = PUNCH_END, .present = true}},
        Criticality::Normal));
    ASSERT_TRUE(controller.send(engine::command::Seek{PLAY_START}, Criticality::Normal));
    ASSERT_TRUE(controller.send(
        engine::command::CountIn{click, count_in_frames(1, click.bpm, click.beats_per_bar, RATE)},
        Criticality::Normal));
    ASSERT_TRUE(controller.send(engine::command::Play{}, Criticality::Normal));

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (controller.shared()->position.load() < PUNCH_END + RATE / 2 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(controller.shared()->position.load(), PUNCH_END + RATE / 2);
    auto finished = finish_device_take(controller, std::move(*take));
    ASSERT_TRUE(controller.send(engine::command::Stop{}, Criticality::Normal));
    observer.stream.stream.reset();
    ASSERT_TRUE(finished) << finished.error().fmt();
    run.finished = std::move(*finished);
    run.heard.resize(observer.ring.available());
    observer.ring.pop_some(run.heard);
    run.output_xruns = output->status->xruns.load();
}

TEST(Recording, APunchInTakeOverAPlayingSessionLandsAtThePunchAndHoldsWhatWasFed) {
    const base::testing_support::ScratchFolder folder;
    // A loaded machine can keep the output from its period, which no code
    // of ours can help: such a run shows the server's silence, not the
    // take, so it is made again, up to a few times, and the checks below
    // hold for the run that kept every period.
    constexpr int attempts = 5;
    PunchRun run;
    for (int attempt = 1;; ++attempt) {
        run = PunchRun{};
        record_a_punch(folder.path(), run);
        if (::testing::Test::HasFatalFailure() || run.output_xruns == 0 || attempt == attempts) {
            break;
        }
        fs::remove(run.path);
    }
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(run.output_xruns, 0u)
        << "the output missed periods in each of " << attempts << " runs";
    const fs::path& path = run.path;
    const engine::FinishedTake& finished = *run.finished;

    // The take starts at the punch-in and lasts the punch span, to within a
    // device period of the input.
    ASSERT_TRUE(finished.start_frame);
    EXPECT_LE(*finished.start_frame - PUNCH_START, PERIOD);
    EXPECT_EQ(finished.path, path);
    EXPECT_EQ(finished.channels, 2u);
    EXPECT_EQ(finished.overrun_frames, 0u);
    EXPECT_EQ(finished.completion, Completion::Complete);
    const auto frames = static_cast<std::int64_t>(finished.frames);
    EXPECT_LE(std::abs(frames - static_cast<std::int64_t>(PUNCH_END - PUNCH_START)),
              static_cast<std::int64_t>(2 * PERIOD))
        << frames;

    const std::vector<float>& heard = run.heard;
    const auto decoded = codec::decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    ASSERT_EQ(decoded->frames(), finished.frames);
    std::vector<float> took(decoded->frames() * 2);
    for (std::size_t i = 0; i < took.size(); ++i) {
        took[i] = decoded->buffer.channel(i % 2)[i / 2];
    }
    ASSERT_GT(took.size(), 256u);
    // The take is a stretch of what the monitor gave, sample for sample.
    const auto found = std::search(heard.begin(), heard.end(), took.begin(), took.begin() + 256);
    ASSERT_NE(found, heard.end());
    const auto at = static_cast<std::size_t>(found - heard.begin());
    ASSERT_LE(at + took.size(), heard.size());
    EXPECT_EQ(std::memcmp(took.data(), heard.data() + at, took.size() * sizeof(float)), 0);
    EXPECT_EQ(base::testing_support::command_output(fmt::format("soxi -s '{}'", path.string())),
              fmt::format("{}\n", finished.frames));

    // The output counted in with clicks (one bar of four) before the session;
    // the take holds only the session.
    const std::vector<float> output_levels = window_levels(heard);
    EXPECT_EQ(bursts_before_noise(output_levels), 4);
    const std::vector<float> take_levels = window_levels(took);
    for (std::size_t i = 0; i < take_levels.size(); ++i) {
        ASSERT_TRUE(is_noise(take_levels[i])) << "10 ms window " << i << ": " << take_levels[i];
    }
}

}  // namespace
}  // namespace engine::record
