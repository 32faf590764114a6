#pragma once
// The UI-side end of the engine: sends commands, frees on the UI thread what
// the engine hands back, and notices an audio thread that has stopped
// taking commands.

#include <cstdint>
#include <expected>
#include <memory>

#include "sound/buffer/audio_error.hpp"
#include "sound/engine/commands.hpp"
#include "sound/engine/engine.hpp"

namespace engine {

// Critical commands replace an object installed in the engine, which then
// comes back on the return ring: each returned item acknowledges one.
enum class Criticality : std::uint8_t { Normal, Critical };

class Controller {
public:
    // Fails when the ring is full, or for a critical command while 64 or more
    // returns are outstanding; the command's payload is then dropped here.
    std::expected<void, audio::AudioError> send(Command command, Criticality criticality);

    // Fails for a graph of another rate ("graph compiled for another sample
    // rate"), which is freed, and as `send` does.
    std::expected<void, audio::AudioError> swap_graph(std::unique_ptr<Graph> graph);
    std::expected<void, audio::AudioError> swap_recorder(std::shared_ptr<TakeState> take);
    std::expected<void, audio::AudioError> set_input_monitor(std::unique_ptr<MonitorSource> source,
                                                             float gain);

    // Frees everything the engine handed back.
    void drain_returns();

    const std::shared_ptr<Meters>& meters() const { return meters_; }
    const std::shared_ptr<Shared>& shared() const { return shared_; }
    std::uint32_t sample_rate() const { return sample_rate_; }
    std::uint64_t unacknowledged() const { return unacknowledged_; }

private:
    friend class Engine;
    Controller(RingProducer<Command> commands, RingConsumer<Retired> returns,
               std::shared_ptr<Shared> shared, std::uint32_t sample_rate);

    std::uint64_t unacknowledged_ = 0;
    std::shared_ptr<Meters> meters_;
    RingProducer<Command> commands_;
    RingConsumer<Retired> returns_;
    std::shared_ptr<Shared> shared_;
    std::uint32_t sample_rate_;
    bool graph_installed_ = false;
    bool recorder_installed_ = false;
    bool monitor_installed_ = false;
};

struct EngineParts {
    Engine engine;
    Controller controller;
    RingConsumer<float> tap;  // the output tap, interleaved left and right
};

}  // namespace engine
