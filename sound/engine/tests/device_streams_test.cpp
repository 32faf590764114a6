// Streams through a real sound server: a daemon of the test's own with a
// null sink, whose monitor source records what the sink plays.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "sound/engine/input_stream.hpp"
#include "sound/engine/output_stream.hpp"
#include "sound/engine/prepare.hpp"
#include "sound/engine/tests/graph_fixture.hpp"
#include "sound/host/pulse/pulse_host.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"

namespace engine {
namespace {

using namespace std::chrono_literals;

// The tests assume this rate throughout. At 48000 Hz the 1 kHz tone has exactly 48 frames per
// cycle.
constexpr std::uint32_t RATE = 48000;
constexpr float TONE_HZ = 1000.0f;
constexpr float AMPLITUDE = 0.5f;

// A 1 kHz sine on every channel.
struct Tone {
    // Counts frames across calls, so the sine continues without a jump from one buffer to the
    // next.
    std::uint64_t frame = 0;
    // Fills interleaved samples, one value copied to every channel of a frame. The length must be
    // a multiple of channels, and channels must not be zero or the loop would never advance.
    void operator()(std::span<float> samples, std::uint64_t channels) {
        for (std::size_t i = 0; i < samples.size(); i += channels) {
            // Wrapping at RATE keeps the float argument small and precise. It causes no phase
            // jump, since one second holds exactly 1000 cycles.
            const float value =
                AMPLITUDE * std::sin(2.0f * std::numbers::pi_v<float> * TONE_HZ *
                                     static_cast<float>(frame % RATE) / static_cast<float>(RATE));
            for (std::uint64_t c = 0; c < channels; ++c) {
                samples[i + c] = value;
            }
            ++frame;
        }
    }
};

// Owns the stream, so a test must hold on to this value for as long as the tone should play.
struct Playing {
    audio::host::StreamPtr stream;
    std::shared_ptr<StreamStatus> status;
};

// Plays the tone straight to the sink, without an engine. The status is shared by the feed, the
// error callback and the returned value, so a test can watch for device loss while the stream
// runs.
Playing play_tone(audio::host::Host& host, const std::string& sink) {
    auto device =
        audio::host::choose_device(host, "pulse:" + sink, audio::host::Direction::Output).value();
    auto status = std::make_shared<StreamStatus>();
    const audio::host::StreamConfig config{2, RATE, std::nullopt, audio::host::SampleFormat::F32};
    auto stream = device->build_output_stream(
        config, OutputFeed(Tone{}, status, audio::host::SampleFormat::F32, 2),
        [status](const audio::host::HostError& error) { on_stream_error(*status, error); });
    EXPECT_TRUE(stream) << stream.error().text();
    EXPECT_TRUE((*stream)->start());
    return {std::move(*stream), status};
}

// Goertzel power of `hz` relative to the whole signal's power.
double tone_share(std::span<const float> samples, double hz) {
    // The recurrence coefficient for the one frequency being measured. The loop then needs just
    // the last two states, not a full transform.
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / RATE);
    double s1 = 0.0;
    double s2 = 0.0;
    double total = 0.0;
    for (const float x : samples) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += static_cast<double>(x) * x;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    // Scaled so that a pure sine over whole cycles gives 1: with amplitude A and N samples, power
    // is (A*N/2)^2 and total is A^2*N/2. Silent or empty input gives 0 instead of a division by
    // zero.
    return total > 0.0 ? 2.0 * power / (static_cast<double>(samples.size()) * total) : 0.0;
}

// What the sink plays, recorded from its monitor (one channel) from the
// moment it is made.
class Monitor {
public:
    Monitor(audio::host::Host& host, const std::string& sink) {
        // Room for eight seconds of one channel, so frames wait in the ring while the test is busy
        // between calls to collect().
        auto [ring_in, ring_out] = engine::make_ring<float>(RATE * 8);
        ring_.emplace(std::move(ring_out));
        auto take = std::make_shared<engine::TakeState>();
        // Set before the stream opens, so that capture is not held back by a closed gate when the
        // first frames arrive.
        take->active = true;
        const audio::host::DeviceRequest request{.device_id = "pulse:" + sink + ".monitor"};
        const auto device =
            audio::host::choose_device(host, request.device_id, audio::host::Direction::Input)
                .value();
        // Capture needs the channel count before the stream exists, so the configuration is chosen
        // here first, from the same request that open_input receives.
        const std::uint64_t channels =
            audio::host::choose_config(*device, request, audio::host::Direction::Input)
                .value()
                .channels;
        auto recording =
            open_input(host, request, Capture{std::move(ring_in), take, std::nullopt, channels, 1});
        EXPECT_TRUE(recording) << recording.error().fmt();
        if (recording) {
            recording_.emplace(std::move(*recording));
        }
    }

    // The next `frames` frames; fewer when the monitor stalls for 10 s.
    std::vector<float> collect(std::size_t frames) {
        std::vector<float> recorded;
        std::vector<float> block(4096);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // If the stream failed to open, recording_ is empty and the result is an empty vector at
        // once, without waiting for the deadline.
        while (recording_ && recorded.size() < frames &&
               std::chrono::steady_clock::now() < deadline) {
            // Never pops more than is still wanted. The surplus stays in the ring, so consecutive
            // calls return consecutive audio.
            const std::size_t got = ring_->pop_some(
                std::span(block).first(std::min(block.size(), frames - recorded.size())));
            recorded.insert(recorded.end(), block.begin(), block.begin() + static_cast<long>(got));
            // Sleeps only when the ring was empty; a backlog is read without pauses.
            if (got == 0) {
                std::this_thread::sleep_for(10ms);
            }
        }
        return recorded;
    }

private:
    std::optional<engine::RingConsumer<float>> ring_;
    // Declared after ring_ and therefore destroyed first, so the input stream goes away while the
    // consumer end still exists.
    std::optional<InputStream> recording_;
};

// Records about a second from the sink's monitor and gives its last quarter
// second, when the tone has surely reached the sink.
std::vector<float> record_monitor(audio::host::Host& host, const std::string& sink) {
    Monitor monitor(host, sink);
    const std::vector<float> recorded = monitor.collect(RATE);
    // Half a second is the least that is accepted. This also keeps the subtraction below inside
    // the vector: a full recording of 48000 frames yields frames 36000 to 47999.
    if (recorded.size() < RATE / 2) {
        ADD_FAILURE() << "the monitor delivered too little";
        return {};
    }
    return std::vector<float>(recorded.end() - RATE / 4, recorded.end());
}

// Largest absolute sample. Empty input gives 0, the same as silence, so callers check the length
// first where silence is the expected result.
float peak_of(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

TEST(DeviceStreams, TheEnginePlaysASessionThroughTheOutputStream) {
    // Declared first so that it outlives the host and the streams, which are destroyed before it.
    audio::host::testing::SoundServer server("vantro_engine_sink");
    auto host = audio::host::pulse::make_pulse_host();
    auto output = open_output(*host, {.device_id = "pulse:vantro_engine_sink"});
    ASSERT_TRUE(output) << output.error().fmt();
    // The controller refuses a graph compiled for another rate, and the graph below is prepared
    // for RATE.
    EXPECT_EQ(output->sample_rate, RATE);

    // Ten seconds of tone, well beyond the one second recorded, so the clip does not run out
    // during the measurement.
    std::vector<float> tone(RATE * 10);
    Tone generator;
    generator(tone, 1);
    auto buffer = std::make_shared<const audio::AudioBuffer>(
        audio::AudioBuffer::create(RATE, {tone}).value());
    const auto wrapped = engine::render::session_from_audio(buffer);
    auto graph = engine::render::with_prepared(wrapped.session, *wrapped.cache, RATE);
    ASSERT_TRUE(graph) << graph.error().fmt();
    ASSERT_TRUE(output->controller.swap_graph(std::move(*graph)));
    ASSERT_TRUE(output->controller.send(engine::command::Play{}, engine::Criticality::Normal));

    const auto steady = record_monitor(*host, "vantro_engine_sink");
    ASSERT_FALSE(steady.empty());
    // A mono track through the constant-power pan law at the centre.
    EXPECT_NEAR(peak_of(steady), AMPLITUDE * std::sqrt(0.5f), 0.03f);
    EXPECT_GT(tone_share(steady, TONE_HZ), 0.9);
    EXPECT_GT(output->controller.shared()->position.load(), 0u);
}

// Music on one track, a silent take soloed on the other: from the first
// frame the sink receives, none of the music; taking the solo off brings it.
TEST(DeviceStreams, ATrackSilencedBySoloIsNotHeardWhenPlayStarts) {
    audio::host::testing::SoundServer server("vantro_solo_sink");
    auto host = audio::host::pulse::make_pulse_host();
    auto output = open_output(*host, {.device_id = "pulse:vantro_solo_sink"});
    ASSERT_TRUE(output) << output.error().fmt();

    std::vector<float> tone(RATE * 10);
    Tone generator;
    generator(tone, 1);
    session::Session session(RATE);
    session::MediaCache cache;
    const std::pair<std::uint64_t, std::vector<float>> media[] = {
        {1, tone}, {2, std::vector<float>(tone.size(), 0.0f)}};
    std::vector<session::Track> tracks;
    for (const auto& [id, samples] : media) {
        engine::testing::add_media(session, cache, id,
                                   std::make_shared<const audio::AudioBuffer>(
                                       audio::AudioBuffer::create(RATE, {samples}).value()));
        session::Track track = engine::testing::track_with(id);
        track.channels = 1;
        track.clips =
            session::clips::into_shared({engine::testing::clip_of(id, 0, samples.size())});
        // Only the silent take is soloed. It is the second track, index 1, which is the index the
        // later TrackSolo command uses.
        track.strip.solo = id == 2;
        tracks.push_back(std::move(track));
    }
    session.tracks = session::into_shared(std::move(tracks));
    auto graph = engine::render::prepare(session, cache, RATE, 4096);
    ASSERT_TRUE(graph) << graph.error().fmt();

    // Recording starts before the graph is installed and Play is sent, so even a short burst of
    // music at the start would be caught.
    Monitor monitor(*host, "vantro_solo_sink");
    ASSERT_TRUE(output->controller.swap_graph(std::move(*graph)));
    ASSERT_TRUE(output->controller.send(engine::command::Play{}, engine::Criticality::Normal));
    // A second: longer than the sink's latency, which the tone's arrival
    // below bounds by half a second.
    const auto soloed = monitor.collect(RATE);
    // A short recording could look silent just because it stopped early, so the full length is
    // required before the peak is trusted.
    ASSERT_EQ(soloed.size(), RATE);
    // Shows that playback really advanced; otherwise the silence would prove nothing about the
    // solo.
    EXPECT_GT(output->controller.shared()->position.load(), 4096u);
    EXPECT_EQ(peak_of(soloed), 0.0f);

    ASSERT_TRUE(
        output->controller.send(engine::command::TrackSolo{1, false}, engine::Criticality::Normal));
    // The tone arrives after the sink's latency, which a loaded machine
    // stretches: wait for it an eighth of a second at a time, up to 5 s.
    float heard = 0.0f;
    // The loop ends at about 0.324, the lower edge of the tolerance checked below. Each pass
    // replaces heard, so an eighth in which the tone is still fading in leads to another try.
    for (int eighth = 0; eighth < 40 && heard < AMPLITUDE * std::sqrt(0.5f) - 0.03f; ++eighth) {
        heard = peak_of(monitor.collect(RATE / 8));
    }
    EXPECT_NEAR(heard, AMPLITUDE * std::sqrt(0.5f), 0.03f);
}

TEST(DeviceStreams, ATonePlayedToTheSinkIsRecordedFromItsMonitor) {
    audio::host::testing::SoundServer server("vantro_tone_sink");
    auto host = audio::host::pulse::make_pulse_host();
    const Playing playing = play_tone(*host, "vantro_tone_sink");

    const auto steady = record_monitor(*host, "vantro_tone_sink");
    ASSERT_FALSE(steady.empty());
    const float peak = peak_of(steady);
    // The tone bypasses the engine's pan law here, so the full amplitude of 0.5 is expected.
    EXPECT_NEAR(peak, AMPLITUDE, 0.02f);
    EXPECT_GT(tone_share(steady, TONE_HZ), 0.9);
    // A quarter second holds 250 cycles of 1000 Hz and 375 of 1500 Hz. With whole cycles of both,
    // a clean tone contributes almost nothing at 1500 Hz, so a noticeable share there means
    // distortion or dropouts.
    EXPECT_LT(tone_share(steady, 1500.0), 0.01);
    EXPECT_FALSE(playing.status->device_lost.load());
}

TEST(DeviceStreams, UnloadingTheSinkWhilePlayingIsDeviceLoss) {
    audio::host::testing::SoundServer server("vantro_lost_sink");
    auto host = audio::host::pulse::make_pulse_host();
    const Playing playing = play_tone(*host, "vantro_lost_sink");
    // Gives the stream time to be playing before its sink is taken away.
    std::this_thread::sleep_for(200ms);
    // Unloads by module name, so this removes every null sink on the server that pactl reaches. A
    // nonzero exit status ends the test here, since no loss would follow.
    ASSERT_EQ(std::system("pactl unload-module module-null-sink >/dev/null 2>&1"), 0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The loss is reported asynchronously, so the flag is polled for up to 10 s and the check
    // below decides the result.
    while (!playing.status->device_lost.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(playing.status->device_lost.load());
}

}  // namespace
}  // namespace engine
