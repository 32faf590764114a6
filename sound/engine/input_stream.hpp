#pragma once
// The input side of a take: the input device's samples converted to f32
// and handed to a `Capture`, which meters them, feeds the input monitor and
// fills the capture ring while the take's record gate is open.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "sound/buffer/audio_error.hpp"
#include "sound/engine/commands.hpp"
#include "sound/engine/stream_status.hpp"
#include "sound/host/devices.hpp"

namespace engine {

// The producer side of one take's input, built by the recorder. Without a
// device the recorder keeps it and feeds it silence itself.
struct Capture {
    engine::RingProducer<float> ring;  // take_channels samples a frame
    std::shared_ptr<engine::TakeState> take;
    std::optional<engine::RingProducer<float>> monitor;  // left, right
    std::uint64_t device_channels = 1;
    std::uint64_t take_channels = 1;  // 1 or 2

    // Interleaved samples of `device_channels` a frame; a trailing partial
    // frame is ignored. Allocates nothing and takes no lock.
    void push(std::span<const float> samples);
};

struct InputStream {
    audio::host::StreamPtr stream;  // dropping it ends the stream and drops the capture
    std::string name;               // empty when the host cannot read it
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::shared_ptr<StreamStatus> status;
};

// The stream's data callback, by the device's format: integer samples are
// scaled by exact powers of two, in chunks of 4096 frames through a
// scratch buffer made when the stream opens.
class InputFeed {
public:
    InputFeed(Capture capture, std::shared_ptr<StreamStatus> status,
              audio::host::SampleFormat format, std::uint64_t channels);
    void operator()(audio::host::InputSamples samples, audio::host::StreamTimes times);

private:
    template <class Sample>
    void convert_and_push(std::span<const Sample> samples, float scale);

    Capture capture_;
    std::shared_ptr<StreamStatus> status_;
    std::vector<float> scratch_;
    std::uint64_t channels_;
};

std::expected<InputStream, audio::AudioError> open_input(audio::host::Host& host,
                                                         const audio::host::DeviceRequest& request,
                                                         Capture capture);

}  // namespace engine
