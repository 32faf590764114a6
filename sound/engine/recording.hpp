#pragma once
// A take on a real input device, below the editor: the capture ring, the
// take file and its writer thread, the input stream and the engine's record
// gate, started and finished in the order that loses no sample.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <string_view>

#include "sound/buffer/audio_error.hpp"
#include "sound/engine/controller.hpp"
#include "sound/engine/input_stream.hpp"
#include "sound/engine/take.hpp"
#include "sound/host/devices.hpp"

namespace engine::record {

// Ten seconds of input (twice that for two or more channels): the writer may
// stall that long before input is dropped.
std::size_t capture_ring_capacity(std::uint32_t input_rate, std::uint64_t input_channels);

// "{word} 2026-12-19 14.05.09.wav" in `folder`; when that exists, " 2", " 3",
// ... before ".wav", the first name no file has.
std::filesystem::path take_file_path(const std::filesystem::path& folder, std::string_view word,
                                     const std::tm& local_time);

// The length of a count-in in engine frames. Tempo and beats are held to
// what the click can count: 20..300 bpm (120 when not a number), 1..16
// beats a bar, at most 8 bars.
std::uint64_t count_in_frames(std::uint32_t bars, float bpm, std::uint8_t beats_per_bar,
                              std::uint32_t rate);

// Whether the input is heard through the output while the take runs.
enum class Monitoring : std::uint8_t { Off, On };

// What became of monitoring: it needs the input and the output at one rate.
enum class MonitorUse : std::uint8_t { Off, On, RatesDiffer };

struct DeviceTake {
    engine::TakeHandle handle;
    engine::InputStream input;
    MonitorUse monitor = MonitorUse::Off;
};

// Creates the take file at `path` (never over an existing file), starts its
// writer, opens the input and installs the take in the engine, armed, with
// the input monitor when asked and possible. The engine opens the gate when
// it plays into the punch span (or at once without one). On failure the
// file stays, with a complete header and no samples.
std::expected<DeviceTake, audio::AudioError> start_device_take(
    audio::host::Host& host, engine::Controller& controller,
    const audio::host::DeviceRequest& input, const std::filesystem::path& path,
    Monitoring monitoring);

// Disarms and removes the recorder, stops the input, then stops the writer
// once every captured sample is in the ring, and gives the finished take.
std::expected<engine::FinishedTake, audio::AudioError> finish_device_take(
    engine::Controller& controller, DeviceTake take);

// Without an audio device a take captures silence, 48000 Hz mono, into a
// folder of the process's own in the temporary folder.
inline constexpr std::uint32_t SILENT_TAKE_RATE = 48000;

// The temporary folder's "sound-recordings-" + the process id.
std::filesystem::path silent_take_folder();

// The capture of a take without a device: silence for the time that passes,
// fed by whoever drives the headless engine.
class SilentCapture {
public:
    using Clock = std::chrono::steady_clock;

    SilentCapture(engine::Capture capture, Clock::time_point start)
        : capture_(std::move(capture)), start_(start) {}

    // Pushes the silence of the time since the start that was not fed yet.
    void feed(Clock::time_point now);

private:
    engine::Capture capture_;
    Clock::time_point start_;
    std::uint64_t fed_frames_ = 0;
};

struct SilentTake {
    engine::TakeHandle handle;
    SilentCapture capture;
};

// As `start_device_take`, with silence for the input from `now` on.
std::expected<SilentTake, audio::AudioError> start_silent_take(
    engine::Controller& controller, const std::filesystem::path& path,
    SilentCapture::Clock::time_point now);

// Feeds the silence up to `now`, then finishes as `finish_device_take` does.
std::expected<engine::FinishedTake, audio::AudioError> finish_silent_take(
    engine::Controller& controller, SilentTake take, SilentCapture::Clock::time_point now);

}  // namespace engine::record
