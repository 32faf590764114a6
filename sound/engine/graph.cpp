/*
 * Keeps the meters' atomic peak and RMS words and returns a graph's signal memory to silence.
 * Peaks travel as float bit patterns: one side raises them by compare-exchange, the other takes
 * them by swapping in 0. A reset clears inserts, delay lines, ducking and mute ramps together,
 * then drops the flag that rendering sets, so settling a graph already at rest does nothing.
 */
#include "sound/engine/graph.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine {

namespace {

// For non-negative floats the order of the bit patterns is the order of the
// values, so a maximum of patterns is a maximum of magnitudes.
void raise_to(std::atomic<std::uint32_t>& word, float magnitude) {
    // Negated so that NaN is turned away too; its bit pattern would rank above every number and
    // hold the peak until the next take.
    if (!(magnitude >= 0.0f)) {
        return;
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
    std::uint32_t seen = word.load(std::memory_order_relaxed);
    while (seen < bits && !word.compare_exchange_weak(seen, bits, std::memory_order_relaxed)) {
    }
}

void reset_inserts(std::vector<GraphInsert>& inserts) {
    for (auto& insert : inserts) {
        insert.processor->reset();
    }
}

}  // namespace

void Meters::raise_peak(std::size_t k, float left, float right) {
    raise_to(peaks_[k].left, std::abs(left));
    raise_to(peaks_[k].right, std::abs(right));
}

std::pair<float, float> Meters::take_peak(std::size_t k) {
    return {std::bit_cast<float>(peaks_[k].left.exchange(0, std::memory_order_relaxed)),
            std::bit_cast<float>(peaks_[k].right.exchange(0, std::memory_order_relaxed))};
}

void Meters::store_rms(std::size_t k, float left, float right) {
    rms_[k].left.store(left, std::memory_order_relaxed);
    rms_[k].right.store(right, std::memory_order_relaxed);
}

std::pair<float, float> Meters::rms(std::size_t k) const {
    return {rms_[k].left.load(std::memory_order_relaxed),
            rms_[k].right.load(std::memory_order_relaxed)};
}

void Graph::reset() {
    for (auto& track : tracks) {
        reset_inserts(track.inserts);
        for (auto& line : track.delay_lines) {
            std::ranges::fill(line, 0.0f);
        }
    }
    for (auto& bus : buses) {
        reset_inserts(bus.inserts);
    }
    reset_inserts(master_inserts);
    duck_follower = 0.0f;
    duck_level = 0.0f;
    // The ramps are derived from any_solo, so after a solo change recompute_solo has to run before
    // this.
    rest_mute_ramps();
    holds_signal = false;
}

void Graph::settle() {
    if (holds_signal) {
        reset();
    }
}

void Graph::recompute_solo() {
    any_solo =
        std::ranges::any_of(tracks, [](const GraphTrack& track) { return track.strip.solo; });
}

}  // namespace engine
