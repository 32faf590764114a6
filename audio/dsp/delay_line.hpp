#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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
        const float whole = std::floor(limited);
        const float fraction = limited - whole;
        const std::size_t back = static_cast<std::size_t>(whole);
        const float older = samples_[(write_ + length - back - 1) % length];
        const float newer = samples_[(write_ + length - back) % length];
        return fraction * older + (1.0f - fraction) * newer;
    }

    // Silences the line; the write index stays.
    void clear() { std::ranges::fill(samples_, 0.0f); }
    std::size_t length() const { return samples_.size(); }

private:
    std::vector<float> samples_;
    std::size_t write_ = 0;
};

}  // namespace dsp
