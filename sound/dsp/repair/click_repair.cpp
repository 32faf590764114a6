#include "sound/dsp/repair/click_repair.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "base/par.hpp"

namespace dsp {
namespace {

// Clicks are searched with a threshold refreshed every `refresh` positions
// from the mean over `reach` samples on each side.
constexpr std::uint64_t REFRESH = 2048;
constexpr std::uint64_t REACH = 1024;
constexpr float LEAST_THRESHOLD = 0.02f;
// A click region spans fewer samples than this; longer ones are sound.
constexpr std::uint64_t LONGEST_CLICK = 193;
// Clipped runs are bridged at most this long; a longer one continues as a
// run of its own.
constexpr std::uint64_t LONGEST_RUN = 2049;

// Runs `repair` on every channel as one job of the pool and adds the counts.
template <typename Repair>
std::uint64_t each_channel(ChannelList channels, Repair repair) {
    std::vector<std::uint64_t> counts(channels.size(), 0);
    base::par::for_each(0, channels.size(),
                        [&](std::size_t c) { counts[c] = repair(channels[c]); });
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
}

// The magnitude of the second difference; 0 for the first two samples.
std::vector<float> second_differences(std::span<const float> x) {
    std::vector<float> d(x.size(), 0.0f);
    for (std::size_t i = 2; i < x.size(); ++i) {
        d[i] = std::abs(x[i] - 2.0f * x[i - 1] + x[i - 2]);
    }
    return d;
}

// k times the mean of d around i, at least `least_threshold`. Values that
// are not finite count as 0, so one bad sample cannot make every position a
// click.
float click_threshold(std::span<const float> d, std::uint64_t i, float k) {
    const std::uint64_t lo = i > REACH ? i - REACH : 0;
    const std::uint64_t hi = std::min<std::uint64_t>(i + REACH, d.size());
    float sum = 0.0f;
    for (std::uint64_t j = lo; j < hi; ++j) {
        sum += std::isfinite(d[j]) ? d[j] : 0.0f;
    }
    return std::fmax(k * (sum / static_cast<float>(hi - lo)), LEAST_THRESHOLD);
}

std::uint64_t remove_channel_clicks(std::span<float> x, float k) {
    const std::uint64_t n = x.size();
    if (n < 8) {
        return 0;
    }
    const std::vector<float> d = second_differences(x);
    std::uint64_t count = 0;
    float threshold = 0.0f;
    std::uint64_t i = 2;
    while (i < n) {
        if (i % REFRESH == 2) {
            threshold = click_threshold(d, i, k);
        }
        if (!(d[i] > threshold)) {
            ++i;
            continue;
        }
        const std::uint64_t a = std::max<std::uint64_t>(i - 2, 2);
        std::uint64_t e = i;
        while (e + 1 < n && e - a < LONGEST_CLICK - 1 && d[e + 1] > threshold * 0.5f) {
            ++e;
        }
        const std::uint64_t b = std::min(e + 2, n - 1);
        if (b - a >= LONGEST_CLICK) {
            // Too long for a click: the whole loud run is sound, not only
            // its first part, so its rest must not be taken for a click.
            while (e + 1 < n && d[e + 1] > threshold * 0.5f) {
                ++e;
            }
            i = e + 1;
            continue;
        }
        // Counted even where the end leaves no room for the bridge.
        hermite_fill(x, a, b);
        ++count;
        i = b + 1;
    }
    return count;
}

std::uint64_t repair_channel_clipping(std::span<float> x, float threshold) {
    const std::uint64_t n = x.size();
    if (n < 5) {
        return 0;
    }
    const auto clipped = [&](std::uint64_t i) { return std::abs(x[i]) >= threshold; };
    std::uint64_t count = 0;
    std::uint64_t f = 2;
    while (f < n) {
        if (!clipped(f)) {
            if (f + 3 >= n) {
                break;
            }
            ++f;
            continue;
        }
        std::uint64_t r = f;
        while (r + 3 < n && r - f + 1 < LONGEST_RUN && clipped(r + 1)) {
            ++r;
        }
        if (r + 3 >= n) {
            r = std::max(n, f + 3) - 3;
        }
        if (r == f) {
            ++f;
            continue;
        }
        hermite_fill(x, f, r);
        ++count;
        if (r + 3 >= n) {
            break;
        }
        f = r + 1;
    }
    return count;
}

}  // namespace

void hermite_fill(std::span<float> x, std::uint64_t a, std::uint64_t b) {
    if (a < 2 || b < a || b + 2 >= x.size()) {
        return;
    }
    const std::uint64_t m = b - a + 1;
    const float K = static_cast<float>(m + 1);
    const float p0 = x[a - 1];
    const float m0 = (x[a - 1] - x[a - 2]) * K;
    const float p1 = x[b + 1];
    const float m1 = (x[b + 2] - x[b + 1]) * K;
    for (std::uint64_t j = 1; j <= m; ++j) {
        const float t = static_cast<float>(j) / K;
        const float t2 = t * t;
        const float t3 = t2 * t;
        x[a - 1 + j] =
            (t3 - t2) * m1 + ((3.0f * t2 - 2.0f * t3) * p1 +
                              ((t3 - 2.0f * t2 + t) * m0 + (2.0f * t3 - 3.0f * t2 + 1.0f) * p0));
    }
}

std::uint64_t remove_clicks(ChannelList channels, float k) {
    return each_channel(channels, [k](std::span<float> x) { return remove_channel_clicks(x, k); });
}

std::uint64_t repair_clipping(ChannelList channels, float threshold) {
    return each_channel(channels, [threshold](std::span<float> x) {
        return repair_channel_clipping(x, threshold);
    });
}

}  // namespace dsp
