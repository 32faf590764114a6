#pragma once
// A take on a real input device, below the editor: the capture ring, the
// take file and its writer thread, the input stream and the engine's record
// gate, started and finished in the order that loses no sample.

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

namespace record {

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

struct DeviceTake {
    engine::TakeHandle handle;
    audio::InputStream input;
};

// Creates the take file at `path` (never over an existing file), starts its
// writer, opens the input and installs the take in the engine, armed. The
// engine opens the gate when it plays into the punch span (or at once
// without one).
std::expected<DeviceTake, audio::AudioError> start_device_take(audio::host::Host& host,
                                                               engine::Controller& controller,
                                                               const audio::DeviceRequest& input,
                                                               const std::filesystem::path& path);

// Disarms and removes the recorder, stops the input, then stops the writer
// once every captured sample is in the ring, and gives the finished take.
std::expected<engine::FinishedTake, audio::AudioError> finish_device_take(
    engine::Controller& controller, DeviceTake take);

}  // namespace record
