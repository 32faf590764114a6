/*
 * Passes commands to the audio thread and counts how many replaced objects are still to come back.
 * Each swap remembers whether the engine holds an object of that kind, because only then does the
 * next swap send one back. That memory changes only after a successful send, so a refused command
 * leaves the books as they were.
 */
#include "sound/engine/controller.hpp"

#include <utility>

namespace engine {

namespace {

constexpr std::uint64_t OUTSTANDING_LIMIT = RETURN_RING_CAPACITY;

Criticality critical_when(bool installed) {
    return installed ? Criticality::Critical : Criticality::Normal;
}

}  // namespace

Controller::Controller(RingProducer<Command> commands, RingConsumer<Retired> returns,
                       std::shared_ptr<Shared> shared, std::uint32_t sample_rate)
    : commands_(std::move(commands)),
      returns_(std::move(returns)),
      shared_(std::move(shared)),
      sample_rate_(sample_rate) {}

std::expected<void, audio::AudioError> Controller::send(Command command, Criticality criticality) {
    // Draining first credits objects that are already back before the limit is tested.
    drain_returns();
    const bool critical = criticality == Criticality::Critical;
    if (critical && unacknowledged_ >= OUTSTANDING_LIMIT) {
        return std::unexpected(
            audio::AudioError::device("the audio thread is not running; try again"));
    }
    if (!commands_.push(command)) {
        return std::unexpected(audio::AudioError::device("the audio thread is not keeping up"));
    }
    // Counted only once the push has succeeded, since a refused command brings nothing back.
    if (critical) {
        ++unacknowledged_;
    }
    return {};
}

std::expected<void, audio::AudioError> Controller::swap_graph(std::unique_ptr<Graph> graph) {
    // The graph must not be null; it is read here before it is sent.
    if (graph->sample_rate != sample_rate_) {
        return std::unexpected(
            audio::AudioError::invalid("graph compiled for another sample rate"));
    }
    // Taken before the graph is moved into the command, and published only if the send succeeds.
    std::shared_ptr<Meters> meters = graph->meters;
    auto sent = send(command::SwapGraph{std::move(graph)}, critical_when(graph_installed_));
    if (sent) {
        graph_installed_ = true;
        meters_ = std::move(meters);
    }
    return sent;
}

std::expected<void, audio::AudioError> Controller::swap_recorder(std::shared_ptr<TakeState> take) {
    // Read before the move, which leaves the pointer null.
    const bool installs = take != nullptr;
    auto sent = send(command::SwapRecorder{std::move(take)}, critical_when(recorder_installed_));
    if (sent) {
        recorder_installed_ = installs;
    }
    return sent;
}

std::expected<void, audio::AudioError> Controller::set_input_monitor(
    std::unique_ptr<MonitorSource> source, float gain) {
    const bool installs = source != nullptr;
    auto sent =
        send(command::InputMonitor{gain, std::move(source)}, critical_when(monitor_installed_));
    if (sent) {
        monitor_installed_ = installs;
    }
    return sent;
}

void Controller::drain_returns() {
    // Each popped item is destroyed at once, on the calling thread. The test for zero keeps the
    // unsigned count from wrapping.
    while (returns_.pop()) {
        if (unacknowledged_ > 0) {
            --unacknowledged_;
        }
    }
}

}  // namespace engine
