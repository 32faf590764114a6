/*
 * Checks the way of input samples from a device callback to the take and the monitor. The Capture
 * tests push float blocks directly; the InputFeed tests add the conversion from integer formats
 * and the latency reading; the OpenInput tests run the whole chain on a fake host, whose callbacks
 * they call by hand. Results are read from the consumer ends of two rings and from the atomics in
 * the shared take state, so everything runs on the test's own thread.
 */
#include "sound/engine/input_stream.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

#include "sound/host/fake_host.hpp"

namespace engine {
namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

// Holds the reading ends of both rings next to the capture that writes to them. A test may move
// the capture into a feed or a stream and still read the rings here.
struct Take {
    engine::RingConsumer<float> ring;
    engine::RingConsumer<float> monitor;
    Capture capture;

    // Empties the ring: the buffer is sized for a full ring, then cut to the number of samples
    // popped. A second call returns only what was pushed since.
    std::vector<float> captured() {
        std::vector<float> out(ring.capacity());
        out.resize(ring.pop_some(out));
        return out;
    }
    std::vector<float> monitored() {
        std::vector<float> out(monitor.capacity());
        out.resize(monitor.pop_some(out));
        return out;
    }
    // The peaks are kept as the bit patterns of floats in integer atomics, so they are cast back,
    // not converted. They are reached through the capture, so read them before it is moved away.
    float peak_left() const { return std::bit_cast<float>(capture.take->input_peak_left.load()); }
    float peak_right() const { return std::bit_cast<float>(capture.take->input_peak_right.load()); }
};

// The capacity counts samples, not frames, and applies to the take's ring alone; the monitor's
// stays at 4096.
Take make_take(std::uint64_t device_channels, std::uint64_t take_channels,
               std::size_t ring_capacity = 4096) {
    auto [ring_in, ring_out] = engine::make_ring<float>(ring_capacity);
    auto [monitor_in, monitor_out] = engine::make_ring<float>(4096);
    auto take = std::make_shared<engine::TakeState>();
    // Opens the gate; with it closed, pushes would reach only the monitor and the meters.
    take->active = true;
    return Take{std::move(ring_out), std::move(monitor_out),
                Capture{std::move(ring_in), std::move(take), std::move(monitor_in), device_channels,
                        take_channels}};
}

TEST(Capture, RoutesDeviceChannelsIntoTheTakeAndTheMonitor) {
    struct Case {
        std::string name;
        std::uint64_t device_channels;
        std::uint64_t take_channels;
        std::vector<float> input;
        std::vector<float> captured;
        std::vector<float> monitored;
    };
    // The monitor gets two samples per frame in these cases, so a mono device's sample is doubled
    // there even when the take is mono. Of four device channels the first two are kept: frame
    // {0.5, 0.6, 0.7, 0.8} gives {0.5, 0.6}.
    const Case cases[] = {
        {"mono device, mono take", 1, 1, {0.1f, -0.2f}, {0.1f, -0.2f}, {0.1f, 0.1f, -0.2f, -0.2f}},
        {"mono device, stereo take",
         1,
         2,
         {0.1f, -0.2f},
         {0.1f, 0.1f, -0.2f, -0.2f},
         {0.1f, 0.1f, -0.2f, -0.2f}},
        {"four channels, stereo take",
         4,
         2,
         {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f},
         {0.1f, 0.2f, 0.5f, 0.6f},
         {0.1f, 0.2f, 0.5f, 0.6f}},
        {"a trailing partial frame is ignored",
         2,
         2,
         {0.1f, 0.2f, 0.3f},
         {0.1f, 0.2f},
         {0.1f, 0.2f}},
        {"less than one frame changes nothing", 4, 2, {0.1f, 0.2f}, {}, {}},
    };
    for (const auto& c : cases) {
        auto take = make_take(c.device_channels, c.take_channels);
        take.capture.push(c.input);
        EXPECT_EQ(take.captured(), c.captured) << c.name;
        EXPECT_EQ(take.monitored(), c.monitored) << c.name;
    }
}

TEST(Capture, MetersSkipNanAndAMonoTakeLeavesTheRightPeak) {
    auto stereo = make_take(1, 2);
    stereo.capture.push(std::vector<float>{0.25f, -0.5f, QUIET_NAN});
    // Peaks are magnitudes, so -0.5 counts as 0.5, and the NaN after it neither replaces nor
    // spoils the value.
    EXPECT_EQ(stereo.peak_left(), 0.5f);
    EXPECT_EQ(stereo.peak_right(), 0.5f);  // one channel counted twice

    auto mono = make_take(2, 1);
    mono.capture.push(std::vector<float>{0.25f, 0.9f});
    // Only the first device channel counts for a mono take; the 0.9 on the second appears in
    // neither peak.
    EXPECT_EQ(mono.peak_left(), 0.25f);
    EXPECT_EQ(mono.peak_right(), 0.0f);

    auto silent = make_take(2, 2);
    silent.capture.push(std::vector<float>{QUIET_NAN, QUIET_NAN, QUIET_NAN, QUIET_NAN});
    EXPECT_EQ(silent.peak_left(), 0.0f);
}

TEST(Capture, AClosedGateOrAFailedWriterKeepsTheTakeEmptyButMetersRun) {
    for (const bool writer_failed : {false, true}) {
        auto take = make_take(2, 2);
        // One flag makes both cases: false closes the gate with a sound writer, true opens the
        // gate with a failed one, so each reason is tested alone.
        take.capture.take->active = writer_failed;
        take.capture.take->writer_failed = writer_failed;
        take.capture.push(std::vector<float>{0.5f, 0.5f});
        EXPECT_TRUE(take.captured().empty());
        EXPECT_EQ(take.monitored().size(), 2u);
        EXPECT_EQ(take.peak_left(), 0.5f);
        // Frames kept out on purpose are not overruns; only those lost to a full ring are counted.
        EXPECT_EQ(take.capture.take->overrun_frames.load(), 0u);
    }
}

TEST(Capture, ABlockThatDoesNotFitIsDroppedWholeAndCounted) {
    // 512 stereo frames are 1024 samples, just over the ring's 1000. Nothing is written, though
    // 500 frames would fit, and the count is in frames: 512, not 1024.
    auto take = make_take(2, 2, 1000);
    take.capture.push(std::vector<float>(512 * 2, 0.1f));
    EXPECT_TRUE(take.captured().empty());
    EXPECT_EQ(take.capture.take->overrun_frames.load(), 512u);
}

TEST(InputFeed, IntegerSamplesAreScaledByPowersOfTwo) {
    auto take = make_take(1, 1, 20000);
    InputFeed feed(std::move(take.capture), std::make_shared<StreamStatus>(),
                   audio::host::SampleFormat::I16, 1);
    const std::vector<std::int16_t> samples = {-32768, 32767, 0};
    feed(std::span<const std::int16_t>(samples), {});
    // Dividing by 32768 takes the lowest value to exactly -1, while the highest stays just under
    // 1.
    EXPECT_EQ(take.captured(), (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.0f}));

    auto wide = make_take(1, 1, 20000);
    InputFeed feed32(std::move(wide.capture), std::make_shared<StreamStatus>(),
                     audio::host::SampleFormat::I32, 1);
    // More than one chunk of 4096 frames.
    std::vector<std::int32_t> many(9000, 2147483647);
    feed32(std::span<const std::int32_t>(many), {});
    const auto captured = wide.captured();
    ASSERT_EQ(captured.size(), 9000u);
    // A float cannot hold 2147483647 and rounds it to 2^31, so the scaled value is exactly 1.
    // Looking at the last sample shows that the short final chunk (9000 - 2 * 4096 = 808) was
    // converted too.
    EXPECT_EQ(captured.back(), 1.0f);
}

TEST(InputFeed, LatencyIsFromTheCaptureToTheCallback) {
    auto take = make_take(1, 1);
    auto status = std::make_shared<StreamStatus>();
    InputFeed feed(std::move(take.capture), status, audio::host::SampleFormat::F32, 1);
    const std::vector<float> samples = {0.0f};
    // The callback time comes first, the capture time second: 5000 - 2000 = 3000 ns. Below, the
    // capture is the later one, and the result must be 0 instead of a wrapped unsigned difference.
    feed(std::span<const float>(samples), {5000, 2000});
    EXPECT_EQ(status->latency_ns.load(), 3000u);
    feed(std::span<const float>(samples), {1000, 2000});
    EXPECT_EQ(status->latency_ns.load(), 0u);
}

audio::host::FakeDevice microphone() {
    audio::host::FakeDevice mic;
    mic.endpoint_id = "mic";
    mic.name = "USB Microphone";
    mic.flow = audio::host::DataFlow::Capture;
    mic.configs = {{1, 8000, 96000, std::nullopt, audio::host::SampleFormat::I16}};
    mic.defaults = {1, 44100, std::nullopt, audio::host::SampleFormat::I16};
    return mic;
}

TEST(OpenInput, RunsTheCaptureOnTheStreamUntilTheHandleIsDropped) {
    audio::host::FakeHost host;
    host.devices_present = {microphone()};
    host.default_input = "mic";
    auto take = make_take(1, 1);
    auto opened = open_input(host, {}, std::move(take.capture));
    ASSERT_TRUE(opened) << opened.error().fmt();
    EXPECT_EQ(opened->name, "USB Microphone");
    EXPECT_EQ(opened->sample_rate, 44100u);
    EXPECT_EQ(opened->channels, 1);
    ASSERT_EQ(host.streams->size(), 1u);
    // The host's list keeps this record, so dropped can still be read after the handle is reset at
    // the end.
    auto& stream = *host.streams->front();
    EXPECT_TRUE(stream.started);
    EXPECT_EQ(stream.config.format, audio::host::SampleFormat::I16);

    const std::vector<std::int16_t> samples = {16384};
    stream.input(std::span<const std::int16_t>(samples), {});
    EXPECT_EQ(take.captured(), (std::vector<float>{0.5f}));
    // A lost device is reported through the shared status; the test still has to drop the stream
    // itself.
    stream.error({audio::host::ErrorKind::DeviceNotAvailable, {}});
    EXPECT_TRUE(opened->status->device_lost.load());

    opened->stream.reset();
    EXPECT_TRUE(stream.dropped);
}

TEST(OpenInput, FailuresAreMappedAndLeaveNothingRunning) {
    struct Case {
        std::string name;
        std::optional<audio::host::HostError> default_error;
        std::optional<audio::host::HostError> build_error;
        std::optional<audio::host::HostError> start_error;
        std::string text;
    };
    // Each case fails one step later than the one before: reading the default configuration,
    // building the stream, starting it. A refusal and a missing device have fixed texts, while the
    // busy error carries the host's own message after a prefix.
    const Case cases[] = {
        {"access refused",
         audio::host::HostError{audio::host::ErrorKind::PermissionDenied, {}},
         {},
         {},
         "access to the microphone was not allowed"},
        {"build fails",
         {},
         audio::host::HostError{audio::host::ErrorKind::DeviceBusy, "busy"},
         {},
         "audio device: busy"},
        {"start fails",
         {},
         {},
         audio::host::HostError{audio::host::ErrorKind::DeviceNotAvailable, {}},
         "no audio device"},
    };
    for (const auto& c : cases) {
        audio::host::FakeHost host;
        auto mic = microphone();
        mic.default_error = c.default_error;
        mic.build_error = c.build_error;
        mic.start_error = c.start_error;
        host.devices_present = {mic};
        host.default_input = "mic";
        auto take = make_take(1, 1);
        const auto opened = open_input(host, {}, std::move(take.capture));
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error().fmt(), c.text) << c.name;
        // Matters most when starting fails, since a stream has been built by then and must not
        // outlive the error. With no stream in the list the loop checks nothing.
        for (const auto& stream : *host.streams) {
            EXPECT_TRUE(stream->dropped) << c.name;
        }
    }
    audio::host::FakeHost empty;
    EXPECT_EQ(open_input(empty, {}, make_take(1, 1).capture).error().fmt(), "no audio device");
}

}  // namespace
}  // namespace engine
