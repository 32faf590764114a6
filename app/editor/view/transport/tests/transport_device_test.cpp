// The transport bar over the real editor and player, through a PulseAudio
// daemon of the test's own with a null sink: a click on play starts the
// device's playback of a -12 dBFS 1 kHz tone, the level meter settles on
// its level, and a click on stop ends it and lets the meter fall. Real
// time passes while the test app's clock drives the editor's tick.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "app/actions/actions.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"
#include "app/editor/view/transport/level_meter.hpp"
#include "app/editor/view/transport/transport_bar.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "sound/host/pulse/pulse_host.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"

namespace sound_app::editor::view::transport {
namespace {

using namespace std::chrono_literals;
using play::testing::PlayFixture;

constexpr std::uint32_t RATE = 48000;
constexpr double TONE_DB = -12.0;

// A stereo file of `seconds` of a 1 kHz sine at `tone_db` dBFS in both
// channels.
OpenDocument tone_file(double seconds) {
    const double amplitude = std::pow(10.0, TONE_DB / 20.0);
    std::vector<float> wave(static_cast<std::size_t>(seconds * RATE));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / RATE));
    }
    return play::testing::file_document(*session::document::AudioData::create(RATE, {wave, wave}));
}

// Lets real time pass in ticks until `done` or the deadline.
template <class Done>
bool run_until(PlayFixture& fixture, ui::testing::ViewWindow& window, Done done,
               std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(40ms);
        fixture.app.advance_clock(40ms);
        window.draw();
    }
    return true;
}

double db(float level) {
    return 20.0 * std::log10(std::max(level, 1e-9f));
}

TEST(TransportDevice, PlayShowsTheTonesLevelAndStopLetsItFall) {
    audio::host::testing::SoundServer server("vantro_transport_sink");
    PlayFixture fixture{std::shared_ptr<audio::host::Host>(audio::host::pulse::make_pulse_host())};
    fixture.open(tone_file(20.0));
    ui::testing::ViewHarness harness(fixture.app);
    fw::Entity<Editor> editor = *fixture.editor;
    auto window = harness.open({1400, 100}, [&](fw::Window& w, fw::App& a) {
        fw::frame_of(w).note_rendered_view(editor.id());
        return fw::div()
            .id("root")
            .size_full()
            .flex()
            .flex_col()
            .justify_end()
            .on_action<sound::PlayPause>([&](const sound::PlayPause&, fw::Window&, fw::App&) {
                fixture.update([](Editor& e, EditorContext& cx) { play::play_pause(e, cx); });
            })
            .on_action<sound::Stop>([&](const sound::Stop&, fw::Window&, fw::App&) {
                fixture.update([](Editor& e, EditorContext& cx) { e.stop(cx); });
            })
            .child(transport_bar(editor, w, a));
    });
    window.key("tab");  // the focus in the bar, as in the editor's area
    EXPECT_EQ(window.find("play").a11y()->name, "Play");

    window.click(window.find("play").point(0.5f, 0.5f));
    fixture.app.run_until_parked();
    ASSERT_TRUE(fixture.playback->player) << (fixture.log->empty() ? "" : fixture.log->back());
    ASSERT_FALSE(fixture.playback->player->is_headless());
    ASSERT_TRUE(
        run_until(fixture, window, [&] { return fixture.playback->player->playing(); }, 10s));
    window.draw();
    EXPECT_EQ(window.find("play").a11y()->name, "Pause");

    // The meter settles: a second of readings all within 0.5 dB.
    int settled = 0;
    const bool steady = run_until(
        fixture, window,
        [&] {
            const MeterRecord& meters = fixture.read().meters;
            const bool near = std::abs(db(meters.output_left) - TONE_DB) <= 0.5 &&
                              std::abs(db(meters.output_right) - TONE_DB) <= 0.5;
            settled = near ? settled + 1 : 0;
            return settled >= 25;
        },
        15s);
    const MeterRecord& meters = fixture.read().meters;
    ASSERT_TRUE(steady) << db(meters.output_left) << " " << db(meters.output_right);
    // The bar draws it: the left fill takes the tone's share of its track.
    const auto track = window.find("level-left").children()[0];
    const float share = track.children()[0].bounds().size.width / track.bounds().size.width;
    EXPECT_NEAR(share, meter_position(static_cast<float>(std::pow(10.0, TONE_DB / 20.0))), 0.01f);

    window.click(window.find("stop").point(0.5f, 0.5f));
    fixture.app.run_until_parked();
    ASSERT_TRUE(
        run_until(fixture, window, [&] { return !fixture.playback->player->playing(); }, 5s));
    EXPECT_EQ(window.find("play").a11y()->name, "Play");
    ASSERT_TRUE(run_until(
        fixture, window,
        [&] {
            return fixture.read().meters.output_left == 0.0f &&
                   fixture.read().meters.output_right == 0.0f;
        },
        5s));
    EXPECT_NEAR(window.find("level-left").children()[0].children()[0].bounds().size.width, 0.0f,
                0.01f);
}

}  // namespace
}  // namespace sound_app::editor::view::transport
