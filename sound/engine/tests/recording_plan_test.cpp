/*
 * Checks how takes are named, sized and recorded, without sound hardware or waiting. Naming, ring
 * capacity and count-in length are tested as plain calls against worked values. The take tests
 * drive both sides by hand: start a take, send Play, call process() so that the engine acts on it,
 * feed input, then finish the take and inspect the result and file. That order matters, because
 * input fed before the engine plays is not recorded. Time points or a fake host stand in for the
 * clock and the device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>

#include "sound/engine/recording.hpp"

#include <unistd.h>

#include "sound/engine/engine.hpp"
#include "sound/host/fake_host.hpp"

namespace engine::record {
namespace {

namespace fs = std::filesystem;

TEST(TakeFilePath, TakesOfOneSecondAreCountedFromTwo) {
    // mkdtemp writes the final name over the X characters, so it needs a mutable string and not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "take-names-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 give 2026-12.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 19;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    const std::vector<std::string> expected{
        "Recording 2026-12-19 14.05.09.wav", "Recording 2026-12-19 14.05.09 2.wav",
        "Recording 2026-12-19 14.05.09 3.wav", "Recording 2026-12-19 14.05.09 4.wav"};
    // Each round has to occupy the name it was given, or the next call would return the same one.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const fs::path path = take_file_path(folder, "Recording", time);
        EXPECT_EQ(path, folder / expected[i]);
        if (i == 2) {
            // A check that follows links would report this name as free, since the target does not
            // exist.
            fs::create_symlink(folder / "nowhere", path);  // a dangling link takes the name too
        } else {
            std::ofstream{path};
        }
    }
    fs::remove_all(folder);
}

TEST(CaptureRing, HoldsTenSecondsOfOneOrTwoChannels) {
    // Capacity is in samples, not frames: 48000 × 10 for one channel, twice that for two.
    EXPECT_EQ(capture_ring_capacity(48000, 1), 480000u);
    EXPECT_EQ(capture_ring_capacity(48000, 2), 960000u);
    // A six-channel input records its first two channels.
    EXPECT_EQ(capture_ring_capacity(44100, 6), 882000u);
}

TEST(CountIn, FramesFollowTempoBeatsAndBars) {
    struct Case {
        std::uint32_t bars;
        float bpm;
        std::uint8_t beats;
        std::uint64_t frames;
    };
    // Frames are bars × beats × 60 / bpm × 48000. At 120 bpm a beat is 24000 frames, so four beats
    // make 96000; at the 20 bpm floor a beat is 144000 and a bar 576000.
    const Case cases[] = {
        {1, 120.0f, 4, 96000},
        {2, 120.0f, 4, 192000},
        {0, 120.0f, 4, 0},
        {1, 0.0f, 4, 576000},                                    // 20 bpm at the least
        {1, std::numeric_limits<float>::quiet_NaN(), 4, 96000},  // 120 bpm
        {1, 1000.0f, 4, 38400},                                  // 300 bpm at the most
        {1, 120.0f, 0, 24000},                                   // one beat a bar
        {10, 120.0f, 4, 768000},                                 // eight bars at the most
        {1, 120.0f, 40, 384000},                                 // sixteen beats at the most
    };
    for (const Case& test : cases) {
        // The cast prints beats as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(count_in_frames(test.bars, test.bpm, test.beats, 48000), test.frames)
            << test.bars << " bars at " << test.bpm << " bpm, " << int(test.beats) << " beats";
    }
}

// A file that cannot be opened gives an empty vector, which the caller's size check catches.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SilentTake, RecordsTheSilenceOfTheTimeThatPassedWhileTheGateWasOpen) {
    const fs::path folder = silent_take_folder();
    EXPECT_EQ(folder.filename(), "sound-recordings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / "take.wav";
    fs::remove(path);

    auto parts = engine::Engine::create(SILENT_TAKE_RATE, 1024);
    // Every later time is an offset from this one, so the test covers 600 ms without sleeping.
    const auto start = SilentCapture::Clock::now();
    auto take = start_silent_take(parts.controller, path, start);
    ASSERT_TRUE(take) << take.error().fmt();
    // Before the engine plays the gate is shut: nothing is recorded.
    take->capture.feed(start + std::chrono::milliseconds(100));
    ASSERT_TRUE(parts.controller.send(engine::command::Play{}, engine::Criticality::Normal));
    std::vector<float> output(2 * 1024);
    // Play takes effect only when process() runs, and that opens the gate. The 100 ms already fed
    // are dropped.
    parts.engine.process(output, 2);
    take->capture.feed(start + std::chrono::milliseconds(300));

    // The feed at 300 ms accounts for 200 ms, or 9600 frames, and finishing at 600 ms adds 300 ms,
    // or 14400. Together they make the 24000 expected below.
    const auto finished = finish_silent_take(parts.controller, std::move(*take),
                                             start + std::chrono::milliseconds(600));
    ASSERT_TRUE(finished) << finished.error().fmt();
    EXPECT_EQ(finished->start_frame, 0u);
    EXPECT_EQ(finished->frames, 24000u);
    EXPECT_EQ(finished->channels, 1u);
    EXPECT_EQ(finished->sample_rate, SILENT_TAKE_RATE);
    const auto bytes = file_bytes(path);
    // 44 bytes of header, then one channel of 4-byte samples.
    ASSERT_EQ(bytes.size(), 44u + 4 * 24000);
    EXPECT_EQ(std::count(bytes.begin() + 44, bytes.end(), 0), 4 * 24000);
    fs::remove_all(folder);
}

// The given rate is only the default; the one supported range spans 8000 to 96000. The id has to
// match the host's default_input for the tests to find it.
audio::host::FakeDevice microphone(std::uint32_t rate) {
    audio::host::FakeDevice mic;
    mic.endpoint_id = "mic";
    mic.name = "USB Microphone";
    mic.flow = audio::host::DataFlow::Capture;
    mic.configs = {{1, 8000, 96000, std::nullopt, audio::host::SampleFormat::F32}};
    mic.defaults = {1, rate, std::nullopt, audio::host::SampleFormat::F32};
    return mic;
}

struct DeviceCase {
    const char* label;
    std::uint32_t mic_rate;
    Monitoring monitoring;
    MonitorUse use;
    float heard;  // in the output's left channel after the input, at gain 1
};

TEST(DeviceTake, MonitorsTheInputOnlyAtTheOutputsRate) {
    // Differing rates turn off the monitoring alone: the take is still made, at the microphone's
    // own rate.
    const DeviceCase cases[] = {
        {"monitored", 48000, Monitoring::On, MonitorUse::On, 0.25f},
        {"rates differ", 44100, Monitoring::On, MonitorUse::RatesDiffer, 0.0f},
        {"not asked", 48000, Monitoring::Off, MonitorUse::Off, 0.0f},
    };
    for (const DeviceCase& test : cases) {
        SCOPED_TRACE(test.label);
        std::string pattern = (fs::temp_directory_path() / "device-take-XXXXXX").string();
        const fs::path folder = ::mkdtemp(pattern.data());
        audio::host::FakeHost host;
        host.devices_present = {microphone(test.mic_rate)};
        host.default_input = "mic";
        auto parts = engine::Engine::create(48000, 256);
        auto take =
            start_device_take(host, parts.controller, {}, folder / "take.wav", test.monitoring);
        ASSERT_TRUE(take) << take.error().fmt();
        EXPECT_EQ(take->monitor, test.use);
        ASSERT_TRUE(parts.controller.send(engine::command::Play{}, engine::Criticality::Normal));
        std::vector<float> output(2 * 256);
        // Lets the engine act on Play before any input arrives, so that the whole block of 256
        // frames is recorded.
        parts.engine.process(output, 2);

        const std::vector<float> input(256, 0.25f);
        // Calls the stream's input callback directly, as a device would. The next process() is the
        // first that can carry this block to the output.
        host.streams->front()->input(std::span<const float>(input), {});
        parts.engine.process(output, 2);
        // No graph was loaded, so whatever is heard here comes from the monitor.
        EXPECT_FLOAT_EQ(output[0], test.heard);

        const auto finished = finish_device_take(parts.controller, std::move(*take));
        ASSERT_TRUE(finished) << finished.error().fmt();
        EXPECT_EQ(finished->frames, 256u);
        EXPECT_EQ(finished->sample_rate, test.mic_rate);
        EXPECT_TRUE(host.streams->front()->dropped);
        fs::remove_all(folder);
    }
}

TEST(DeviceTake, AnInputThatCannotOpenLeavesAnEmptyTakeFile) {
    std::string pattern = (fs::temp_directory_path() / "device-take-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    audio::host::FakeHost host;
    auto mic = microphone(48000);
    // The device is listed but fails when its stream is built, so the error comes after the
    // lookup.
    mic.build_error = audio::host::HostError{audio::host::ErrorKind::DeviceBusy, "busy"};
    host.devices_present = {mic};
    host.default_input = "mic";
    auto parts = engine::Engine::create(48000, 256);
    const auto take =
        start_device_take(host, parts.controller, {}, folder / "take.wav", Monitoring::On);
    ASSERT_FALSE(take);
    EXPECT_EQ(take.error().fmt(), "audio device: busy");
    // Just the header: the file is created before the input is opened and stays behind on failure.
    EXPECT_EQ(fs::file_size(folder / "take.wav"), 44u);
    // process() never runs in this test, so a command sent to the engine would still be waiting
    // for its acknowledgement.
    EXPECT_EQ(parts.controller.unacknowledged(), 0u);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace engine::record
