#pragma once
// The audio host layer: what the program needs of the system's audio
// service. The device layer (devices.hpp) and the streams are written
// against this interface; the PulseAudio back end and the fake host of the
// tests implement it.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// One audio endpoint of the system. Every query asks the system afresh.
class Device {
public:
    virtual ~Device() = default;
    virtual Result<std::string> endpoint_id() const = 0;
    virtual Result<std::string> name() const = 0;
    virtual DataFlow flow() const = 0;
    // The ranges of the device's own direction.
    virtual Result<std::vector<ConfigRange>> supported_configs() const = 0;
    // The default configuration of the device's own direction.
    virtual Result<DefaultConfig> default_config() const = 0;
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
