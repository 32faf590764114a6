/*
 * Talks to a PulseAudio server in two separate ways. Listing the endpoints opens a short
 * connection, drives its loop on the calling thread until the server has answered, and copies the
 * results into device objects that keep no connection. A stream instead owns a threaded loop, a
 * context and a pa_stream; it is built connected but corked, and starting it uncorks it. Its audio
 * and error callbacks run on that loop's thread, and the flags they share with the other methods
 * are guarded by the loop's lock.
 */
#include "sound/host/pulse/pulse_host.hpp"

#include "base/expected.hpp"

#include <pulse/pulseaudio.h>
#include <time.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace audio::host::pulse {

namespace {

constexpr std::string_view APPLICATION_NAME = "Vantro";

struct EndpointFacts {
    std::string name;  // the sink or source name: the endpoint id
    std::string description;
    DataFlow flow;
    std::uint32_t sample_rate;
    std::uint16_t channels;
    bool monitor = false;
};

std::uint64_t monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The NE formats use the machine's byte order, so buffers can be viewed as native numbers without
// swapping. Other ends as PA_SAMPLE_INVALID, which build_stream tests for before the format is
// used.
pa_sample_format_t pulse_format(SampleFormat format) {
    switch (format) {
        case SampleFormat::F32:
            return PA_SAMPLE_FLOAT32NE;
        case SampleFormat::I32:
            return PA_SAMPLE_S32NE;
        case SampleFormat::I16:
            return PA_SAMPLE_S16NE;
        case SampleFormat::Other:
            break;
    }
    return PA_SAMPLE_INVALID;
}

// Views the bytes in place, without a copy. The length is in samples, not frames: 3840 bytes of
// float become 960 samples, which is 480 stereo frames.
template <class Span, class Byte>
Span typed_span(Byte* bytes, std::size_t size) {
    using Sample = typename Span::element_type;
    return Span(reinterpret_cast<Sample*>(bytes), size / sizeof(Sample));
}

// One playback or record stream with a threaded main loop of its own, on
// whose thread the callbacks run.
class PulseStream final : public Stream {
public:
    PulseStream(DataFlow flow, const StreamConfig& config, OutputCallback output,
                InputCallback input, ErrorCallback error)
        : flow_(flow),
          format_(config.format),
          frame_bytes_(pa_sample_size_of_format(pulse_format(config.format)) * config.channels),
          output_(std::move(output)),
          input_(std::move(input)),
          error_(std::move(error)) {}

    // Also cleans up after a connect that stopped halfway, hence the null checks. It must not run
    // on the loop's own thread, as from inside a callback, because that thread cannot wait for its
    // own end.
    ~PulseStream() override {
        if (loop_ == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(loop_);
        // Set before the disconnects so that a state change they cause is not reported as a lost
        // device.
        closing_ = true;
        if (stream_ != nullptr) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        // Stopping waits for the loop thread, which needs the lock to finish, so the lock is
        // released first. The callbacks are members and are destroyed after this body, when no
        // thread can run them.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Blocks until the stream is ready or has failed. It may run only once, as it overwrites the
    // handles; after a failure they stay set for the destructor to release.
    Result<void> connect(const std::string& device, const StreamConfig& config) {
        loop_ = pa_threaded_mainloop_new();
        if (loop_ == nullptr) {
            return std::unexpected(HostError{ErrorKind::ResourceLimit, {}});
        }
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), APPLICATION_NAME.data());
        if (context_ == nullptr) {
            return std::unexpected(HostError{ErrorKind::ResourceLimit, {}});
        }
        // The loop thread does not run yet, so this part needs no lock. NOAUTOSPAWN makes a
        // missing server an error instead of launching one.
        pa_context_set_state_callback(context_, on_context_state, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0) {
            return std::unexpected(failure(ErrorKind::HostUnavailable));
        }
        pa_threaded_mainloop_lock(loop_);
        // The waits give up the lock while they sleep, which lets the loop thread run the state
        // callbacks that wake them.
        auto connected = wait_for_context();
        if (connected) {
            connected = open_stream(device, config);
        }
        pa_threaded_mainloop_unlock(loop_);
        return connected;
    }

    Result<void> start() override {
        pa_threaded_mainloop_lock(loop_);
        // Reset under the lock before the request is sent, so the result of an earlier call cannot
        // pass for this one.
        operation_done_ = false;
        operation_ok_ = false;
        pa_operation* operation = pa_stream_cork(stream_, 0, on_operation_done, this);
        if (operation != nullptr) {
            // The operation's state is tested too, because a stream that fails cancels it:
            // on_operation_done then stays silent and the wake-up comes from on_stream_state.
            while (!operation_done_ && pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
                pa_threaded_mainloop_wait(loop_);
            }
            pa_operation_unref(operation);
        }
        const bool ok = operation != nullptr && operation_ok_;
        pa_threaded_mainloop_unlock(loop_);
        if (!ok) {
            return std::unexpected(failure(ErrorKind::Backend));
        }
        return {};
    }

private:
    // Called with the loop locked.
    Result<void> wait_for_context() {
        // The state is read before the first wait, since the context may have become ready before
        // the lock was taken, and that signal is not repeated.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                return {};
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                return std::unexpected(failure(ErrorKind::HostUnavailable));
            }
            pa_threaded_mainloop_wait(loop_);
        }
    }

    // Called with the loop locked.
    Result<void> open_stream(const std::string& device, const StreamConfig& config) {
        const pa_sample_spec spec{pulse_format(config.format), config.sample_rate,
                                  static_cast<std::uint8_t>(config.channels)};
        pa_channel_map map{};
        if (!pa_sample_spec_valid(&spec) ||
            pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT) == nullptr) {
            return std::unexpected(HostError{ErrorKind::UnsupportedConfig, {}});
        }
        stream_ = pa_stream_new(context_, "Vantro", &spec, &map);
        if (stream_ == nullptr) {
            return std::unexpected(failure(ErrorKind::UnsupportedConfig));
        }
        pa_stream_set_state_callback(stream_, on_stream_state, this);
        // A stream that may not move fails when its device goes, which is
        // how device loss reaches the error callback.
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE |
                                                    PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
        pa_buffer_attr attributes{};
        const pa_buffer_attr* wanted = nullptr;
        // The largest 32-bit value leaves a field to the server, so only the target length or the
        // fragment size is requested: 480 frames of 8 bytes ask for 3840. ADJUST_LATENCY applies
        // that size to the whole path including the device's buffer. Without a requested size,
        // wanted stays null and the server picks all of it.
        if (config.buffer_frames) {
            constexpr std::uint32_t unset = std::numeric_limits<std::uint32_t>::max();
            const auto bytes = static_cast<std::uint32_t>(*config.buffer_frames * frame_bytes_);
            attributes = {unset, unset, unset, unset, unset};
            (flow_ == DataFlow::Render ? attributes.tlength : attributes.fragsize) = bytes;
            flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_ADJUST_LATENCY);
            wanted = &attributes;
        }
        int connected = 0;
        // Callbacks are installed before connecting because the server may ask for data as soon as
        // the stream exists.
        if (flow_ == DataFlow::Render) {
            pa_stream_set_write_callback(stream_, on_write, this);
            pa_stream_set_underflow_callback(stream_, on_xrun, this);
            connected = pa_stream_connect_playback(stream_, device.c_str(), wanted, flags, nullptr,
                                                   nullptr);
        } else {
            pa_stream_set_read_callback(stream_, on_read, this);
            pa_stream_set_overflow_callback(stream_, on_xrun, this);
            connected = pa_stream_connect_record(stream_, device.c_str(), wanted, flags);
        }
        if (connected < 0) {
            return std::unexpected(failure(ErrorKind::DeviceNotAvailable));
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                return {};
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                return std::unexpected(failure(ErrorKind::DeviceNotAvailable));
            }
            pa_threaded_mainloop_wait(loop_);
        }
    }

    // Pairs the caller's kind with the context's last error text. When no error is recorded the
    // message stays empty, and HostError::text falls back on the kind's description.
    HostError failure(ErrorKind kind) const {
        const int code = context_ != nullptr ? pa_context_errno(context_) : PA_OK;
        return {kind, code == PA_OK ? std::string() : std::string(pa_strerror(code))};
    }

    // A latency of 20000 microseconds puts an output's device time 20000000 ns after the callback
    // and an input's as far before it. An unknown or negative latency counts as 0, so both
    // instants are the same.
    StreamTimes times() const {
        StreamTimes times{monotonic_ns(), 0};
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream_, &latency, &negative) != 0) {
            latency = 0;
        }
        const std::uint64_t latency_ns = negative ? 0 : latency * 1000u;
        times.device_ns = flow_ == DataFlow::Render
                              ? times.callback_ns + latency_ns
                              : times.callback_ns - std::min(times.callback_ns, latency_ns);
        return times;
    }

    // The default branch serves F32; Other cannot get here, as build_stream refuses it. A new
    // playable format needs a case here and in input_samples besides pulse_format, or its bytes
    // would be taken for float.
    OutputSamples output_samples(void* bytes, std::size_t size) const {
        switch (format_) {
            case SampleFormat::I32:
                return typed_span<std::span<std::int32_t>>(static_cast<std::byte*>(bytes), size);
            case SampleFormat::I16:
                return typed_span<std::span<std::int16_t>>(static_cast<std::byte*>(bytes), size);
            default:
                return typed_span<std::span<float>>(static_cast<std::byte*>(bytes), size);
        }
    }

    InputSamples input_samples(const void* bytes, std::size_t size) const {
        switch (format_) {
            case SampleFormat::I32:
                return typed_span<std::span<const std::int32_t>>(
                    static_cast<const std::byte*>(bytes), size);
            case SampleFormat::I16:
                return typed_span<std::span<const std::int16_t>>(
                    static_cast<const std::byte*>(bytes), size);
            default:
                return typed_span<std::span<const float>>(static_cast<const std::byte*>(bytes),
                                                          size);
        }
    }

    static void on_context_state(pa_context*, void* data) {
        auto& self = *static_cast<PulseStream*>(data);
        pa_threaded_mainloop_signal(self.loop_, 0);
    }

    // A failure before the first successful start is returned by connect or start, so the error
    // callback is used only once running_ is set. The signal follows each state change, since
    // open_stream or start may be waiting for it.
    static void on_stream_state(pa_stream* stream, void* data) {
        auto& self = *static_cast<PulseStream*>(data);
        if (pa_stream_get_state(stream) == PA_STREAM_FAILED && !self.closing_ &&
            self.started_once()) {
            self.error_(HostError{ErrorKind::DeviceNotAvailable, {}});
        }
        pa_threaded_mainloop_signal(self.loop_, 0);
    }

    static void on_operation_done(pa_stream*, int success, void* data) {
        auto& self = *static_cast<PulseStream*>(data);
        self.operation_ok_ = success != 0;
        self.operation_done_ = true;
        // Set on the loop thread rather than in start, so a failure arriving right after this
        // answer is already reported.
        if (success != 0) {
            self.running_ = true;
        }
        pa_threaded_mainloop_signal(self.loop_, 0);
    }

    static void on_xrun(pa_stream*, void* data) {
        static_cast<PulseStream*>(data)->error_(HostError{ErrorKind::Xrun, {}});
    }

    // Fills the request in pieces, since pa_stream_begin_write may offer less than asked. With
    // 8-byte frames and 1004 bytes wanted, all offered, the first round writes 1000; the second is
    // left with 4, less than a frame, and cancels.
    static void on_write(pa_stream* stream, std::size_t wanted, void* data) {
        auto& self = *static_cast<PulseStream*>(data);
        while (wanted > 0) {
            void* bytes = nullptr;
            std::size_t size = wanted;
            if (pa_stream_begin_write(stream, &bytes, &size) < 0 || bytes == nullptr) {
                return;
            }
            size -= size % self.frame_bytes_;
            if (size == 0) {
                pa_stream_cancel_write(stream);
                return;
            }
            self.output_(self.output_samples(bytes, size), self.times());
            pa_stream_write(stream, bytes, size, nullptr, 0, PA_SEEK_RELATIVE);
            wanted -= std::min(wanted, size);
        }
    }

    static void on_read(pa_stream* stream, std::size_t, void* data) {
        auto& self = *static_cast<PulseStream*>(data);
        while (pa_stream_readable_size(stream) > 0) {
            const void* bytes = nullptr;
            std::size_t size = 0;
            // Size 0 means an empty buffer, which must not be dropped. A hole has a size but null
            // bytes and still has to be dropped below, or the next round would peek at it again.
            if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) {
                return;
            }
            // A hole in the recording (no data) is skipped.
            if (bytes != nullptr && size >= self.frame_bytes_) {
                self.input_(self.input_samples(bytes, size - size % self.frame_bytes_),
                            self.times());
            }
            pa_stream_drop(stream);
        }
    }

    bool started_once() const { return running_; }

    DataFlow flow_;
    SampleFormat format_;
    std::size_t frame_bytes_;
    OutputCallback output_;
    InputCallback input_;
    ErrorCallback error_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // This flag and the three after it are touched only on the loop thread or with its lock held,
    // so they need no atomics. running_ stays true once set.
    bool closing_ = false;
    bool running_ = false;
    bool operation_done_ = false;
    bool operation_ok_ = false;
};

Result<StreamPtr> build_stream(const std::string& device, DataFlow flow, const StreamConfig& config,
                               OutputCallback output, InputCallback input, ErrorCallback error) {
    // Checked before the constructor, which takes the format's size; zero channels would make
    // frame_bytes_ 0, and on_write divides by it. For stereo F32 it is 4 * 2 = 8.
    if (pulse_format(config.format) == PA_SAMPLE_INVALID || config.channels == 0) {
        return std::unexpected(HostError{ErrorKind::UnsupportedConfig, {}});
    }
    auto stream = std::make_unique<PulseStream>(flow, config, std::move(output), std::move(input),
                                                std::move(error));
    VANTRO_TRY(stream->connect(device, config));
    return stream;
}

// A snapshot of one listing: queries are answered from facts_ without asking the server, so a
// device removed since still answers, and building a stream on it is what fails.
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
    bool is_monitor() const override { return facts_.monitor; }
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
    Result<StreamPtr> build_output_stream(const StreamConfig& config, OutputCallback data,
                                          ErrorCallback error) const override {
        return build_stream(facts_.name, DataFlow::Render, config, std::move(data), nullptr,
                            std::move(error));
    }
    Result<StreamPtr> build_input_stream(const StreamConfig& config, InputCallback data,
                                         ErrorCallback error) const override {
        return build_stream(facts_.name, DataFlow::Capture, config, nullptr, std::move(data),
                            std::move(error));
    }

private:
    EndpointFacts facts_;
};

// One connection to the server, driven synchronously on the calling thread.
class Connection {
public:
    Connection() : loop_(pa_mainloop_new()) {
        if (loop_ != nullptr) {
            context_ = pa_context_new(pa_mainloop_get_api(loop_), APPLICATION_NAME.data());
        }
    }
    ~Connection() {
        // The context works through the loop's API, so it goes first.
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
        // Takes over the caller's reference and releases it, also when the loop fails. Null means
        // the request could not be made.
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
        // A lost connection also ends an operation, by cancelling it. Without the context check, a
        // partly filled listing would pass for a complete one.
        if (!ok || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
            return std::unexpected(failure(ErrorKind::HostUnavailable));
        }
        return {};
    }

    pa_context* context() const { return context_; }

private:
    // The 1 lets the call block until something happens, so the loops above do not spin.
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

// Null strings become empty, as building a std::string from null is undefined. monitor keeps its
// default of false; on_source sets it afterwards.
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
    if (end == 0 && info != nullptr) {
        auto facts = facts_of(info->name, info->description, DataFlow::Capture, info->sample_spec);
        // A source that belongs to no sink, such as a microphone, has PA_INVALID_INDEX here.
        facts.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        static_cast<Listing*>(data)->endpoints.push_back(std::move(facts));
    }
}

Result<Listing> list_endpoints() {
    Connection connection;
    VANTRO_TRY(connection.connect());
    Listing listing;
    pa_context* context = connection.context();
    // All three requests go out before the first wait, which saves a round trip between them.
    // Sinks are requested before sources, and endpoints are kept in the order their callbacks run.
    for (pa_operation* operation :
         {pa_context_get_server_info(context, on_server_info, &listing),
          pa_context_get_sink_info_list(context, on_sink, &listing),
          pa_context_get_source_info_list(context, on_source, &listing)}) {
        VANTRO_TRY(connection.wait(operation));
    }
    return listing;
}

class PulseHost final : public Host {
public:
    std::string_view key() const override { return "pulse"; }

    Result<std::vector<DevicePtr>> devices() override {
        auto listing = VANTRO_TRY(list_endpoints());
        std::vector<DevicePtr> devices;
        for (auto& facts : listing.endpoints) {
            devices.push_back(std::make_shared<PulseDevice>(std::move(facts)));
        }
        return devices;
    }

    DevicePtr default_device(DataFlow flow) override {
        auto listing = list_endpoints();
        // The return type has no room for an error, so an unreachable server looks the same as
        // having no default device.
        if (!listing) {
            return nullptr;
        }
        const std::string& wanted =
            flow == DataFlow::Render ? listing->default_sink : listing->default_source;
        for (auto& facts : listing->endpoints) {
            // The flow is compared as well, so a sink is never returned as the default input. The
            // facts can be moved out because the listing is local to this call.
            if (facts.flow == flow && facts.name == wanted) {
                return std::make_shared<PulseDevice>(std::move(facts));
            }
        }
        return nullptr;
    }
};

}  // namespace

// Makes no connection yet: an unreachable server shows only later, as an error from devices or
// null from default_device.
std::unique_ptr<Host> make_pulse_host() {
    return std::make_unique<PulseHost>();
}

}  // namespace audio::host::pulse
