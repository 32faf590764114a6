/*
 * Runs an engine from the caller's clock: a pump turns the time since the previous one into a
 * frame count and has the engine process that many stereo frames into a reused scratch buffer.
 */
#include "sound/engine/headless_output.hpp"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

constexpr std::uint64_t HEADLESS_BLOCK = 1024;

}  // namespace

HeadlessOutput::HeadlessOutput(std::uint32_t sample_rate, Clock::time_point now)
    : HeadlessOutput(engine::Engine::create(sample_rate, HEADLESS_BLOCK), sample_rate, now) {}

HeadlessOutput::HeadlessOutput(engine::EngineParts parts, std::uint32_t sample_rate,
                               Clock::time_point now)
    : engine_(std::move(parts.engine)),
      controller_(std::move(parts.controller)),
      tap_(std::move(parts.tap)),
      sample_rate_(sample_rate),
      last_pump_(now),
      scratch_(2 * LARGEST_PUMP, 0.0f) {}

void HeadlessOutput::pump(Clock::time_point now) {
    controller_.drain_returns();
    const std::chrono::duration<double> elapsed =
        now > last_pump_ ? now - last_pump_ : Clock::duration::zero();
    last_pump_ = now;
    const double seconds = std::min(elapsed.count(), 0.5);
    // At 48000 Hz, 10 ms gives 480 frames, while 0.5 s gives 24000 and is cut to 8192. With no
    // time passed, one frame is still rendered.
    const auto frames = std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(seconds * sample_rate_), 1, LARGEST_PUMP);
    std::fill_n(scratch_.begin(), 2 * frames, 0.0f);
    engine_.process(std::span(scratch_).first(2 * frames), 2);
}

}  // namespace engine
