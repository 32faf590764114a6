#include "sound/host/fake_host.hpp"

#include <memory>

namespace audio::host {

namespace {

template <class T>
Result<T> value_or_error(const T& value, const std::optional<HostError>& error) {
    if (error) {
        return std::unexpected(*error);
    }
    return value;
}

class FakeDeviceView final : public Device {
public:
    explicit FakeDeviceView(FakeDevice device) : device_(std::move(device)) {}
    Result<std::string> endpoint_id() const override {
        return value_or_error(device_.endpoint_id, device_.endpoint_error);
    }
    Result<std::string> name() const override {
        return value_or_error(device_.name, device_.name_error);
    }
    DataFlow flow() const override { return device_.flow; }
    Result<std::vector<ConfigRange>> supported_configs() const override {
        return value_or_error(device_.configs, device_.configs_error);
    }
    Result<DefaultConfig> default_config() const override {
        return value_or_error(device_.defaults, device_.default_error);
    }

private:
    FakeDevice device_;
};

}  // namespace

Result<std::vector<DevicePtr>> FakeHost::devices() {
    if (enumeration_error) {
        return std::unexpected(*enumeration_error);
    }
    std::vector<DevicePtr> views;
    for (const auto& device : devices_present) {
        views.push_back(std::make_shared<FakeDeviceView>(device));
    }
    return views;
}

DevicePtr FakeHost::default_device(DataFlow flow) {
    const auto& wanted = flow == DataFlow::Render ? default_output : default_input;
    if (!wanted) {
        return nullptr;
    }
    for (const auto& device : devices_present) {
        if (device.endpoint_id == *wanted) {
            return std::make_shared<FakeDeviceView>(device);
        }
    }
    return nullptr;
}

}  // namespace audio::host
