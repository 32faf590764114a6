/*
 * Runs the PulseAudio host against a real daemon, checking that devices are listed, chosen and
 * found again through the functions of devices.hpp. Each test first builds a SoundServer, which
 * points the process at its daemon through the environment, and then makes the host. One test
 * covers a running server, the other stops and starts it under a host that stays alive.
 */
#include "sound/host/pulse/pulse_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "sound/host/devices.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"

namespace audio {
namespace {

constexpr std::string_view SYSTEM_CHOICE = "As the system chooses";

TEST(PulseHost, ListsTheNullSinkAndLeavesItsMonitorOutOfTheInputs) {
    host::testing::SoundServer server("vantro_test_sink");
    auto host = host::pulse::make_pulse_host();

    const auto outputs =
        audio::host::list_devices(*host, audio::host::Direction::Output, SYSTEM_CHOICE);
    // An entry's id is the host part and the sink name joined by a colon, so the bare sink name
    // would not match here.
    const auto sink =
        std::ranges::find(outputs, std::optional<std::string>("pulse:vantro_test_sink"),
                          &audio::host::DeviceEntry::id);
    ASSERT_NE(sink, outputs.end());
    EXPECT_FALSE(sink->label.empty());

    const auto inputs =
        audio::host::list_devices(*host, audio::host::Direction::Input, SYSTEM_CHOICE);
    for (const auto& entry : inputs) {
        // The system choice has no id and is searched as empty text. The dereference after << runs
        // only on failure, which needs an id that contains ".monitor".
        EXPECT_EQ(entry.id.value_or("").find(".monitor"), std::string::npos) << *entry.id;
    }

    const auto device =
        audio::host::choose_device(*host, std::nullopt, audio::host::Direction::Output);
    ASSERT_TRUE(device) << device.error().fmt();
    EXPECT_EQ((*device)->endpoint_id().value(), "vantro_test_sink");
    const auto setup = audio::host::choose_config(**device, {}, audio::host::Direction::Output);
    ASSERT_TRUE(setup) << setup.error().fmt();
    // This is the rate=48000 that the daemon's start script gives the null sink.
    EXPECT_EQ(setup->sample_rate, 48000u);
    EXPECT_EQ(setup->channels, 2);
    EXPECT_EQ(setup->sample_format, host::SampleFormat::F32);
}

TEST(PulseHost, TheStoredChoiceFindsTheSameDeviceAcrossAServerRestart) {
    host::testing::SoundServer server("vantro_restart_sink");
    auto host = host::pulse::make_pulse_host();
    const std::uint64_t stored = audio::host::device_id_hash("pulse:vantro_restart_sink");
    EXPECT_EQ(audio::host::find_device_by_hash(*host, stored, audio::host::Direction::Output),
              "pulse:vantro_restart_sink");

    server.stop();
    EXPECT_FALSE(audio::host::find_device_by_hash(*host, stored, audio::host::Direction::Output));
    // The one entry left is the system choice, which needs no server.
    EXPECT_EQ(
        audio::host::list_devices(*host, audio::host::Direction::Output, SYSTEM_CHOICE).size(), 1u);
    EXPECT_EQ(audio::host::choose_device(*host, std::nullopt, audio::host::Direction::Output)
                  .error()
                  .fmt(),
              "no audio device");

    // The restarted daemon reads the same script, so the sink has its old name and the stored hash
    // matches again.
    server.start();
    EXPECT_EQ(audio::host::find_device_by_hash(*host, stored, audio::host::Direction::Output),
              "pulse:vantro_restart_sink");
}

}  // namespace
}  // namespace audio
