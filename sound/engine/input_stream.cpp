/*
 * Opens an input device and carries its samples to a take. Float buffers go straight from the
 * stream's callback to Capture::push, while integer buffers are first scaled chunk by chunk
 * through a scratch buffer. Capture::push raises the peak meters, feeds the monitor, and only then
 * looks at the gate and fills the capture ring. One StreamStatus is shared by the data callback,
 * the error callback and the InputStream given back.
 */
#include "sound/engine/input_stream.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "base/expected.hpp"

namespace engine {

namespace {

constexpr std::uint64_t CHUNK_FRAMES = 4096;
// Samples staged on the stack before a bulk push, so the callback allocates
// nothing.
constexpr std::size_t STAGING_SAMPLES = 512;

// The largest magnitude of one channel, NaN samples skipped.
float channel_peak(std::span<const float> samples, std::uint64_t stride, std::uint64_t offset,
                   std::uint64_t frames) {
    float peak = 0.0f;
    for (std::uint64_t f = 0; f < frames; ++f) {
        const float magnitude = std::abs(samples[f * stride + offset]);
        // A comparison with NaN is false, which is how NaN is skipped; an infinity does count as a
        // peak.
        if (magnitude > peak) {
            peak = magnitude;
        }
    }
    return peak;
}

// For non-negative floats the order of the bit patterns is the order of the
// values.
void raise_peak(std::atomic<std::uint32_t>& word, float peak) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(peak);
    std::uint32_t seen = word.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once the word holds this peak or another
    // thread has stored one at least as large. A plain store could lower a peak raised in between.
    while (seen < bits && !word.compare_exchange_weak(seen, bits, std::memory_order_relaxed)) {
    }
}

// Pushes `count` samples, sample j being `sample_at(j)`, staged in blocks.
template <class SampleAt>
void push_samples(engine::RingProducer<float>& ring, std::uint64_t count, SampleAt sample_at) {
    std::array<float, STAGING_SAMPLES> staged{};
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t block =
            static_cast<std::size_t>(std::min<std::uint64_t>(STAGING_SAMPLES, count - done));
        for (std::size_t i = 0; i < block; ++i) {
            staged[i] = sample_at(done + i);
        }
        ring.push_some(std::span<const float>(staged.data(), block));
        done += block;
    }
}

}  // namespace

void Capture::push(std::span<const float> samples) {
    // Zero channels count as one to keep the division defined. With 2 channels, 7 samples make 3
    // frames.
    const std::uint64_t c = std::max<std::uint64_t>(device_channels, 1);
    const std::uint64_t frames = samples.size() / c;
    if (frames == 0) {
        return;
    }
    // Meters and monitor come before the gate check, so both keep working while nothing is
    // recorded.
    if (take_channels > 0) {
        raise_peak(take->input_peak_left, channel_peak(samples, c, 0, frames));
        if (take_channels != 1) {
            // With a one-channel device, a stereo take shows that channel on both meters.
            const std::uint64_t right = device_channels >= 2 ? 1 : 0;
            raise_peak(take->input_peak_right, channel_peak(samples, c, right, frames));
        }
    }
    if (monitor) {
        // Only whole left and right pairs go in: 7 free slots take 3 frames, so the two sides
        // cannot swap places. Frames beyond that are left out of the monitor, and the recording is
        // unaffected.
        const std::uint64_t fitting = std::min<std::uint64_t>(frames, monitor->free_slots() / 2);
        const std::uint64_t r = take_channels == 1 ? 0 : std::min<std::uint64_t>(1, c - 1);
        // j / 2 is the frame and j % 2 the side. With 4 device channels, j = 5 reads the right
        // side of frame 2, samples[9]. For a one-channel take r is 0, so both sides carry the
        // first channel.
        push_samples(*monitor, fitting * 2,
                     [&](std::uint64_t j) { return samples[(j / 2) * c + (j % 2) * r]; });
    }
    if (!take->active.load(std::memory_order_relaxed) ||
        take->writer_failed.load(std::memory_order_relaxed)) {
        return;
    }
    const std::uint64_t needed = take_channels * frames;
    if (!ring.has_room(static_cast<std::size_t>(needed))) {
        // The writer never sees part of a block.
        take->overrun_frames.fetch_add(frames, std::memory_order_relaxed);
        return;
    }
    // Keeps the division in the lambda defined. With zero take channels `needed` is 0 as well, and
    // nothing is pushed.
    const std::uint64_t tc = std::max<std::uint64_t>(take_channels, 1);
    push_samples(ring, needed, [&](std::uint64_t j) {
        // Take channels the device lacks repeat its last one: a stereo take from a mono device
        // reads each sample twice. A mono take from a stereo device keeps only the left channel.
        return samples[(j / tc) * c + std::min<std::uint64_t>(j % tc, c - 1)];
    });
}

InputFeed::InputFeed(Capture capture, std::shared_ptr<StreamStatus> status,
                     audio::host::SampleFormat format, std::uint64_t channels)
    : capture_(std::move(capture)),
      status_(std::move(status)),
      scratch_(format == audio::host::SampleFormat::F32 ? 0 : channels * CHUNK_FRAMES, 0.0f),
      channels_(std::max<std::uint64_t>(channels, 1)) {}

template <class Sample>
void InputFeed::convert_and_push(std::span<const Sample> samples, float scale) {
    // A whole number of frames, so no frame is split between two pushes, provided the capture's
    // device_channels is the same count. With 2 channels a chunk is 8192 samples, and 20000
    // samples go as 8192, 8192 and 3616.
    const std::size_t chunk = static_cast<std::size_t>(channels_ * CHUNK_FRAMES);
    for (std::size_t start = 0; start < samples.size(); start += chunk) {
        const std::size_t n = std::min(chunk, samples.size() - start);
        for (std::size_t i = 0; i < n; ++i) {
            scratch_[i] = static_cast<float>(samples[start + i]) * scale;
        }
        capture_.push(std::span<const float>(scratch_.data(), n));
    }
}

void InputFeed::operator()(audio::host::InputSamples samples, audio::host::StreamTimes times) {
    status_->latency_ns.store(elapsed_ns(times.device_ns, times.callback_ns),
                              std::memory_order_relaxed);
    std::visit(
        [this](auto buffer) {
            using Sample = std::remove_const_t<typename decltype(buffer)::element_type>;
            if constexpr (std::is_same_v<Sample, float>) {
                capture_.push(buffer);
            } else if constexpr (std::is_same_v<Sample, std::int32_t>) {
                // The lowest 32-bit value, -2147483648, becomes exactly -1.0. The branch after
                // this one takes every remaining sample type, so a format added to the variant
                // would be scaled by 1/32768 too.
                convert_and_push(buffer, 1.0f / 2147483648.0f);
            } else {
                convert_and_push(buffer, 1.0f / 32768.0f);
            }
        },
        samples);
}

std::expected<InputStream, audio::AudioError> open_input(audio::host::Host& host,
                                                         const audio::host::DeviceRequest& request,
                                                         Capture capture) {
    const audio::host::DevicePtr device = VANTRO_TRY(
        audio::host::choose_device(host, request.device_id, audio::host::Direction::Input));
    const audio::host::StreamSetup setup =
        VANTRO_TRY(audio::host::choose_config(*device, request, audio::host::Direction::Input));
    // Made before the stream because both callbacks hold a reference to it, which keeps it alive
    // for as long as either callback exists.
    auto status = std::make_shared<StreamStatus>();
    audio::host::StreamPtr stream = VANTRO_TRY(started(device->build_input_stream(
        stream_config(setup),
        InputFeed(std::move(capture), status, setup.sample_format, setup.channels),
        [status](const audio::host::HostError& error) { on_stream_error(*status, error); })));
    return InputStream{std::move(stream), device_name(*device), setup.sample_rate, setup.channels,
                       std::move(status)};
}

}  // namespace engine
