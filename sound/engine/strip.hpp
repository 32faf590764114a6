#pragma once
// The per-strip signal processing of the mixer: automation lanes, insert
// racks with automated parameters, pan laws. Everything here runs on the
// audio thread (or an offline render) and allocates nothing.

#include <cstdint>
#include <span>

#include "sound/document/session.hpp"
#include "sound/dsp/processor.hpp"
#include "sound/engine/graph.hpp"

namespace engine {

struct PanGains {
    float left = 1.0f;
    float right = 1.0f;
};

// The gains of `law` for `pan`, which is limited to -1..1 first.
PanGains pan_gains(session::PanLaw law, float pan);

// The value of a lane (sorted by frame, not empty) at `frame`: the first
// value before the first point, the last after the last, otherwise the
// earlier point's curve between it and the next.
float automation_value(std::span<const GraphPoint> points, std::uint64_t frame);

// The values of out.size() consecutive frames from `first`; false, writing
// nothing, for a lane without points.
bool evaluate_automation(std::span<const GraphPoint> points, std::uint64_t first,
                         std::span<float> out);

// Every enabled insert in rack order over frames 0..n of `buffers`; an
// insert with automation lanes takes its parameters every 32 frames.
void run_inserts(std::span<GraphInsert> inserts, dsp::ChannelList buffers, std::uint64_t position,
                 std::uint64_t n);

// Spans over the first two channels of `buffers`, for the processors.
struct ChannelSpans {
    std::span<float> spans[2];
    std::size_t count = 0;

    explicit ChannelSpans(ChannelBuffers& buffers);
    dsp::ChannelList list() const { return {spans, count}; }
};

}  // namespace engine
