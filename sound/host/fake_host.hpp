#pragma once
// A host whose devices are plain data, for tests of everything above the
// host layer: each query gives what its field holds, or the error set for it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/host/host.hpp"

namespace audio::host {

struct FakeDevice {
    std::string endpoint_id;
    std::string name;
    DataFlow flow = DataFlow::Render;
    bool monitor = false;
    std::vector<ConfigRange> configs = {};
    DefaultConfig defaults{2, 48000, std::nullopt, SampleFormat::F32};
    std::optional<HostError> endpoint_error = std::nullopt;
    std::optional<HostError> name_error = std::nullopt;
    std::optional<HostError> configs_error = std::nullopt;
    std::optional<HostError> default_error = std::nullopt;
    std::optional<HostError> build_error = std::nullopt;
    std::optional<HostError> start_error = std::nullopt;
};

// A stream the fake host built: the test plays the host's thread by calling
// its callbacks. Dropping the stream drops them.
struct FakeStream {
    std::string endpoint_id;
    StreamConfig config;
    OutputCallback output;
    InputCallback input;
    ErrorCallback error;
    bool started = false;
    bool dropped = false;
};

class FakeHost final : public Host {
public:
    std::vector<FakeDevice> devices_present;
    // Every stream built, in order; they stay listed once dropped.
    std::shared_ptr<std::vector<std::shared_ptr<FakeStream>>> streams =
        std::make_shared<std::vector<std::shared_ptr<FakeStream>>>();
    std::optional<HostError> enumeration_error = std::nullopt;
    // Endpoint ids of the system's defaults.
    std::optional<std::string> default_output;
    std::optional<std::string> default_input;

    std::string_view key() const override { return "pulse"; }
    Result<std::vector<DevicePtr>> devices() override;
    DevicePtr default_device(DataFlow flow) override;
};

}  // namespace audio::host
