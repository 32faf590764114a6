/*
 * Turns automation lanes into values and applies them to a block of audio: insert parameters,
 * strip volume, mute and pan, and send levels. Single values come from a binary search, while
 * whole blocks are filled segment by segment into scratch spans of the caller, which must hold at
 * least n frames. A strip overwrites its outputs, whereas a send adds to its bus. The mute ramp is
 * carried from one block to the next, so a strip's blocks must be rendered in order, each once.
 */
#include "sound/engine/strip.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace engine {

namespace {

constexpr std::uint64_t INSERT_CONTROL_FRAMES = 32;
constexpr float HALF_PI = std::numbers::pi_v<float> / 2.0f;

// Between point a and the next point b, at a frame in [a.at, b.at).
float interpolated(const GraphPoint& a, const GraphPoint& b, std::uint64_t frame) {
    double t = 0.0;
    // At or before a.at the fraction stays 0, which also keeps the unsigned difference below from
    // wrapping.
    if (frame > a.at) {
        t = static_cast<double>(frame - a.at) / static_cast<double>(b.at - a.at);
    }
    switch (a.curve) {
        case session::Curve::Linear:
            break;
        case session::Curve::Hold:
            t = 0.0;
            break;
        case session::Curve::Smooth:
            // Eases in and out with zero slope at both ends: a quarter of the way, t = 0.25
            // becomes 0.0625 * 2.5 = 0.15625.
            t = t * t * (3.0 - 2.0 * t);
            break;
    }
    return a.value + (b.value - a.value) * static_cast<float>(t);
}

// Frames frame.. frame + out.size() - 1, all between a and b.
void fill_segment(const GraphPoint& a, const GraphPoint& b, std::uint64_t frame,
                  std::span<float> out) {
    if (a.curve == session::Curve::Hold) {
        std::ranges::fill(out, a.value);
        return;
    }
    // One division per run instead of one per frame, and one loop per curve
    // so that each vectorises. The frame's index within the run goes to
    // double through 32 bits: a run is one callback's frames at most, and
    // no x86 vector unit below AVX-512 converts 64-bit integers.
    const double per_frame = 1.0 / static_cast<double>(b.at - a.at);
    // Subtracted as integers before the conversion, so a frame far along the timeline loses no
    // precision.
    const double from = static_cast<double>(frame - a.at);
    const float change = b.value - a.value;
    const auto frames = static_cast<std::int32_t>(out.size());
    if (a.curve == session::Curve::Smooth) {
        for (std::int32_t j = 0; j < frames; ++j) {
            const double t = (from + static_cast<double>(j)) * per_frame;
            out[static_cast<std::size_t>(j)] =
                a.value + change * static_cast<float>(t * t * (3.0 - 2.0 * t));
        }
        return;
    }
    for (std::int32_t j = 0; j < frames; ++j) {
        const double t = (from + static_cast<double>(j)) * per_frame;
        out[static_cast<std::size_t>(j)] = a.value + change * static_cast<float>(t);
    }
}

// `next` is the index of the first point after `frame`.
float value_before(std::span<const GraphPoint> points, std::size_t next, std::uint64_t frame) {
    // Also true of an empty lane, where back() would be undefined, so callers must rule that out
    // first.
    if (next == points.size()) {
        return points.back().value;
    }
    if (next == 0) {
        return points.front().value;
    }
    return interpolated(points[next - 1], points[next], frame);
}

// A point exactly at `frame` counts as passed. With points at 0, 100, 100 and 200, frame 100 gives
// index 3: the later of two points at one frame wins, and the segment around `frame` never has
// zero length to divide by.
std::size_t first_after(std::span<const GraphPoint> points, std::uint64_t frame) {
    return static_cast<std::size_t>(std::ranges::upper_bound(points, frame, {}, &GraphPoint::at) -
                                    points.begin());
}

void run_automated(GraphInsert& insert, dsp::ChannelList buffers, std::uint64_t position,
                   std::uint64_t n) {
    // Parameters are set before the frames they apply to and hold for the whole step. For n = 100
    // the steps start at 0, 32, 64 and 96, and the last one processes only frames 96 to 100.
    for (std::uint64_t step = 0; step < n; step += INSERT_CONTROL_FRAMES) {
        // The lanes are read at the timeline position, while process() below takes offsets within
        // the buffers.
        const std::uint64_t frame = saturating_add(position, step);
        for (const ParamLane& lane : insert.lanes) {
            // A lane without points leaves its parameter as it is; looking it up would read a
            // point that does not exist.
            if (!lane.points.empty()) {
                (void)insert.processor->set_param(lane.param, automation_value(lane.points, frame));
            }
        }
        insert.processor->process(buffers, step, std::min(step + INSERT_CONTROL_FRAMES, n));
    }
}

}  // namespace

PanGains pan_gains(session::PanLaw law, float pan) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Pan -1..1 becomes 0..1. In the centre p is 0.5, which gives each side about 0.707 under
    // ConstantPower, 0.595 under Compromise and 0.5 under Linear.
    const float p = (pan + 1.0f) * 0.5f;
    switch (law) {
        case session::PanLaw::ConstantPower:
            return {std::cos(p * HALF_PI), std::sin(p * HALF_PI)};
        case session::PanLaw::Compromise:
            return {std::sqrt(std::cos(p * HALF_PI) * (1.0f - p)),
                    std::sqrt(std::sin(p * HALF_PI) * p)};
        case session::PanLaw::Linear:
            return {1.0f - p, p};
        case session::PanLaw::Balance:
            break;
    }
    // Balance only ever turns down the side panned away from: pan 0.5 gives 0.5 left and 1.0
    // right, and the centre leaves both at 1.
    return {std::min(1.0f - pan, 1.0f), std::min(1.0f + pan, 1.0f)};
}

float automation_value(std::span<const GraphPoint> points, std::uint64_t frame) {
    return value_before(points, first_after(points, frame), frame);
}

bool evaluate_automation(std::span<const GraphPoint> points, std::uint64_t first,
                         std::span<float> out) {
    if (points.empty()) {
        return false;
    }
    // Searched once per block; from here on `next` only moves forward.
    std::size_t next = first_after(points, first);
    std::size_t i = 0;
    // Run by run: the frames up to the next point share one segment.
    while (i < out.size()) {
        const std::uint64_t frame = saturating_add(first, i);
        // Afterwards points[next], if there is one, lies strictly after `frame`, so each run has
        // at least one frame and the loop advances.
        while (next < points.size() && points[next].at <= frame) {
            ++next;
        }
        if (next == points.size()) {
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), points.back().value);
            break;
        }
        // With points at 0, 100 and 120, 64 frames from 90 split into a run of 10, a run of 20 and
        // the last 34 filled with the final value.
        const std::size_t run = static_cast<std::size_t>(
            std::min<std::uint64_t>(out.size() - i, points[next].at - frame));
        const std::span<float> part = out.subspan(i, run);
        if (next == 0) {
            std::ranges::fill(part, points.front().value);
        } else {
            fill_segment(points[next - 1], points[next], frame, part);
        }
        i += run;
    }
    return true;
}

void run_inserts(std::span<GraphInsert> inserts, dsp::ChannelList buffers, std::uint64_t position,
                 std::uint64_t n) {
    for (GraphInsert& insert : inserts) {
        // A disabled insert is not processed at all, so the buffers pass it unchanged.
        if (!insert.enabled) {
            continue;
        }
        if (insert.lanes.empty()) {
            insert.processor->process(buffers, 0, n);
        } else {
            run_automated(insert, buffers, position, n);
        }
    }
}

// The spans point into `buffers`, which must outlive them and keep its storage. Channels beyond
// the second are left out.
ChannelSpans::ChannelSpans(ChannelBuffers& buffers)
    : count(std::min<std::size_t>(buffers.size(), 2)) {
    for (std::size_t c = 0; c < count; ++c) {
        spans[c] = buffers[c];
    }
}

void GraphStrip::render(const ChannelBuffers& input, Muted muted, std::uint64_t position,
                        std::uint64_t n, std::span<float> volume_scratch,
                        std::span<float> pan_scratch, std::span<float> out_left,
                        std::span<float> out_right) {
    const bool stereo = input.size() >= 2;
    const std::span<float> gains = volume_scratch.first(n);
    // A volume lane is interpolated in decibels and converted afterwards, so a linear segment is
    // linear in decibels, not in gain.
    if (evaluate_automation(volume_automation, position, gains)) {
        dsp::db_to_gains(gains);
    } else {
        std::ranges::fill(gains, dsp::db_to_gain(volume_db));
    }
    const float target = mute_target(muted);
    const float m0 = mute_ramp;
    if (m0 != target) {
        for (std::uint64_t i = 0; i < n; ++i) {
            // A mute change is spread over this one block to avoid a click. Using i + 1 makes the
            // last frame land on the target: from 1 to 0 over 4 frames the factors are 0.75, 0.5,
            // 0.25 and 0.
            gains[i] *= m0 + static_cast<float>(i + 1) * (target - m0) / static_cast<float>(n);
        }
    } else {
        for (float& gain : gains) {
            gain *= target;
        }
    }
    mute_ramp = target;
    // The strip's own pan law applies to mono input only, which is fed to both sides; stereo input
    // is balanced, so its channels never mix.
    const session::PanLaw law = stereo ? session::PanLaw::Balance : pan_law;
    const std::span<const float> in_left = input[0];
    const std::span<const float> in_right = stereo ? input[1] : input[0];
    const std::span<float> pans = pan_scratch.first(n);
    if (evaluate_automation(pan_automation, position, pans)) {
        // The law chosen once per block rather than per frame, so that the
        // loop vectorises for each.
        const auto pan_each = [&](auto law_constant) {
            for (std::uint64_t i = 0; i < n; ++i) {
                const PanGains pair = pan_gains(law_constant(), pans[i]);
                out_left[i] = pair.left * in_left[i] * gains[i];
                out_right[i] = pair.right * in_right[i] * gains[i];
            }
        };
        switch (law) {
            case session::PanLaw::Balance:
                pan_each([] { return session::PanLaw::Balance; });
                break;
            case session::PanLaw::Linear:
                pan_each([] { return session::PanLaw::Linear; });
                break;
            default:
                pan_each([law] { return law; });
                break;
        }
        return;
    }
    const PanGains pair = pan_gains(law, pan);
    for (std::uint64_t i = 0; i < n; ++i) {
        out_left[i] = pair.left * in_left[i] * gains[i];
        out_right[i] = pair.right * in_right[i] * gains[i];
    }
}

void GraphSend::render(const ChannelBuffers& input, std::span<GraphBus> buses,
                       std::uint64_t position, std::uint64_t n, std::span<float> scratch,
                       float gain) const {
    // A send whose bus index is out of range adds nothing.
    if (bus >= buses.size()) {
        return;
    }
    ChannelBuffers& target = buses[bus].buffers;
    const std::span<float> levels = scratch.first(n);
    if (evaluate_automation(level_automation, position, levels)) {
        dsp::db_to_gains(levels);
    } else {
        std::ranges::fill(levels, dsp::db_to_gain(level_db));
    }
    const std::span<const float> in_left = input[0];
    const std::span<const float> in_right = input.size() >= 2 ? input[1] : input[0];
    for (std::uint64_t i = 0; i < n; ++i) {
        const float level = levels[i] * gain;
        // Added, not assigned, so that several sends can share a bus. The bus needs two channels
        // of at least n frames; mono input goes equally to both.
        target[0][i] += in_left[i] * level;
        target[1][i] += in_right[i] * level;
    }
}

}  // namespace engine
