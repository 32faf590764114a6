/*
 * Checks the step between the renderer and the audio device without opening one. OutputFeed is
 * called directly with a device buffer and stream times, as a device callback would be, and passes
 * the work to a Recorder that notes each request. Results that other code reads, such as latency,
 * xruns and device loss, go through a shared StreamStatus, which the tests inspect after each
 * call.
 */
#include "sound/engine/output_stream.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/testing/captured_log/captured_log.hpp"

namespace engine {
namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

TEST(OutputConversion, IntegerSamplesOfTheDevice) {
    struct Case {
        float x;
        std::int16_t i16;
        std::int32_t i32;
    };
    // The 16-bit scale is 32767 with the fraction cut off: 0.5 gives 16383.5 and so 16383, and -1
    // gives -32767. The 32-bit scale is 2^31, so 1.0 has to be limited to 2147483647. Input beyond
    // full scale is limited and NaN becomes 0. The lowest value is written as a subtraction
    // because 2147483648 does not fit a 32-bit int.
    const Case cases[] = {
        {1.0f, 32767, 2147483647}, {-1.0f, -32767, -2147483647 - 1},
        {0.5f, 16383, 1073741824}, {-0.5f, -16383, -1073741824},
        {1.5f, 32767, 2147483647}, {-7.0f, -32767, -2147483647 - 1},
        {QUIET_NAN, 0, 0},         {0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_i16(c.x), c.i16) << c.x;
        EXPECT_EQ(to_i32(c.x), c.i32) << c.x;
    }
}

// A renderer that records the chunk sizes it is asked for and writes a ramp.
struct Recorder {
    // Points to the test's vector, so the sizes remain readable after the recorder has been handed
    // to the feed. The vector must outlive the feed.
    std::vector<std::size_t>* calls;
    void operator()(std::span<float> samples, std::uint64_t) {
        calls->push_back(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // A constant 0.5, which a float device receives as it is and a 16-bit device as 16383.
            samples[i] = 0.5f;
        }
    }
};

TEST(OutputFeed, IntegerDevicesAreRenderedInChunksOf4096Frames) {
    std::vector<std::size_t> calls;
    auto status = std::make_shared<StreamStatus>();
    OutputFeed feed(Recorder{&calls}, status, audio::host::SampleFormat::I16, 2);
    // Filled with 7, a value the conversion of 0.5 cannot give, so a sample left unwritten would
    // be noticed.
    std::vector<std::int16_t> device(10000 * 2, 7);
    feed(std::span<std::int16_t>(device), {});
    // Sizes count samples, not frames: 4096 stereo frames are 8192 samples, and 20000 - 2 * 8192
    // leaves 3616.
    EXPECT_EQ(calls, (std::vector<std::size_t>{8192, 8192, 3616}));
    EXPECT_TRUE(std::ranges::all_of(device, [](std::int16_t s) { return s == 16383; }));
}

TEST(OutputFeed, FloatDevicesAreRenderedInPlace) {
    std::vector<std::size_t> calls;
    OutputFeed feed(Recorder{&calls}, std::make_shared<StreamStatus>(),
                    audio::host::SampleFormat::F32, 2);
    std::vector<float> device(20000 * 2, 0.0f);
    feed(std::span<float>(device), {});
    // A single request for all 20000 frames: without a conversion there is no need for chunks.
    EXPECT_EQ(calls, (std::vector<std::size_t>{40000}));
    EXPECT_EQ(device.back(), 0.5f);
}

TEST(OutputFeed, LatencyFollowsTheLatestPlaybackInstant) {
    std::vector<std::size_t> calls;
    auto status = std::make_shared<StreamStatus>();
    // One feed serves all steps, because the latest playback instant is carried from call to call.
    OutputFeed feed(Recorder{&calls}, status, audio::host::SampleFormat::F32, 1);
    std::vector<float> device(16);
    struct Step {
        audio::host::StreamTimes times;
        std::uint64_t latency;
    };
    // Each pair is callback time, then playback time. The second step gives 5000 - 2000 = 3000,
    // from the instant kept from the first. In the third, 6000 - 9000 would be negative and is
    // held at 0 instead of wrapping around.
    const Step steps[] = {
        {{1000, 5000}, 4000},
        {{2000, 4000}, 3000},  // an earlier playback instant: the later one stays
        {{9000, 6000}, 0},     // even the later one lies before the callback
    };
    for (const auto& step : steps) {
        feed(std::span<float>(device), step.times);
        EXPECT_EQ(status->latency_ns.load(), step.latency);
    }
}

TEST(StreamErrors, LossAndXrunsAreCountedAndTheRestLogged) {
    base::testing_support::start_capturing_log();
    StreamStatus status;
    on_stream_error(status, {audio::host::ErrorKind::Xrun, {}});
    on_stream_error(status, {audio::host::ErrorKind::Xrun, {}});
    EXPECT_EQ(status.xruns.load(), 2u);
    EXPECT_FALSE(status.device_lost.load());
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());

    on_stream_error(status, {audio::host::ErrorKind::DeviceBusy, {}});
    const auto logged = base::testing_support::take_captured_log();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, base::log::Level::Warn);
    EXPECT_EQ(logged[0].target, "audio");
    EXPECT_EQ(logged[0].message,
              "audio stream: The requested device is temporarily busy. Another application or "
              "stream may be using it.");

    for (const auto kind :
         {audio::host::ErrorKind::RouteChanged, audio::host::ErrorKind::DeviceNotAvailable,
          audio::host::ErrorKind::StreamInvalidated}) {
        // A fresh status for each kind, so a flag set by an earlier one cannot hide a kind that
        // fails to set it.
        StreamStatus lost;
        on_stream_error(lost, {kind, {}});
        EXPECT_TRUE(lost.device_lost.load());
    }
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());
}

}  // namespace
}  // namespace engine
