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

    // Where a read `delay` frames back falls: whole frames and the fraction
    // of the next, the delay limited to 1 .. length - 1. Worked out once for
    // a delay that holds over many frames.
    struct Tap {
        std::size_t back = 1;
        float fraction = 0.0f;
    };
    Tap tap(float delay) const {
        const float limited = std::clamp(delay, 1.0f, static_cast<float>(samples_.size() - 1));
        // Truncation is the floor here: the delay is at least 1.
        const auto back = static_cast<std::size_t>(static_cast<std::int64_t>(limited));
        return {back, limited - static_cast<float>(back)};
    }

    // The sample at the tap, interpolated linearly. Read before a frame's
    // write this is the input delayed by the tap's delay; after it, by the
    // delay - 1.
    float read(const Tap& tap) const {
        const std::size_t length = samples_.size();
        // write_ < length and back < length, so one wrap at most.
        std::size_t older = write_ + length - tap.back - 1;
        older = older >= length ? older - length : older;
        const std::size_t newer = older + 1 == length ? 0 : older + 1;
        return tap.fraction * samples_[older] + (1.0f - tap.fraction) * samples_[newer];
    }
    float read(float delay) const { return read(tap(delay)); }

    // Silences the line; the write index stays.
    void clear() { std::ranges::fill(samples_, 0.0f); }
    std::size_t length() const { return samples_.size(); }

private:
    std::vector<float> samples_;
    std::size_t write_ = 0;
};

}  // namespace dsp
