/*
 * Serves audio devices from plain records, so a test sets the answers and failures beforehand. The
 * host wraps a copy of each record in a device view, and building a stream through a view adds a
 * FakeStream to the list the host holds. The caller gets a handle to that same FakeStream, so
 * starting or dropping the handle shows in the list, where the test can also run the stored
 * callbacks. No thread is involved: nothing here calls the callbacks.
 */
#include "sound/host/fake_host.hpp"

#include <memory>

namespace audio::host {

namespace {

// An error that is set wins over the value, so one record can hold both and fail just that query.
template <class T>
Result<T> value_or_error(const T& value, const std::optional<HostError>& error) {
    if (error) {
        return std::unexpected(*error);
    }
    return value;
}

using StreamList = std::vector<std::shared_ptr<FakeStream>>;

class FakeStreamHandle final : public Stream {
public:
    explicit FakeStreamHandle(std::shared_ptr<FakeStream> stream,
                              std::optional<HostError> start_error)
        : stream_(std::move(stream)), start_error_(std::move(start_error)) {}
    // Emptying the callbacks destroys what they captured right here, although the FakeStream lives
    // on in the list. Calling one afterwards is undefined, so a test looks at dropped first.
    ~FakeStreamHandle() override {
        stream_->dropped = true;
        stream_->output = nullptr;
        stream_->input = nullptr;
        stream_->error = nullptr;
    }
    Result<void> start() override {
        if (start_error_) {
            return std::unexpected(*start_error_);
        }
        stream_->started = true;
        return {};
    }

private:
    std::shared_ptr<FakeStream> stream_;
    std::optional<HostError> start_error_;
};

// Holds its own copy of the record, so later edits to devices_present reach only views made after
// them. The stream list is shared by old and new views alike.
class FakeDeviceView final : public Device {
public:
    FakeDeviceView(FakeDevice device, std::shared_ptr<StreamList> streams)
        : device_(std::move(device)), streams_(std::move(streams)) {}
    Result<std::string> endpoint_id() const override {
        return value_or_error(device_.endpoint_id, device_.endpoint_error);
    }
    Result<std::string> name() const override {
        return value_or_error(device_.name, device_.name_error);
    }
    DataFlow flow() const override { return device_.flow; }
    bool is_monitor() const override { return device_.monitor; }
    Result<std::vector<ConfigRange>> supported_configs() const override {
        return value_or_error(device_.configs, device_.configs_error);
    }
    Result<DefaultConfig> default_config() const override {
        return value_or_error(device_.defaults, device_.default_error);
    }
    Result<StreamPtr> build_output_stream(const StreamConfig& config, OutputCallback data,
                                          ErrorCallback error) const override {
        return build(config, std::move(data), nullptr, std::move(error));
    }
    Result<StreamPtr> build_input_stream(const StreamConfig& config, InputCallback data,
                                         ErrorCallback error) const override {
        return build(config, nullptr, std::move(data), std::move(error));
    }

private:
    Result<StreamPtr> build(const StreamConfig& config, OutputCallback output, InputCallback input,
                            ErrorCallback error) const {
        if (device_.build_error) {
            return std::unexpected(*device_.build_error);
        }
        auto stream = std::make_shared<FakeStream>(FakeStream{.endpoint_id = device_.endpoint_id,
                                                              .config = config,
                                                              .output = std::move(output),
                                                              .input = std::move(input),
                                                              .error = std::move(error)});
        // The list copies the pointer before the next line moves it into the handle; in the other
        // order it would hold null.
        streams_->push_back(stream);
        return std::make_unique<FakeStreamHandle>(std::move(stream), device_.start_error);
    }

    FakeDevice device_;
    std::shared_ptr<StreamList> streams_;
};

}  // namespace

Result<std::vector<DevicePtr>> FakeHost::devices() {
    if (enumeration_error) {
        return std::unexpected(*enumeration_error);
    }
    std::vector<DevicePtr> views;
    for (const auto& device : devices_present) {
        views.push_back(std::make_shared<FakeDeviceView>(device, streams));
    }
    return views;
}

// Null when no default id is set, and also when no device present carries that id.
DevicePtr FakeHost::default_device(DataFlow flow) {
    const auto& wanted = flow == DataFlow::Render ? default_output : default_input;
    if (!wanted) {
        return nullptr;
    }
    for (const auto& device : devices_present) {
        if (device.endpoint_id == *wanted) {
            return std::make_shared<FakeDeviceView>(device, streams);
        }
    }
    return nullptr;
}

}  // namespace audio::host
