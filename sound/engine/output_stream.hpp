#pragma once
// The output side of a device stream: each period the renderer fills
// interleaved f32 samples, straight into an f32 device buffer or, for
// integer devices, through a scratch buffer in chunks of 4096 frames that
// are then converted to the device's format.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sound/engine/controller.hpp"
#include "sound/engine/stream_status.hpp"
#include "sound/host/devices.hpp"
#include "sound/host/host.hpp"

namespace engine {

// Clamped to ±1, scaled by 2^31 and saturated; NaN gives 0.
inline std::int32_t to_i32(float x) {
    if (std::isnan(x)) {
        return 0;
    }
    const float scaled = std::clamp(x, -1.0f, 1.0f) * 2147483648.0f;
    return scaled >= 2147483648.0f ? 2147483647 : static_cast<std::int32_t>(scaled);
}

// Clamped to ±1, scaled by 32767 and truncated toward zero; NaN gives 0.
inline std::int16_t to_i16(float x) {
    if (std::isnan(x)) {
        return 0;
    }
    const float scaled = std::clamp(std::clamp(x, -1.0f, 1.0f) * 32767.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(scaled);
}

// The data callback of an output stream over a renderer called as
// `render(samples, channels)`.
template <class Render>
class OutputFeed {
public:
    static constexpr std::uint64_t CHUNK_FRAMES = 4096;

    OutputFeed(Render render, std::shared_ptr<StreamStatus> status,
               audio::host::SampleFormat format, std::uint64_t channels)
        : render_(std::move(render)),
          status_(std::move(status)),
          scratch_(format == audio::host::SampleFormat::F32 ? 0 : channels * CHUNK_FRAMES, 0.0f),
          channels_(std::max<std::uint64_t>(channels, 1)) {}

    void operator()(audio::host::OutputSamples samples, audio::host::StreamTimes times) {
        // The playback instant never goes back, so a late-reporting host does
        // not make the latency jump.
        last_playback_ = std::max(last_playback_, times.device_ns);
        status_->latency_ns.store(elapsed_ns(times.callback_ns, last_playback_),
                                  std::memory_order_relaxed);
        std::visit(
            [this](auto buffer) {
                using Sample = typename decltype(buffer)::element_type;
                if constexpr (std::is_same_v<Sample, float>) {
                    render_(buffer, channels_);
                } else {
                    render_and_convert(buffer);
                }
            },
            samples);
    }

private:
    template <class Sample>
    void render_and_convert(std::span<Sample> device) {
        const std::size_t chunk = static_cast<std::size_t>(channels_ * CHUNK_FRAMES);
        for (std::size_t start = 0; start < device.size(); start += chunk) {
            const std::size_t n = std::min(chunk, device.size() - start);
            const std::span<float> rendered(scratch_.data(), n);
            render_(rendered, channels_);
            for (std::size_t i = 0; i < n; ++i) {
                if constexpr (std::is_same_v<Sample, std::int32_t>) {
                    device[start + i] = to_i32(rendered[i]);
                } else {
                    device[start + i] = to_i16(rendered[i]);
                }
            }
        }
    }

    Render render_;
    std::shared_ptr<StreamStatus> status_;
    std::vector<float> scratch_;
    std::uint64_t channels_;
    std::uint64_t last_playback_ = 0;
};

// The playback stream of the player: the engine runs inside the stream's
// data callback, and this handle keeps the UI half.
struct OutputStream {
    audio::host::StreamPtr stream;  // dropping it ends the stream and drops the engine
    engine::Controller controller;
    engine::RingConsumer<float> tap;             // interleaved left and right, while playing
    std::string name;                            // empty when the host cannot read it
    std::optional<std::uint32_t> buffer_frames;  // none: the host's default
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::shared_ptr<StreamStatus> status;
};

std::expected<OutputStream, audio::AudioError> open_output(
    audio::host::Host& host, const audio::host::DeviceRequest& request);

}  // namespace engine
