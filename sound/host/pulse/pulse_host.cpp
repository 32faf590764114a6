#include "sound/host/pulse/pulse_host.hpp"

#include <pulse/pulseaudio.h>

#include <string>
#include <utility>
#include <vector>

namespace audio::host {

namespace {

constexpr std::string_view application_name = "Vantro";

struct EndpointFacts {
    std::string name;  // the sink or source name: the endpoint id
    std::string description;
    DataFlow flow;
    std::uint32_t sample_rate;
    std::uint16_t channels;
};

class PulseDevice final : public Device {
public:
    explicit PulseDevice(EndpointFacts facts) : facts_(std::move(facts)) {}
    Result<std::string> endpoint_id() const override { return facts_.name; }
    Result<std::string> name() const override {
        if (facts_.description.empty()) {
            return std::unexpected(HostError{ErrorKind::Backend, "the device has no description"});
        }
        return facts_.description;
    }
    DataFlow flow() const override { return facts_.flow; }
    // The server converts formats, rates and channel layouts itself, so a
    // device plays every format we use at any rate the server accepts, with
    // the device's own channels.
    Result<std::vector<ConfigRange>> supported_configs() const override {
        std::vector<ConfigRange> ranges;
        for (const SampleFormat format :
             {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16}) {
            ranges.push_back({facts_.channels, 1, PA_RATE_MAX, std::nullopt, format});
        }
        return ranges;
    }
    Result<DefaultConfig> default_config() const override {
        return DefaultConfig{facts_.channels, facts_.sample_rate, std::nullopt, SampleFormat::F32};
    }

private:
    EndpointFacts facts_;
};

// One connection to the server, driven synchronously on the calling thread.
class Connection {
public:
    Connection() : loop_(pa_mainloop_new()) {
        if (loop_ != nullptr) {
            context_ = pa_context_new(pa_mainloop_get_api(loop_), application_name.data());
        }
    }
    ~Connection() {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_ != nullptr) {
            pa_mainloop_free(loop_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Result<void> connect() {
        if (context_ == nullptr) {
            return std::unexpected(HostError{ErrorKind::ResourceLimit, {}});
        }
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return std::unexpected(failure(ErrorKind::HostUnavailable));
        }
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                return {};
            }
            if (!PA_CONTEXT_IS_GOOD(state) || !iterate()) {
                return std::unexpected(failure(ErrorKind::HostUnavailable));
            }
        }
    }

    // Runs the loop until `operation` is done.
    Result<void> wait(pa_operation* operation) {
        if (operation == nullptr) {
            return std::unexpected(failure(ErrorKind::Backend));
        }
        bool ok = true;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            if (!iterate()) {
                ok = false;
                break;
            }
        }
        pa_operation_unref(operation);
        if (!ok || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
            return std::unexpected(failure(ErrorKind::HostUnavailable));
        }
        return {};
    }

    pa_context* context() const { return context_; }

private:
    bool iterate() { return pa_mainloop_iterate(loop_, 1, nullptr) >= 0; }

    HostError failure(ErrorKind kind) const {
        const int code = pa_context_errno(context_);
        return {kind, code == PA_OK ? std::string() : std::string(pa_strerror(code))};
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

struct Listing {
    std::vector<EndpointFacts> endpoints;
    std::string default_sink;
    std::string default_source;
};

EndpointFacts facts_of(const char* name, const char* description, DataFlow flow,
                       const pa_sample_spec& spec) {
    return {name != nullptr ? name : "", description != nullptr ? description : "", flow, spec.rate,
            static_cast<std::uint16_t>(spec.channels)};
}

void on_server_info(pa_context*, const pa_server_info* info, void* data) {
    auto& listing = *static_cast<Listing*>(data);
    if (info != nullptr) {
        listing.default_sink = info->default_sink_name != nullptr ? info->default_sink_name : "";
        listing.default_source =
            info->default_source_name != nullptr ? info->default_source_name : "";
    }
}

void on_sink(pa_context*, const pa_sink_info* info, int end, void* data) {
    if (end == 0 && info != nullptr) {
        static_cast<Listing*>(data)->endpoints.push_back(
            facts_of(info->name, info->description, DataFlow::Render, info->sample_spec));
    }
}

void on_source(pa_context*, const pa_source_info* info, int end, void* data) {
    if (end == 0 && info != nullptr && info->monitor_of_sink == PA_INVALID_INDEX) {
        static_cast<Listing*>(data)->endpoints.push_back(
            facts_of(info->name, info->description, DataFlow::Capture, info->sample_spec));
    }
}

Result<Listing> list_endpoints() {
    Connection connection;
    if (auto connected = connection.connect(); !connected) {
        return std::unexpected(connected.error());
    }
    Listing listing;
    pa_context* context = connection.context();
    for (pa_operation* operation :
         {pa_context_get_server_info(context, on_server_info, &listing),
          pa_context_get_sink_info_list(context, on_sink, &listing),
          pa_context_get_source_info_list(context, on_source, &listing)}) {
        if (auto done = connection.wait(operation); !done) {
            return std::unexpected(done.error());
        }
    }
    return listing;
}

class PulseHost final : public Host {
public:
    std::string_view key() const override { return "pulse"; }

    Result<std::vector<DevicePtr>> devices() override {
        auto listing = list_endpoints();
        if (!listing) {
            return std::unexpected(listing.error());
        }
        std::vector<DevicePtr> devices;
        for (auto& facts : listing->endpoints) {
            devices.push_back(std::make_shared<PulseDevice>(std::move(facts)));
        }
        return devices;
    }

    DevicePtr default_device(DataFlow flow) override {
        auto listing = list_endpoints();
        if (!listing) {
            return nullptr;
        }
        const std::string& wanted =
            flow == DataFlow::Render ? listing->default_sink : listing->default_source;
        for (auto& facts : listing->endpoints) {
            if (facts.flow == flow && facts.name == wanted) {
                return std::make_shared<PulseDevice>(std::move(facts));
            }
        }
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<Host> make_pulse_host() {
    return std::make_unique<PulseHost>();
}

}  // namespace audio::host
