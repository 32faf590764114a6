#pragma once
// The audio-thread half of the engine. It owns the consumer end of the
// command ring and the producer end of the return ring, applies every
// queued command at the start of a callback, and hands back what it
// replaces. It never locks, waits or allocates; it frees only when the
// return ring is full.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sound/engine/commands.hpp"

namespace engine {

class Controller;

struct EngineParts;

class Engine {
public:
    // The engine, its controller and the consumer end of the output tap,
    // for `sample_rate` and a block of `requested_block` frames (limited to
    // 16..8192).
    static EngineParts create(std::uint32_t sample_rate, std::uint64_t requested_block);

    // One device period: applies the queued commands, then fills the
    // interleaved `output` of `channels` channels (whole frames only) in
    // chunks of at most `block` frames, clamped to -1..1, and publishes the
    // transport. Allocates, frees and locks nothing.
    void process(std::span<float> output, std::size_t channels);

    // Pops and applies every queued command, in order.
    void apply_commands();

    // Up to `block` frames of program mix plus monitor (clicks and live
    // input), left and right.
    struct Chunk {
        std::span<const float> left;
        std::span<const float> right;
    };
    Chunk render_chunk(std::uint64_t n);

    const Graph* graph() const { return graph_.get(); }
    std::uint32_t sample_rate() const { return sample_rate_; }
    std::uint64_t block() const { return block_; }
    std::uint64_t count_in_total() const { return count_in_total_; }
    std::uint64_t position() const { return position_; }
    bool playing() const { return playing_; }
    bool loop_on() const { return loop_on_; }
    const std::optional<SpanArgument>& loop_span() const { return loop_span_; }
    const std::optional<SpanArgument>& punch_span() const { return punch_span_; }
    bool armed() const { return armed_; }
    const std::shared_ptr<TakeState>& recorder() const { return recorder_; }
    float monitor_gain() const { return monitor_gain_; }
    bool has_input_monitor() const { return input_monitor_ != nullptr; }
    const std::optional<ClickConfig>& metronome() const { return metronome_; }
    const std::optional<ClickConfig>& count_in_click() const { return count_in_click_; }
    std::uint64_t count_in_remaining() const { return count_in_remaining_; }
    std::uint64_t scrub_position() const { return scrub_position_; }
    std::uint64_t scrub_remaining() const { return scrub_remaining_; }
    std::uint64_t scrub_length() const { return scrub_length_; }

private:
    Engine(std::uint32_t sample_rate, std::uint64_t block, RingConsumer<Command> commands,
           RingProducer<Retired> returns, std::shared_ptr<Shared> shared, RingProducer<float> tap);

    void retire(Retired item);
    void stop_recording();
    void render_played(std::uint64_t n);
    void render_scrub(std::uint64_t n);
    void update_record_gate(std::uint64_t segment);
    void render_graph(std::uint64_t position, std::uint64_t frames, std::uint64_t offset);
    void mix_input_monitor(std::uint64_t n);
    void feed_tap(std::uint64_t n);

    void apply(command::SwapGraph& c);
    void apply(command::Play& c);
    void apply(command::Stop& c);
    void apply(command::Seek& c);
    void apply(command::LoopSpan& c);
    void apply(command::PunchSpan& c);
    void apply(command::Record& c);
    void apply(command::SwapRecorder& c);
    void apply(command::InputMonitor& c);
    void apply(command::Locate& c);
    void apply(command::TrackVolume& c);
    void apply(command::TrackPan& c);
    void apply(command::TrackMute& c);
    void apply(command::TrackSolo& c);
    void apply(command::MasterVolume& c);
    void apply(command::EffectParam& c);
    void apply(command::Metronome& c);
    void apply(command::CountIn& c);

    GraphStrip* track_strip(std::uint32_t track);

    std::optional<SpanArgument> loop_span_;
    std::optional<SpanArgument> punch_span_;
    std::optional<ClickConfig> metronome_;
    std::optional<ClickConfig> count_in_click_;
    ChannelBuffers mix_;
    std::vector<float> monitor_left_;
    std::vector<float> monitor_right_;
    // Interleaved frames to and from the rings (tap, input monitor).
    std::vector<float> interleaved_;
    RingConsumer<Command> commands_;
    RingProducer<Retired> returns_;
    std::shared_ptr<Shared> shared_;
    RingProducer<float> tap_;
    std::unique_ptr<Graph> graph_;
    std::uint64_t block_;
    std::uint64_t position_ = 0;
    std::shared_ptr<TakeState> recorder_;
    std::unique_ptr<MonitorSource> input_monitor_;
    std::uint64_t scrub_position_ = 0;
    std::uint64_t scrub_remaining_ = 0;
    std::uint64_t scrub_length_;
    std::uint64_t count_in_remaining_ = 0;
    std::uint64_t count_in_total_ = 0;
    std::uint32_t sample_rate_;
    float monitor_gain_ = 1.0f;
    bool playing_ = false;
    bool loop_on_ = false;
    bool armed_ = false;
};

// Limits applied where the audio thread takes a value.
ClickConfig sanitized(ClickConfig click);

}  // namespace engine
