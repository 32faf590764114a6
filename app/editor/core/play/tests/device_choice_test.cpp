// The player and the recorder against the fake host: which output opens,
// what the user is told when a device is missing or refused, and a stream
// that reports its device gone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "framework/testing/element_window.hpp"
#include "sound/host/fake_host.hpp"

namespace sound_app::editor::play {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using audio::host::DataFlow;
using audio::host::ErrorKind;
using audio::host::FakeDevice;
using audio::host::FakeHost;
using audio::host::SampleFormat;
using testing::PlayFixture;

// The default rate of 44100 differs from the 48000 that a headless player reports, so the tests
// can tell the two apart by rate.
FakeDevice speakers() {
    FakeDevice device;
    device.endpoint_id = "speakers";
    device.name = "Speakers";
    device.configs = {{2, 8000, 192000, std::nullopt, SampleFormat::F32}};
    device.defaults = {2, 44100, std::nullopt, SampleFormat::F32};
    return device;
}

// The rate decides whether monitoring can work with the 44100 speakers: equal rates match, 48000
// does not.
FakeDevice microphone(std::uint32_t rate) {
    FakeDevice device;
    device.endpoint_id = "mic";
    device.name = "Microphone";
    device.flow = DataFlow::Capture;
    device.configs = {{1, 8000, 96000, std::nullopt, SampleFormat::F32}};
    device.defaults = {1, rate, std::nullopt, SampleFormat::F32};
    return device;
}

// Each device becomes the default for its direction; with two of the same direction the later one
// wins. The loop reads the host's list because the argument has been moved from.
std::shared_ptr<FakeHost> host_with(std::vector<FakeDevice> devices) {
    auto host = std::make_shared<FakeHost>();
    host->devices_present = std::move(devices);
    for (const FakeDevice& device : host->devices_present) {
        (device.flow == DataFlow::Render ? host->default_output : host->default_input) =
            device.endpoint_id;
    }
    return host;
}

// Runs the pending tasks as well, so the effects of the command are there when the caller checks
// them.
void press_play(PlayFixture& fixture) {
    fixture.update([](Editor& editor, EditorContext& cx) { play_pause(editor, cx); });
    fixture.app.run_until_parked();
}

TEST(DeviceChoice, TheSpeakersOpenUnlessSoundNoAudioIsSetEvenEmpty) {
    struct Case {
        const char* no_audio;  // none: unset
        bool speakers;
        bool opened;
        bool headless;
    };
    // The third row shows a player opening with no device at all, the last one that without the
    // variable this fails.
    const Case cases[] = {
        {nullptr, true, true, false},
        {"", true, true, true},
        {"1", false, true, true},
        {nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "SOUND_NO_AUDIO " << (c.no_audio ? c.no_audio : "unset")
                     << (c.speakers ? ", speakers" : ", no devices"));
        // The environment belongs to the whole process, so each case sets or clears the variable
        // before its fixture exists, and the test clears it at the end.
        if (c.no_audio != nullptr) {
            ::setenv("SOUND_NO_AUDIO", c.no_audio, 1);
        } else {
            ::unsetenv("SOUND_NO_AUDIO");
        }
        auto host = host_with(c.speakers ? std::vector{speakers()} : std::vector<FakeDevice>{});
        PlayFixture fixture(host);
        fixture.open(testing::file_document(editor::testing::steady_audio(1, 48000, 0.1f)));
        press_play(fixture);
        // An assertion, not an expectation, because the player is dereferenced further down.
        ASSERT_EQ(fixture.playback->player.has_value(), c.opened);
        EXPECT_EQ(fixture.read().player.present, c.opened);
        if (!c.opened) {
            EXPECT_TRUE(fixture.logged("sticky toast " + std::string(texts::SPEAKERS_FAILED)));
            continue;
        }
        const Player& player = *fixture.playback->player;
        EXPECT_EQ(player.is_headless(), c.headless);
        EXPECT_EQ(player.device_rate, c.headless ? 48000u : 44100u);
        if (!c.headless) {
            // The device's own rate, and a short buffer rather than the host's default.
            ASSERT_EQ(host->streams->size(), 1u);
            EXPECT_EQ(host->streams->front()->config.sample_rate, 44100u);
            EXPECT_EQ(host->streams->front()->config.buffer_frames, 1024u);
        }
    }
    ::unsetenv("SOUND_NO_AUDIO");
}

TEST(DeviceChoice, AStreamThatLosesItsDeviceStopsThePlayerAndTellsTheUser) {
    ::unsetenv("SOUND_NO_AUDIO");
    // Both devices run at 44100, so no rate mismatch adds a toast of its own.
    auto host = host_with({speakers(), microphone(44100)});
    PlayFixture fixture(host);
    // A session with a dialogue track makes this a track take, which is completed without a
    // background decode.
    fixture.open(testing::session_document({session::TrackKind::Dialogue}));
    fixture.update([](Editor& editor, EditorContext& cx) { start_recording(editor, cx); });
    fixture.app.run_until_parked();
    ASSERT_TRUE(fixture.playback->recording);
    ASSERT_EQ(host->streams->size(), 2u);  // the speakers, then the microphone
    // Copied now, since the recording state is gone once the device is lost.
    const fs::path path = fixture.playback->recording->path;

    // A healthy stream keeps the player for 200 ms; this rules out that time alone closes it.
    fixture.app.advance_clock(200ms);
    EXPECT_TRUE(fixture.playback->player);
    // The error comes from the speakers' stream, yet the checks below expect the microphone's
    // stream to be dropped and the take to be ended too.
    host->streams->front()->error({ErrorKind::DeviceNotAvailable, {}});
    fixture.app.advance_clock(40ms);

    EXPECT_FALSE(fixture.playback->player);
    EXPECT_FALSE(fixture.read().player.present);
    EXPECT_FALSE(fixture.playback->recording);
    EXPECT_FALSE(fixture.read().recording.running);
    EXPECT_TRUE(host->streams->at(0)->dropped);
    EXPECT_TRUE(host->streams->at(1)->dropped);
    // Being last in the log matters: complete_take shows the cause after the take's own toast,
    // which here says that nothing was recorded.
    EXPECT_EQ(fixture.log->back(), "sticky toast " + std::string(texts::DEVICE_LOST));
    // Its "Open Settings" opens the settings at the audio page.
    const auto& toasts =
        static_cast<const editor::testing::FakeToasts&>(*fixture.read().services.toasts);
    ASSERT_TRUE(toasts.last_action.has_value());
    EXPECT_EQ(*toasts.last_action->label, "Open Settings");
    // The toast's handler needs a window to be called with, so an empty one is opened for it.
    auto window = fw::testing::open_element_window(fixture.app, {100, 100},
                                                   [](fw::Window&, fw::App&) { return fw::div(); });
    window.update(
        [&](auto&, fw::Window& w, auto&) { (*toasts.last_action->handler)(w, fixture.app); });
    EXPECT_EQ(fixture.log->back(), "settings Audio");
    // The take recorded nothing (no input was fed): its file is gone.
    EXPECT_TRUE(fixture.logged("toast " + std::string(texts::NOTHING_RECORDED)));
    // complete_session_take deletes the file of a take with zero frames.
    EXPECT_FALSE(fs::exists(path));

    // The next play opens the device again.
    press_play(fixture);
    EXPECT_TRUE(fixture.playback->player);
    // The two dropped streams stay in the fake host's list, so the reopened output is the third.
    EXPECT_EQ(host->streams->size(), 3u);
}

TEST(DeviceChoice, AMicrophoneThatIsMissingOrRefusedIsToldAndNothingStarts) {
    ::unsetenv("SOUND_NO_AUDIO");
    // The device is present in the list but fails when its stream is built, unlike the first case
    // below, where there is no microphone.
    auto refused = microphone(48000);
    refused.build_error = audio::host::HostError{ErrorKind::PermissionDenied, {}};
    auto busy = microphone(48000);
    busy.build_error = audio::host::HostError{ErrorKind::DeviceBusy, "busy"};
    struct Case {
        std::vector<FakeDevice> devices;
        std::string_view toast;
    };
    // Speakers are in every case, so the player opens and the failure comes from the input. A busy
    // device has no text of its own and ends in the general one.
    const Case cases[] = {
        {{speakers()}, texts::NO_MICROPHONE},
        {{speakers(), refused}, texts::MICROPHONE_DENIED},
        {{speakers(), busy}, texts::RECORDING_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        PlayFixture fixture(host_with(c.devices));
        // No document is opened here, so the plan is a new-file take and cannot be refused for
        // lack of a track.
        fixture.update([](Editor& editor, EditorContext& cx) { start_recording(editor, cx); });
        EXPECT_FALSE(fixture.playback->recording);
        EXPECT_FALSE(fixture.read().recording.running);
        EXPECT_TRUE(fixture.logged("sticky toast " + std::string(c.toast)));
    }
}

TEST(DeviceChoice, HearingYourselfNeedsTheMicrophoneAtTheSpeakersRate) {
    ::unsetenv("SOUND_NO_AUDIO");
    // The microphone's 48000 against the speakers' 44100 is what triggers the mismatch.
    PlayFixture fixture(host_with({speakers(), microphone(48000)}));
    fixture.preferences.monitor = true;
    fixture.update([](Editor& editor, EditorContext& cx) { start_recording(editor, cx); });
    // The mismatch costs the monitoring, not the take: recording goes on at the microphone's own
    // rate.
    ASSERT_TRUE(fixture.playback->recording);
    EXPECT_TRUE(fixture.playback->recording->monitor_mismatch);
    EXPECT_EQ(fixture.playback->recording->input_rate, 48000u);
    EXPECT_TRUE(fixture.logged("toast " + std::string(texts::MONITOR_OFF)));
    // Read before finish_take ends the recording that holds it.
    const fs::path path = fixture.playback->recording->path;
    fixture.update([](Editor& editor, EditorContext& cx) { finish_take(editor, cx); });
    fixture.app.run_until_parked();
    // Cleans up whatever file the take left; removing a file that is already gone is not an error.
    fs::remove(path);
}

}  // namespace
}  // namespace sound_app::editor::play
