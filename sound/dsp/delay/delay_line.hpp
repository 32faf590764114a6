#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

// A fixed ring of samples with a write index and interpolated reads.
class DelayLine {
public:
    // `length` must be at least 2; allocated here only.
    explicit DelayLine(std::size_t length) : samples_(length) {}

    void write(float value) {
        samples_[write_] = value;
        write_ = write_ + 1 == samples_.size() ? 0 : write_ + 1;
    }

    // The sample `delay` frames back, delay limited to 1 .. length - 1 and
    // interpolated linearly. Read before a frame's write this is the input
    // delayed by `delay` frames; after it, by `delay` - 1.
    float read(float delay) const {
        const std::size_t length = samples_.size();
        const float limited = std::clamp(delay, 1.0f, static_cast<float>(length - 1));
        // Truncation is the floor here: the delay is at least 1.
        const auto back = static_cast<std::size_t>(static_cast<std::int64_t>(limited));
        const float fraction = limited - static_cast<float>(back);
        // write_ < length and back < length, so one wrap at most.
        std::size_t older = write_ + length - back - 1;
        older = older >= length ? older - length : older;
        const std::size_t newer = older + 1 == length ? 0 : older + 1;
        return fraction * samples_[older] + (1.0f - fraction) * samples_[newer];
    }

    // Silences the line; the write index stays.
    void clear() { std::ranges::fill(samples_, 0.0f); }
    std::size_t length() const { return samples_.size(); }

private:
    std::vector<float> samples_;
    std::size_t write_ = 0;
};

}  // namespace dsp
