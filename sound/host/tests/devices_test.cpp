/*
 * Checks how devices are listed, chosen, configured and probed, on a FakeHost whose fields stand
 * for the state of the system. A test fills the device list, the defaults or an error field, calls
 * a function of devices.hpp and compares the result. Changing the fields between two calls plays a
 * device that comes, goes or fails. Device ids are the endpoint ids with "pulse:" in front, so
 * "analog" is listed as "pulse:analog".
 */
#include "sound/host/devices.hpp"

#include <gtest/gtest.h>

#include "sound/host/fake_host.hpp"

namespace audio::host {
namespace {

using host::ConfigRange;
using host::DataFlow;
using host::ErrorKind;
using host::FakeDevice;
using host::FakeHost;
using host::HostError;
using host::SampleFormat;

constexpr std::string_view SYSTEM_CHOICE = "As the system chooses";

// The default rates, 8000 to 192000 Hz, cover each rate the tests ask for, so a rate rules a range
// out only where a case narrows it. The buffer range is left unknown; a case that needs one sets
// it afterwards.
ConfigRange range(SampleFormat format, std::uint16_t channels, std::uint32_t min_rate = 8000,
                  std::uint32_t max_rate = 192000) {
    return {channels, min_rate, max_rate, std::nullopt, format};
}

FakeDevice speaker(std::string id, std::string name) {
    return {.endpoint_id = std::move(id),
            .name = std::move(name),
            .flow = DataFlow::Render,
            .configs = {range(SampleFormat::F32, 2)}};
}

FakeDevice microphone(std::string id, std::string name) {
    return {.endpoint_id = std::move(id),
            .name = std::move(name),
            .flow = DataFlow::Capture,
            .configs = {range(SampleFormat::F32, 1)}};
}

// Each of the last three speakers fails in one respect. A failed name still leaves the device in
// the list, while a failed endpoint id or failed configs drop it, since there would be nothing to
// choose it by or to play.
TEST(DeviceList, KeepsTheDirectionAndSkipsWhatCannotBeRead) {
    FakeHost host;
    auto nameless = speaker("hdmi", "");
    nameless.name_error = HostError{ErrorKind::Backend, "no name"};
    auto no_id = speaker("lost", "Lost");
    no_id.endpoint_error = HostError{ErrorKind::DeviceNotAvailable, {}};
    auto no_configs = speaker("broken", "Broken");
    no_configs.configs_error = HostError{ErrorKind::Backend, {}};
    host.devices_present = {speaker("analog", "Speakers"), microphone("mic", "Microphone"),
                            nameless, no_id, no_configs};

    // Of the five devices the microphone has the wrong direction and two speakers are dropped, so
    // two remain behind the system choice: 1 + 2 = 3 entries.
    const auto outputs = list_devices(host, Direction::Output, SYSTEM_CHOICE);
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0].label, SYSTEM_CHOICE);
    EXPECT_FALSE(outputs[0].id);
    EXPECT_EQ(outputs[1].label, "Speakers");
    EXPECT_EQ(outputs[1].id, "pulse:analog");
    // Listed under its id text when the name cannot be read.
    EXPECT_EQ(outputs[2].label, "pulse:hdmi");

    // The monitor is a capture device like the microphone, so only its monitor flag can keep it
    // out of the input list.
    auto monitor = microphone("analog.monitor", "Monitor of Speakers");
    monitor.monitor = true;
    host.devices_present.push_back(monitor);
    const auto inputs = list_devices(host, Direction::Input, SYSTEM_CHOICE);
    // The system choice and the microphone; a third entry would be the monitor.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1].id, "pulse:mic");
    // Left out of lists, a monitor is still found by its id.
    const auto found = choose_device(host, "pulse:analog.monitor", Direction::Input);
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)->endpoint_id().value(), "analog.monitor");
}

TEST(DeviceList, NoDevicesOrAFailedEnumerationLeaveTheSystemChoiceOnly) {
    FakeHost empty;
    EXPECT_EQ(list_devices(empty, Direction::Output, SYSTEM_CHOICE).size(), 1u);
    EXPECT_EQ(choose_device(empty, std::nullopt, Direction::Output).error().fmt(),
              "no audio device");

    // A speaker is present here, so the short list can only come from the failed enumeration. The
    // failure shows as a list without devices, not as an error.
    FakeHost failing;
    failing.devices_present = {speaker("analog", "Speakers")};
    failing.enumeration_error = HostError{ErrorKind::HostUnavailable, {}};
    EXPECT_EQ(list_devices(failing, Direction::Output, SYSTEM_CHOICE).size(), 1u);
}

// The hash is what gets stored for a choice, so a changed result would lose the choices stored
// before. Empty text gives the FNV offset basis itself, because no byte is mixed in.
TEST(DeviceIdHash, IsFnv1a64OfTheIdText) {
    EXPECT_EQ(device_id_hash(""), 0xcbf29ce484222325u);
    EXPECT_EQ(device_id_hash("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(device_id_hash("foobar"), 0x85944171f73967e8u);
}

// A hash cannot be turned back into its text, so the id returned has to come from a device that is
// present now. Without a stored hash nothing is found, even though devices exist.
TEST(StoredChoice, FindsTheDeviceAgainOnlyWhileItIsPresent) {
    FakeHost host;
    host.devices_present = {speaker("analog", "Speakers"), speaker("usb", "Headset")};
    const std::uint64_t stored = device_id_hash("pulse:usb");
    EXPECT_EQ(find_device_by_hash(host, stored, Direction::Output), "pulse:usb");
    EXPECT_FALSE(find_device_by_hash(host, std::nullopt, Direction::Output));
    // Only devices of the asked direction match.
    EXPECT_FALSE(find_device_by_hash(host, stored, Direction::Input));

    host.devices_present.pop_back();  // unplugged
    EXPECT_FALSE(find_device_by_hash(host, stored, Direction::Output));
    // This is a new device object, found again because its endpoint id gives the same hash.
    host.devices_present.push_back(speaker("usb", "Headset"));
    EXPECT_EQ(find_device_by_hash(host, stored, Direction::Output), "pulse:usb");
}

// An id that names no present device of this host falls back to the default device of the asked
// direction instead of failing.
TEST(ChooseDevice, NamedDeviceElseTheDefault) {
    FakeHost host;
    host.devices_present = {speaker("analog", "Speakers"), speaker("usb", "Headset"),
                            microphone("mic", "Microphone")};
    host.default_output = "analog";
    host.default_input = "mic";
    struct Case {
        std::optional<std::string> id;
        Direction direction;
        std::string expected_endpoint;
    };
    // The fallback rows are another host part, no host part at all, a device that is gone, and no
    // id. Each of them ends at "analog" for output, which is the default and not the device named
    // in the row.
    const Case cases[] = {
        {"pulse:usb", Direction::Output, "usb"},
        {"PULSE:usb", Direction::Output, "usb"},  // the host part ignores ASCII case
        {"alsa:usb", Direction::Output, "analog"},
        {"usb", Direction::Output, "analog"},
        {"pulse:gone", Direction::Output, "analog"},
        {std::nullopt, Direction::Output, "analog"},
        {std::nullopt, Direction::Input, "mic"},
        // The direction is checked when the setup is chosen, not here.
        {"pulse:usb", Direction::Input, "usb"},
    };
    for (const auto& c : cases) {
        auto device = choose_device(host, c.id, c.direction);
        ASSERT_TRUE(device) << c.id.value_or("none");
        EXPECT_EQ((*device)->endpoint_id().value(), c.expected_endpoint) << c.id.value_or("none");
    }
}

// The rate is settled first, from the request or else from the device default, and only ranges
// that contain it compete. Among those F32 beats I32, which beats I16. Channels then count only up
// to two, so six tie with two, and the later range wins a tie.
TEST(ChooseConfig, PrefersFloatThenTheMostOfTwoChannelsThenTheLaterRange) {
    struct Case {
        std::string name;
        std::vector<ConfigRange> ranges;
        DeviceRequest request;
        std::uint32_t default_rate;
        // Empty means that the choice must fail, and then error holds the whole text expected.
        std::optional<StreamSetup> expected;
        std::string error;
    };
    ConfigRange buffered = range(SampleFormat::F32, 2);
    // The requests of 256 and 1024 frames fall below and inside these bounds. The first leaves the
    // buffer to the default, the second is taken as a fixed size.
    buffered.buffer = host::BufferRange{512, 4096};
    // In the first case F32 is the better format but covers 44100 Hz only, so at 48000 Hz the I16
    // range is the one left. In the last, the range of format Other does contain 8000 Hz, yet it
    // cannot be used, and the F32 range starts at 44100.
    const std::vector<Case> cases = {
        {"f32 only at 44.1 kHz, i16 at 48 kHz",
         {range(SampleFormat::F32, 2, 44100, 44100), range(SampleFormat::I16, 2, 48000, 48000)},
         {},
         48000,
         StreamSetup{std::nullopt, 48000, 2, SampleFormat::I16},
         {}},
        {"six channels tie with two and come later",
         {range(SampleFormat::F32, 1), range(SampleFormat::F32, 2), range(SampleFormat::F32, 6)},
         {},
         48000,
         StreamSetup{std::nullopt, 48000, 6, SampleFormat::F32},
         {}},
        {"two channels beat a later mono range",
         {range(SampleFormat::F32, 2), range(SampleFormat::F32, 1)},
         {},
         48000,
         StreamSetup{std::nullopt, 48000, 2, SampleFormat::F32},
         {}},
        {"i32 before i16",
         {range(SampleFormat::I16, 2), range(SampleFormat::I32, 2), range(SampleFormat::Other, 2)},
         {.sample_rate = 96000},
         48000,
         StreamSetup{std::nullopt, 96000, 2, SampleFormat::I32},
         {}},
        {"buffer outside the range gives the default",
         {buffered},
         {.buffer_frames = 256},
         44100,
         StreamSetup{std::nullopt, 44100, 2, SampleFormat::F32},
         {}},
        {"buffer inside the range is fixed",
         {buffered},
         {.buffer_frames = 1024},
         44100,
         StreamSetup{1024, 44100, 2, SampleFormat::F32},
         {}},
        {"unknown buffer range takes the request",
         {range(SampleFormat::F32, 2)},
         {.buffer_frames = 256},
         44100,
         StreamSetup{256, 44100, 2, SampleFormat::F32},
         {}},
        {"no format plays the rate",
         {range(SampleFormat::F32, 2, 44100, 48000), range(SampleFormat::Other, 2)},
         {.sample_rate = 8000},
         48000,
         std::nullopt,
         "audio device: the device does not play 8000 Hz in a format we support"},
    };
    for (const auto& c : cases) {
        FakeDevice spec = speaker("analog", "Speakers");
        spec.configs = c.ranges;
        // Counts only where the request names no rate: the I32 case asks for 96000 and gets it
        // despite a default of 48000.
        spec.defaults.sample_rate = c.default_rate;
        FakeHost host;
        host.devices_present = {spec};
        // Plain auto copies the element out of the list, which is a temporary and gone after this
        // statement.
        const auto device = host.devices().value().front();
        const auto setup = choose_config(*device, c.request, Direction::Output);
        if (c.expected) {
            ASSERT_TRUE(setup) << c.name << ": " << setup.error().fmt();
            EXPECT_EQ(*setup, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(setup) << c.name;
            EXPECT_EQ(setup.error().fmt(), c.error) << c.name;
        }
    }
}

// choose_device may hand out a device of the other direction, so this refusal is what stops a
// microphone from being opened for output.
TEST(ChooseConfig, RefusesADeviceOfTheOtherDirection) {
    FakeHost host;
    host.devices_present = {microphone("mic", "Microphone")};
    const auto device = host.devices().value().front();
    const auto setup = choose_config(*device, {}, Direction::Output);
    ASSERT_FALSE(setup);
    EXPECT_EQ(setup.error().kind(), AudioError::Kind::Device);
    EXPECT_EQ(setup.error().message(), "Device does not support output");
}

TEST(ProbeInput, GivesTheNameRateAndChannelsOrTheMappedError) {
    FakeHost host;
    auto mic = microphone("mic", "USB Microphone");
    // The default rate and format differ from the F32 range the microphone helper sets up, so the
    // 44100 below can only come from the defaults.
    mic.defaults = {1, 44100, std::nullopt, SampleFormat::I16};
    host.devices_present = {mic};
    host.default_input = "mic";
    const auto info = probe_input(host, {});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "USB Microphone");
    EXPECT_EQ(info->sample_rate, 44100u);
    EXPECT_EQ(info->channels, 1);

    // The host holds its own copy of the device, so the error is set there; changing mic would
    // have no effect.
    host.devices_present[0].default_error = HostError{ErrorKind::PermissionDenied, {}};
    EXPECT_EQ(probe_input(host, {}).error().fmt(), "access to the microphone was not allowed");
}

// Three kinds become the plain "no audio device", and the text "moved" is dropped on the way.
// Kinds that keep their detail use the error's own text, or a general sentence for the kind when
// that text is empty.
TEST(HostErrors, MapToTheAudioErrorOfTheirKind) {
    struct Case {
        HostError error;
        std::string text;
    };
    const Case cases[] = {
        {{ErrorKind::RouteChanged, "moved"}, "no audio device"},
        {{ErrorKind::DeviceNotAvailable, {}}, "no audio device"},
        {{ErrorKind::StreamInvalidated, {}}, "no audio device"},
        {{ErrorKind::PermissionDenied, {}}, "access to the microphone was not allowed"},
        {{ErrorKind::DeviceBusy, {}},
         "audio device: The requested device is temporarily busy. Another application or "
         "stream may be using it."},
        {{ErrorKind::Backend, "pa_stream_connect failed"},
         "audio device: pa_stream_connect failed"},
        {{ErrorKind::Other, {}}, "audio device: An error occurred."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map_host_error(c.error).fmt(), c.text) << c.error.text();
    }
}

}  // namespace
}  // namespace audio::host
