/*
 * Finds audio devices on a host and chooses the settings to open them with. A device is named by a
 * text made of the host key, a colon and the endpoint id; settings can store a hash of that text
 * instead. Opening goes from the id to a device, falling back to the system default, and then from
 * the request and the device's supported ranges to one stream setup. Host errors are translated
 * into the library's own error type on the way out.
 */
#include "sound/host/devices.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

namespace audio::host {

namespace {

using host::DataFlow;
using host::SampleFormat;

DataFlow flow_of(Direction direction) {
    return direction == Direction::Output ? DataFlow::Render : DataFlow::Capture;
}

// Folds only A to Z and ignores the locale. Sizes are compared first because std::equal would
// otherwise read past the end of a shorter second text.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The endpoint id of a device id text of this host; none for another host's
// text or a text without ":".
std::optional<std::string_view> parse_endpoint_id(const host::Host& host, std::string_view id) {
    // Splits at the first colon only, so an endpoint id may contain colons itself: "key:hw:0"
    // gives "hw:0". The result points into the caller's text and must not outlive it.
    const auto colon = id.find(':');
    if (colon == std::string_view::npos ||
        !equal_ignoring_ascii_case(id.substr(0, colon), host.key())) {
        return std::nullopt;
    }
    return id.substr(colon + 1);
}

// A host that cannot list its devices looks the same as a missing device, and choose_device then
// falls back to the default. The endpoint id must match exactly, unlike the host key.
host::DevicePtr find_by_endpoint(host::Host& host, std::string_view endpoint_id) {
    auto devices = host.devices();
    if (!devices) {
        return nullptr;
    }
    for (const auto& device : *devices) {
        const auto id = device->endpoint_id();
        if (id && *id == endpoint_id) {
            return device;
        }
    }
    return nullptr;
}

// The range of the first format, in the order we prefer, that plays `rate`:
// the one with most of up to two channels, the later one on a tie.
const host::ConfigRange* best_range(const std::vector<host::ConfigRange>& ranges,
                                    std::uint32_t rate) {
    constexpr std::array preferred = {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16};
    // The format decides before the channel count: a mono F32 range wins over a stereo I16 one.
    for (const SampleFormat format : preferred) {
        const host::ConfigRange* best = nullptr;
        for (const auto& range : ranges) {
            if (range.format != format || rate < range.min_rate || rate > range.max_rate) {
                continue;
            }
            // Counts above two are treated as two. For ranges with 1, 2 and 6 channels in that
            // order, the last one wins, since it ties with stereo and comes later.
            if (best == nullptr || std::min<std::uint16_t>(range.channels, 2) >=
                                       std::min<std::uint16_t>(best->channels, 2)) {
                // Points into the caller's vector, which must stay alive while the result is used.
                best = &range;
            }
        }
        if (best != nullptr) {
            return best;
        }
    }
    return nullptr;
}

std::optional<std::uint32_t> buffer_for(const DeviceRequest& request,
                                        const host::ConfigRange& range) {
    if (!request.buffer_frames) {
        return std::nullopt;
    }
    const std::uint32_t frames = *request.buffer_frames;
    // A size outside the range is dropped, not moved to the nearest limit: 64 frames against 128
    // to 1024 gives no fixed size. If the range states no limits, the request passes through
    // unchanged.
    if (range.buffer && (frames < range.buffer->min_frames || frames > range.buffer->max_frames)) {
        return std::nullopt;
    }
    return frames;
}

}  // namespace

std::string device_id_text(const host::Host& host, std::string_view endpoint_id) {
    return fmt::format("{}:{}", host.key(), endpoint_id);
}

std::vector<DeviceEntry> list_devices(host::Host& host, Direction direction,
                                      std::string_view system_choice_label) {
    // The entry for the system's choice has no id and is there even when the host cannot list its
    // devices, so the list is never empty.
    std::vector<DeviceEntry> entries{{std::string(system_choice_label), std::nullopt}};
    auto devices = host.devices();
    if (!devices) {
        return entries;
    }
    for (const auto& device : *devices) {
        if (device->flow() != flow_of(direction) || device->is_monitor()) {
            continue;
        }
        const auto endpoint = device->endpoint_id();
        // A device without an endpoint id could not be found again later, and one without readable
        // configurations could not be set up, so both are left out.
        if (!endpoint || !device->supported_configs()) {
            continue;
        }
        std::string id = device_id_text(host, *endpoint);
        auto name = device->name();
        // Braced initialisers run from left to right, so a nameless device copies the id as its
        // name before the id is moved away. Swapping the two would leave the name empty.
        entries.push_back({name ? std::move(*name) : id, std::move(id)});
    }
    return entries;
}

// The result is compared with stored hashes, so a change to either constant or to the order of the
// two steps would make saved device choices unfindable. The multiplication wraps at 64 bits by
// design of unsigned arithmetic.
std::uint64_t device_id_hash(std::string_view device_id) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : device_id) {
        // The cast keeps bytes above 0x7F from being sign-extended, which would make the hash
        // depend on whether char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3;
    }
    return hash;
}

std::optional<std::string> find_device_by_hash(host::Host& host,
                                               std::optional<std::uint64_t> stored,
                                               Direction direction) {
    if (!stored) {
        return std::nullopt;
    }
    // The label can be empty because only ids are compared; the system entry has none and is
    // skipped. Direction matters: a stored output device is not found among the inputs.
    for (auto& entry : list_devices(host, direction, {})) {
        if (entry.id && device_id_hash(*entry.id) == *stored) {
            return std::move(entry.id);
        }
    }
    return std::nullopt;
}

std::expected<host::DevicePtr, AudioError> choose_device(
    host::Host& host, const std::optional<std::string>& device_id, Direction direction) {
    // An id from another host, without a colon or of a device that is gone is not an error; the
    // default device is used instead. Direction is not checked for a device found by id, which is
    // left to choose_config.
    if (device_id) {
        if (const auto endpoint = parse_endpoint_id(host, *device_id)) {
            if (auto device = find_by_endpoint(host, *endpoint)) {
                return device;
            }
        }
    }
    if (auto device = host.default_device(flow_of(direction))) {
        return device;
    }
    return std::unexpected(AudioError::no_device());
}

std::expected<StreamSetup, AudioError> choose_config(const host::Device& device,
                                                     const DeviceRequest& request,
                                                     Direction direction) {
    if (device.flow() != flow_of(direction)) {
        return std::unexpected(
            map_host_error({host::ErrorKind::UnsupportedOperation,
                            direction == Direction::Output ? "Device does not support output"
                                                           : "Device does not support input"}));
    }
    // Needed even when the request names a rate, so a device without a default configuration is
    // refused either way.
    const auto defaults = device.default_config();
    if (!defaults) {
        return std::unexpected(map_host_error(defaults.error()));
    }
    const std::uint32_t rate = request.sample_rate.value_or(defaults->sample_rate);
    const auto ranges = device.supported_configs();
    if (!ranges) {
        return std::unexpected(map_host_error(ranges.error()));
    }
    const host::ConfigRange* range = best_range(*ranges, rate);
    if (range == nullptr) {
        return std::unexpected(AudioError::device(
            fmt::format("the device does not play {} Hz in a format we support", rate)));
    }
    // The channel count is that of the chosen range and can be above two.
    return StreamSetup{buffer_for(request, *range), rate, range->channels, range->format};
}

std::expected<InputInfo, AudioError> probe_input(host::Host& host, const DeviceRequest& request) {
    const auto device = VANTRO_TRY(choose_device(host, request.device_id, Direction::Input));
    const StreamSetup setup = VANTRO_TRY(choose_config(*device, request, Direction::Input));
    auto name = device->name();
    // A device whose name cannot be read still gives a result, with an empty name.
    return InputInfo{name ? std::move(*name) : std::string(), setup.sample_rate, setup.channels};
}

AudioError map_host_error(const host::HostError& error) {
    switch (host::audio_error_class(error.kind)) {
        case host::AudioErrorClass::NoDevice:
            return AudioError::no_device();
        case host::AudioErrorClass::MicrophoneDenied:
            return AudioError::microphone_denied();
        case host::AudioErrorClass::Device:
            // Leaves the switch to reach the general case below, the only one that carries the
            // host's own text along.
            break;
    }
    return AudioError::device(error.text());
}

}  // namespace audio::host
