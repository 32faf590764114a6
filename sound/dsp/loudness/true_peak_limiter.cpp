#include "sound/dsp/loudness/true_peak_limiter.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "sound/dsp/loudness/true_peak.hpp"
#include "sound/dsp/processor.hpp"

namespace dsp {

namespace {

constexpr float ATTACK_MS = 1.0f;
constexpr float RELEASE_MS = 50.0f;

// The smallest value of `values` within `reach` entries on either side of
// each entry (a monotone queue, one pass).
std::vector<float> nearby_minimum(const std::vector<float>& values, std::size_t reach) {
    std::vector<float> smallest(values.size());
    std::deque<std::size_t> queue;
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n + reach; ++i) {
        if (i < n) {
            while (!queue.empty() && values[queue.back()] >= values[i]) {
                queue.pop_back();
            }
            queue.push_back(i);
        }
        if (i >= reach) {
            const std::size_t centre = i - reach;
            while (queue.front() + reach < centre) {
                queue.pop_front();
            }
            smallest[centre] = values[queue.front()];
        }
    }
    return smallest;
}

// The mean of `values` within `reach` entries on either side, with 1 (no
// change) beyond the ends.
std::vector<float> nearby_mean(const std::vector<float>& values, std::size_t reach) {
    const std::size_t n = values.size();
    std::vector<float> mean(n);
    double sum = static_cast<double>(reach);  // the entries before the start
    for (std::size_t i = 0; i < std::min(reach, n); ++i) {
        sum += values[i];
    }
    sum += static_cast<double>(reach > n ? reach - n : 0);
    const double width = static_cast<double>(2 * reach + 1);
    for (std::size_t i = 0; i < n; ++i) {
        sum += i + reach < n ? values[i + reach] : 1.0;
        mean[i] = static_cast<float>(sum / width);
        sum -= i >= reach ? values[i - reach] : 1.0;
    }
    return mean;
}

}  // namespace

void limit_true_peaks(AudioBuffer& buffer, float ceiling_db) {
    const std::size_t frames = buffer.frames();
    if (frames == 0 || buffer.channel_count() == 0) {
        return;
    }
    const float ceiling = db_to_gain(ceiling_db);
    std::vector<float> peaks(frames, 0.0f);
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        raise_to_interval_peaks(buffer.channel(c), ceiling, peaks);
    }
    if (std::ranges::all_of(peaks, [&](float peak) { return peak <= ceiling; })) {
        return;
    }
    std::vector<float> needed(frames);
    std::ranges::transform(peaks, needed.begin(),
                           [&](float peak) { return peak > ceiling ? ceiling / peak : 1.0f; });
    const float rate = static_cast<float>(buffer.sample_rate());
    const auto reach = static_cast<std::size_t>(std::max(1.0f, rate * ATTACK_MS * 0.001f));
    // Every frame within reach of a peak takes at most the peak's gain, and
    // the mean over the same reach never exceeds any gain it covers: the
    // curve stays under what each peak needs.
    std::vector<float> gains = nearby_mean(nearby_minimum(needed, reach), reach);
    const float recovery = 1.0f - time_coefficient(RELEASE_MS, rate);
    float held = 1.0f;
    for (float& gain : gains) {
        held = std::min(gain, held + (1.0f - held) * recovery);
        gain = held;
    }
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        const std::span<float> samples = buffer.channel_mut(c);
        for (std::size_t i = 0; i < frames; ++i) {
            samples[i] *= gains[i];
        }
    }
}

}  // namespace dsp
