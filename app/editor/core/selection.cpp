/*
 * Converts between frequencies and heights on a logarithmic axis, and turns a drawn area into the
 * frame range and frequency band that enclose it. Selection::fit_to_region finds the extreme
 * points, widens them by PointList::margins, and passes the resulting heights through a
 * SpectrumAxis made for the call. Frame arithmetic is done in doubles and comes back through
 * to_frame, which keeps it within range.
 */
#include "app/editor/core/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sound_app::editor {

namespace {

constexpr double AXIS_FLOOR_HZ = 40.0;
constexpr std::uint64_t LAST_FRAME = std::numeric_limits<std::uint64_t>::max();

bool same_region(const std::shared_ptr<const PointList>& a,
                 const std::shared_ptr<const PointList>& b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a == b || *a == *b;
}

// Truncated to a frame, 0 below and saturating above.
std::uint64_t to_frame(double value) {
    // Written as a negation so that a value that is not a number gives 0 as well.
    if (!(value > 0.0)) {
        return 0;
    }
    // LAST_FRAME rounds up to 2^64 as a double, so this catches every value too large for the cast
    // below, which would be undefined.
    if (value >= static_cast<double>(LAST_FRAME)) {
        return LAST_FRAME;
    }
    return static_cast<std::uint64_t>(value);
}

template <typename T>
T usable_margin(T margin) {
    return std::isfinite(margin) ? std::max(margin, T{0}) : T{0};
}

}  // namespace

SpectrumAxis::SpectrumAxis(std::uint32_t sample_rate) {
    const double nyquist = sample_rate / 2.0;
    // Below a rate of 320 Hz the quarter is the smaller, which keeps the floor under the Nyquist
    // frequency and the span positive.
    const double floor = std::min(nyquist / 4.0, AXIS_FLOOR_HZ);
    log_nyquist_ = std::log(nyquist);
    log_span_ = log_nyquist_ - std::log(floor);
}

double SpectrumAxis::frequency_at(double height) const {
    return std::exp(log_nyquist_ - std::clamp(height, 0.0, 1.0) * log_span_);
}

double SpectrumAxis::height_of(double hz) const {
    return (log_nyquist_ - std::log(std::max(hz, 1.0))) / log_span_;
}

void PointList::push_capped(std::uint64_t frame, float height) {
    if (points.size() < MAX_POINTS) {
        points.push_back({.frame = frame, .height = height});
    }
}

StrokeMargins PointList::margins() const {
    if (!stroke) {
        return {};
    }
    return {.frames = usable_margin(stroke->frames), .height = usable_margin(stroke->height)};
}

void Selection::fit_to_region(std::uint32_t sample_rate) {
    if (region == nullptr || region->points.empty()) {
        return;
    }
    const auto [first, last] = std::ranges::minmax(region->points, {}, &RegionPoint::frame);
    const StrokeMargins margins = region->margins();
    start = to_frame(static_cast<double>(first.frame) - margins.frames);
    const std::uint64_t reach = to_frame(static_cast<double>(last.frame) + margins.frames);
    // At least one frame long: a lone point at frame 100 without margins gives 100 to 101. The
    // check on start keeps the addition from wrapping to 0.
    end = std::max(reach, start == LAST_FRAME ? LAST_FRAME : start + 1);

    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    for (const RegionPoint& point : region->points) {
        if (!std::isnan(point.height)) {
            top = std::min(top, point.height);
            bottom = std::max(bottom, point.height);
        }
    }
    // Still infinity against minus infinity when no height was usable; the frames set above stay.
    if (top > bottom) {
        return;
    }
    const SpectrumAxis axis(sample_rate);
    // Heights grow downwards, so the bottom edge gives the low frequency.
    band = Band{
        .low = static_cast<float>(axis.frequency_at(std::min(bottom + margins.height, 1.0f))),
        .high = static_cast<float>(axis.frequency_at(std::max(top - margins.height, 0.0f))),
    };
}

bool operator==(const Selection& a, const Selection& b) {
    return a.start == b.start && a.end == b.end && a.channels == b.channels && a.band == b.band &&
           same_region(a.region, b.region) && a.clips == b.clips && a.track == b.track;
}

}  // namespace sound_app::editor
