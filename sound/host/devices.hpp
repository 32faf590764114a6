#pragma once
// Audio devices: the device lists of the settings page, the stored device
// choice (a hash of the device id text), finding a device again, and the
// stream setup chosen for it. Every call asks the host afresh, so devices
// plugged in or removed show at the next call.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/host/host.hpp"

namespace audio::host {

enum class Direction : std::uint8_t { Output, Input };

struct DeviceEntry {
    std::string label;
    std::optional<std::string> id;  // the device id text; none for the first entry
};

struct DeviceRequest {
    std::optional<std::string> device_id = std::nullopt;        // none: the default device
    std::optional<std::uint32_t> sample_rate = std::nullopt;    // none: the device's default rate
    std::optional<std::uint32_t> buffer_frames = std::nullopt;  // none: the host's default buffer
};

struct StreamSetup {
    std::optional<std::uint32_t> buffer_frames = std::nullopt;  // none: the host's default buffer
    std::uint32_t sample_rate;
    std::uint16_t channels;
    host::SampleFormat sample_format;

    friend bool operator==(const StreamSetup&, const StreamSetup&) = default;
};

struct InputInfo {
    std::string name;  // empty when the host cannot read it
    std::uint32_t sample_rate;
    std::uint16_t channels;
};

// "{host key}:{endpoint id}".
std::string device_id_text(const host::Host& host, std::string_view endpoint_id);

// The devices of the direction, after a first entry labelled
// `system_choice_label` (the interface's "As the system chooses") without an
// id. Never empty: host failures leave only the first entry.
std::vector<DeviceEntry> list_devices(host::Host& host, Direction direction,
                                      std::string_view system_choice_label);

// 64-bit FNV-1a over the bytes of the id text.
std::uint64_t device_id_hash(std::string_view device_id);

// The id of the first listed device of the direction whose id hashes to
// `stored`; none without a stored choice or a match.
std::optional<std::string> find_device_by_hash(host::Host& host,
                                               std::optional<std::uint64_t> stored,
                                               Direction direction);

// The device named by `device_id`, else the system's default of the
// direction. The direction of a named device is not checked here.
std::expected<host::DevicePtr, AudioError> choose_device(
    host::Host& host, const std::optional<std::string>& device_id, Direction direction);

std::expected<StreamSetup, AudioError> choose_config(const host::Device& device,
                                                     const DeviceRequest& request,
                                                     Direction direction);

std::expected<InputInfo, AudioError> probe_input(host::Host& host, const DeviceRequest& request);

AudioError map_host_error(const host::HostError& error);

}  // namespace audio::host
