#pragma once
// The audio host layer: what the program needs of the system's audio
// service. The device layer (devices.hpp) and the streams are written
// against this interface; the PulseAudio back end and the fake host of the
// tests implement it.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace audio::host {

enum class DataFlow : std::uint8_t { Render, Capture };

// The host reports every format it knows; the program plays and records
// only the first three.
enum class SampleFormat : std::uint8_t { F32, I32, I16, Other };

struct BufferRange {
    std::uint32_t min_frames;
    std::uint32_t max_frames;
};

// One supported configuration range of a device, in its own direction.
struct ConfigRange {
    std::uint16_t channels;
    std::uint32_t min_rate;             // Hz, inclusive
    std::uint32_t max_rate;             // Hz, inclusive
    std::optional<BufferRange> buffer;  // unknown when empty
    SampleFormat format;
};

struct DefaultConfig {
    std::uint16_t channels;
    std::uint32_t sample_rate;
    std::optional<BufferRange> buffer;
    SampleFormat format;
};

enum class ErrorKind : std::uint8_t {
    DeviceBusy,
    RouteChanged,
    DeviceNotAvailable,
    HostUnavailable,
    InvalidArgument,
    PermissionDenied,
    RealtimeRefused,
    ResourceLimit,
    StreamInvalidated,
    UnsupportedConfig,
    UnsupportedOperation,
    Xrun,
    Backend,
    Other,
};

// Which audio error a host error of a kind becomes.
enum class AudioErrorClass : std::uint8_t { Device, NoDevice, MicrophoneDenied };

// What a failure of the kind means, for errors without a message of their own.
std::string_view describe(ErrorKind kind);
AudioErrorClass audio_error_class(ErrorKind kind);

struct HostError {
    ErrorKind kind;
    std::string message;  // empty when the host gave none

    // The message, or the kind's description when there is none.
    std::string text() const { return message.empty() ? std::string(describe(kind)) : message; }
};

template <class T>
using Result = std::expected<T, HostError>;

struct StreamConfig {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 48000;
    std::optional<std::uint32_t> buffer_frames = std::nullopt;  // none: the host's default
    SampleFormat format = SampleFormat::F32;
};

// The instants of one period on the stream's clock, in nanoseconds: when
// the callback runs, and when its samples reach the speaker (output) or
// reached the microphone (input).
struct StreamTimes {
    std::uint64_t callback_ns = 0;
    std::uint64_t device_ns = 0;
};

// A device buffer: interleaved samples of the stream's format, a whole
// number of frames.
using OutputSamples =
    std::variant<std::span<float>, std::span<std::int32_t>, std::span<std::int16_t>>;
using InputSamples = std::variant<std::span<const float>, std::span<const std::int32_t>,
                                  std::span<const std::int16_t>>;

// Run on the stream's own thread, once a period; they own what they
// capture, which the stream drops with them.
using OutputCallback = std::move_only_function<void(OutputSamples, StreamTimes)>;
using InputCallback = std::move_only_function<void(InputSamples, StreamTimes)>;
using ErrorCallback = std::move_only_function<void(const HostError&)>;

// A built stream: its thread waits until `start`; dropping it stops the
// device, ends the thread and drops both callbacks.
class Stream {
public:
    virtual ~Stream() = default;
    virtual Result<void> start() = 0;
};

using StreamPtr = std::unique_ptr<Stream>;

// One audio endpoint of the system. Every query asks the system afresh.
class Device {
public:
    virtual ~Device() = default;
    virtual Result<std::string> endpoint_id() const = 0;
    virtual Result<std::string> name() const = 0;
    virtual DataFlow flow() const = 0;
    // An input that replays what an output plays: it can be recorded from
    // when named or chosen by the system, but device lists leave it out.
    virtual bool is_monitor() const { return false; }
    // The ranges of the device's own direction.
    virtual Result<std::vector<ConfigRange>> supported_configs() const = 0;
    // The default configuration of the device's own direction.
    virtual Result<DefaultConfig> default_config() const = 0;

    virtual Result<StreamPtr> build_output_stream(const StreamConfig& config, OutputCallback data,
                                                  ErrorCallback error) const = 0;
    virtual Result<StreamPtr> build_input_stream(const StreamConfig& config, InputCallback data,
                                                 ErrorCallback error) const = 0;
};

using DevicePtr = std::shared_ptr<const Device>;

class Host {
public:
    virtual ~Host() = default;
    // The host's part of device id texts ("pulse").
    virtual std::string_view key() const = 0;
    // Every endpoint of both directions, in a stable order.
    virtual Result<std::vector<DevicePtr>> devices() = 0;
    // The system's default device of the direction; none when there is none.
    virtual DevicePtr default_device(DataFlow flow) = 0;
};

}  // namespace audio::host
