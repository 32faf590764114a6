#pragma once
// Playback without an audio device: the engine runs on the calling thread,
// for the time that passed since the last pump, into a buffer nobody hears.

#include <chrono>
#include <cstdint>
#include <vector>

#include "sound/engine/controller.hpp"
#include "sound/engine/engine.hpp"

namespace engine {

class HeadlessOutput {
public:
    using Clock = std::chrono::steady_clock;

    // Renders at most half a second per pump, in at most 8192 frames.
    static constexpr std::uint64_t LARGEST_PUMP = 8192;

    HeadlessOutput(std::uint32_t sample_rate, Clock::time_point now);

    // Hands back what the engine returned, then renders the time since the
    // last pump (0.5 s at most, at least one frame, none lost to a clock
    // that went back).
    void pump(Clock::time_point now);

    engine::Controller& controller() { return controller_; }
    // What played, interleaved left and right, for the meters.
    engine::RingConsumer<float>& tap() { return tap_; }
    std::uint32_t sample_rate() const { return sample_rate_; }

private:
    HeadlessOutput(engine::EngineParts parts, std::uint32_t sample_rate, Clock::time_point now);

    engine::Engine engine_;
    engine::Controller controller_;
    engine::RingConsumer<float> tap_;
    std::uint32_t sample_rate_;
    Clock::time_point last_pump_;
    std::vector<float> scratch_;
};

}  // namespace engine
