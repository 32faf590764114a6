// The editor's playback and recording through a PulseAudio daemon of the
// test's own with a null sink: a punch-in take recorded from the sink's
// monitor while the session plays to the sink, a take of a tone played
// into the sink that holds all the time it ran, and the sink unloaded while
// a take runs. Real time passes while the test app's clock drives the
// editor's tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ranges>
#include <span>
#include <thread>

#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"
#include "base/testing/process/process.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/host/devices.hpp"
#include "sound/host/pulse/pulse_host.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"

namespace sound_app::editor::play {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PlayFixture;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t PUNCH_IN = 3 * RATE;
constexpr std::uint64_t PUNCH_OUT = 4 * RATE;
constexpr float NOISE_AMPLITUDE = 0.3f;
// Uniform noise's RMS (amplitude ÷ √3) through the centre pan (× √½).
constexpr float NOISE_LEVEL = NOISE_AMPLITUDE * 0.40824829f;

std::vector<float> noise(std::size_t frames) {
    std::vector<float> values(frames);
    std::uint32_t state = 0x2468ace1u;
    for (float& value : values) {
        state = state * 1664525u + 1013904223u;
        value = NOISE_AMPLITUDE * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return values;
}

// A session of one dialogue track holding ten seconds of noise from 0.
OpenDocument noise_session() {
    session::Session session(RATE);
    session.add_track("voice", session::TrackKind::Dialogue);
    session::MediaRef media{.id = session.draw_id(),
                            .path = "/noise.wav",
                            .relative = std::nullopt,
                            .fingerprint = {},
                            .sample_rate = RATE,
                            .channels = 1,
                            .frames = 10 * RATE};
    const std::uint64_t id = session.intern_media(media);
    session.add_clip(0, id, "noise", 0, 10 * RATE);
    return OpenDocument(session::document::Document(std::move(session)), std::nullopt, "session",
                        OpenDocument::standard_size_of());
}

// Lets real time pass in ticks until `done` or the deadline.
template <class Done>
bool run_until(PlayFixture& fixture, Done done, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(40ms);
        fixture.app.advance_clock(40ms);
    }
    return true;
}

std::shared_ptr<audio::host::Host> pulse_host() {
    return std::shared_ptr<audio::host::Host>(audio::host::pulse::make_pulse_host());
}

TEST(DevicePlay, APunchInTakeThroughTheEditorLandsAtThePunchAndHoldsOnlyTheSession) {
    audio::host::testing::SoundServer server("vantro_editor_sink");
    PlayFixture fixture(pulse_host());
    fixture.preferences.input_device =
        audio::host::device_id_hash("pulse:vantro_editor_sink.monitor");
    fixture.preferences.count_in = 1;  // one bar of clicks before the pre-roll
    fixture.open(noise_session());
    fixture.update([&](Editor& editor, EditorContext& cx) {
        OpenDocument& document = *editor.active_document();
        const std::uint64_t media = (*document.history.session()->media)[0]->id;
        auto& cache = *document.caches.render_state;
        const std::lock_guard lock(cache.lock);
        cache.cache.put(media, std::make_shared<const audio::AudioBuffer>(
                                   audio::AudioBuffer::create(RATE, {noise(10 * RATE)}).value()));
        editor.recording.punch = true;
        editor.select(cx, Selection{.start = PUNCH_IN, .end = PUNCH_OUT});
        start_recording(editor, cx);
    });
    fixture.app.run_until_parked();
    ASSERT_TRUE(fixture.playback->recording) << (fixture.log->empty() ? "" : fixture.log->back());
    ASSERT_FALSE(fixture.playback->player->is_headless());
    const fs::path path = fixture.playback->recording->path;
    EXPECT_EQ(path.parent_path(), fixture.playback->take_folder());

    ASSERT_TRUE(run_until(
        fixture, [&] { return fixture.read().player.playhead > PUNCH_OUT + RATE / 2; }, 20s));
    fixture.update([](Editor& editor, EditorContext& cx) { play_pause(editor, cx); });
    fixture.app.run_until_parked();
    EXPECT_FALSE(fixture.playback->recording);

    const OpenDocument& document = *fixture.read().active_document();
    const session::Track& track = *(*document.history.session()->tracks)[0];
    // The punch span was cleared of the noise clip and the take put there.
    ASSERT_EQ(track.clips->size(), 3u);
    const session::Clip& take = *(*track.clips)[1];
    EXPECT_EQ((*track.clips)[0]->end(), PUNCH_IN);
    EXPECT_EQ(take.name, path.filename().string());
    EXPECT_LE(take.start - PUNCH_IN, 1024u) << take.start;
    EXPECT_NEAR(static_cast<double>(take.length), static_cast<double>(PUNCH_OUT - PUNCH_IN), 2048);
    EXPECT_EQ((*track.clips)[2]->start, take.end());

    // The take is the session's noise from the monitor, no count-in click.
    const auto decoded = codec::decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->buffer.channel_count(), 2u);
    EXPECT_EQ(decoded->frames(), take.length);
    const std::span<const float> left = decoded->buffer.channel(0);
    constexpr std::size_t window = RATE / 100;
    for (std::size_t at = 0; at + window <= left.size(); at += window) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + window; ++i) {
            sum += static_cast<double>(left[i]) * left[i];
        }
        const float level = static_cast<float>(std::sqrt(sum / window));
        ASSERT_NEAR(level, NOISE_LEVEL, 0.3f * NOISE_LEVEL) << "10 ms window at " << at;
    }
    fs::remove(path);
}

// The rate of rising zero crossings of `samples`, in Hz.
double frequency_of(std::span<const float> samples) {
    int rising = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        rising += samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
    }
    return samples.size() < 2 ? 0.0 : rising * static_cast<double>(RATE) / samples.size();
}

TEST(DevicePlay, ASessionTakeHoldsEveryMomentItRanUpToTheStop) {
    audio::host::testing::SoundServer server("vantro_editor_take_sink");
    PlayFixture fixture(pulse_host());
    const fs::path tone = fixture.take_folder / "tone.wav";
    fs::create_directories(fixture.take_folder);
    base::testing_support::Process sox("/usr/bin/sox",
                                       {"-n", "-r", "48000", "-c", "1", tone.string(), "synth",
                                        "30", "sine", "1000", "vol", "0.5"},
                                       {});
    ASSERT_EQ(sox.finish(20s).exit_code, 0);
    // What the sink's monitor gives is the tone, the silent session added.
    base::testing_support::Process player("/usr/bin/paplay",
                                          {"--device=vantro_editor_take_sink", tone.string()}, {});
    fixture.preferences.input_device =
        audio::host::device_id_hash("pulse:vantro_editor_take_sink.monitor");
    fixture.open(testing::session_document({session::TrackKind::Dialogue}));
    fixture.update([](Editor& editor, EditorContext& cx) { start_recording(editor, cx); });
    fixture.app.run_until_parked();
    ASSERT_TRUE(fixture.playback->recording) << (fixture.log->empty() ? "" : fixture.log->back());
    const fs::path path = fixture.playback->recording->path;

    // Stopped a second and a half in: the take holds the time up to the
    // stop, not a whole number of the pieces the server hands over.
    constexpr std::uint64_t ran = RATE * 3 / 2;
    ASSERT_TRUE(run_until(fixture, [&] { return fixture.read().player.playhead >= ran; }, 20s));
    const std::uint64_t stopped_at = fixture.read().player.playhead;
    fixture.update([](Editor& editor, EditorContext& cx) { play_pause(editor, cx); });
    fixture.app.run_until_parked();
    ASSERT_FALSE(fixture.playback->recording);

    const session::Track& track =
        *(*fixture.read().active_document()->history.session()->tracks)[0];
    ASSERT_EQ(track.clips->size(), 1u) << (fixture.log->empty() ? "" : fixture.log->back());
    const session::Clip& take = *(*track.clips)[0];
    EXPECT_NEAR(static_cast<double>(take.length), static_cast<double>(stopped_at), RATE / 20.0);
    const auto decoded = codec::decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->frames(), take.length);
    EXPECT_NEAR(frequency_of(decoded->buffer.channel(0)), 1000.0, 5.0);
}

TEST(DevicePlay, UnloadingTheSinkStopsThePlayerFinishesTheTakeAndTellsTheUser) {
    audio::host::testing::SoundServer server("vantro_editor_lost_sink");
    PlayFixture fixture(pulse_host());
    fixture.preferences.input_device =
        audio::host::device_id_hash("pulse:vantro_editor_lost_sink.monitor");
    fixture.update([](Editor& editor, EditorContext& cx) { start_recording(editor, cx); });
    fixture.app.run_until_parked();
    ASSERT_TRUE(fixture.playback->recording) << (fixture.log->empty() ? "" : fixture.log->back());
    const fs::path path = fixture.playback->recording->path;
    ASSERT_TRUE(run_until(
        fixture, [&] { return fixture.playback->player->shared().position.load() > RATE / 2; },
        10s));

    ASSERT_EQ(std::system("pactl unload-module module-null-sink >/dev/null 2>&1"), 0);
    ASSERT_TRUE(run_until(fixture, [&] { return !fixture.playback->player; }, 10s));
    fixture.app.run_until_parked();

    EXPECT_FALSE(fixture.read().player.present);
    EXPECT_FALSE(fixture.read().recording.running);
    EXPECT_FALSE(fixture.playback->recording);
    EXPECT_TRUE(fixture.logged("sticky toast " + std::string(texts::DEVICE_LOST)));
    // Told after the take's own toast, which would otherwise hide it.
    const auto last_toast = std::ranges::find_if(
        *fixture.log | std::views::reverse,
        [](const std::string& line) { return line.find("toast ") != std::string::npos; });
    ASSERT_NE(last_toast, (*fixture.log | std::views::reverse).end());
    EXPECT_EQ(*last_toast, "sticky toast " + std::string(texts::DEVICE_LOST));
    // The take was finished and opened with what it captured.
    const OpenDocument* document = fixture.read().active_document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->path, path);
    EXPECT_GT(document->history.length_frames(), RATE / 4);
    fs::remove(path);
}

}  // namespace
}  // namespace sound_app::editor::play