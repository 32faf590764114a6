#include "sound/engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sound/engine/controller.hpp"

namespace engine {

namespace {

constexpr std::uint64_t smallest_block = 16;
constexpr std::uint64_t largest_block = 8192;
constexpr float scrub_seconds = 0.07f;

float clamped_db(float db) {
    return std::clamp(db, -144.0f, 24.0f);
}

std::optional<SpanArgument> stored_span(const SpanArgument& span) {
    if (!span.present || span.end <= span.start) {
        return std::nullopt;
    }
    return span;
}

std::uint64_t scrub_length_at(std::uint32_t sample_rate) {
    const float frames = static_cast<float>(sample_rate) * scrub_seconds;
    return static_cast<std::uint64_t>(frames);
}

}  // namespace

ClickConfig sanitized(ClickConfig click) {
    click.bpm = std::isfinite(click.bpm) ? std::clamp(click.bpm, 20.0f, 300.0f) : 120.0f;
    click.volume = std::isfinite(click.volume) ? std::clamp(click.volume, 0.0f, 1.0f) : 0.0f;
    click.beats_per_bar = std::clamp<std::uint8_t>(click.beats_per_bar, 1, 16);
    return click;
}

EngineParts Engine::create(std::uint32_t sample_rate, std::uint64_t requested_block) {
    auto [command_producer, command_consumer] = make_ring<Command>(command_ring_capacity);
    auto [return_producer, return_consumer] = make_ring<Retired>(return_ring_capacity);
    auto [tap_producer, tap_consumer] =
        make_ring<float>(2 * static_cast<std::size_t>(std::max<std::uint32_t>(sample_rate, 1000)));
    auto shared = std::make_shared<Shared>();
    return EngineParts{
        Engine(sample_rate, std::clamp(requested_block, smallest_block, largest_block),
               std::move(command_consumer), std::move(return_producer), shared,
               std::move(tap_producer)),
        Controller(std::move(command_producer), std::move(return_consumer), shared, sample_rate),
        std::move(tap_consumer)};
}

Engine::Engine(std::uint32_t sample_rate, std::uint64_t block, RingConsumer<Command> commands,
               RingProducer<Retired> returns, std::shared_ptr<Shared> shared,
               RingProducer<float> tap)
    : commands_(std::move(commands)),
      returns_(std::move(returns)),
      shared_(std::move(shared)),
      tap_(std::move(tap)),
      block_(block),
      scrub_length_(scrub_length_at(sample_rate)),
      sample_rate_(sample_rate) {}

void Engine::apply_commands() {
    while (auto command = commands_.pop()) {
        std::visit([this](auto& c) { apply(c); }, *command);
    }
}

// A full return ring means the UI is not draining: the audio thread frees
// the object itself rather than keep it forever.
void Engine::retire(Retired item) {
    (void)returns_.push(item);
}

void Engine::stop_recording() {
    if (recorder_) {
        recorder_->active.store(false, std::memory_order_relaxed);
    }
    shared_->recording.store(false, std::memory_order_relaxed);
}

GraphStrip* Engine::track_strip(std::uint32_t track) {
    if (!graph_ || track >= graph_->tracks.size()) {
        return nullptr;
    }
    return &graph_->tracks[track].strip;
}

void Engine::apply(command::SwapGraph& c) {
    c.graph->reset();
    if (auto previous = std::exchange(graph_, std::move(c.graph))) {
        retire(std::move(previous));
    }
}

void Engine::apply(command::Play&) {
    playing_ = true;
    scrub_remaining_ = 0;
}

void Engine::apply(command::Stop&) {
    playing_ = false;
    count_in_remaining_ = 0;
    stop_recording();
    if (graph_) {
        graph_->reset();
    }
}

void Engine::apply(command::Seek& c) {
    position_ = c.frame;
    if (graph_) {
        graph_->reset();
    }
}

void Engine::apply(command::LoopSpan& c) {
    loop_on_ = c.loop_on;
    loop_span_ = stored_span(c.span());
}

void Engine::apply(command::PunchSpan& c) {
    punch_span_ = stored_span(c.span);
}

void Engine::apply(command::Record& c) {
    armed_ = c.armed;
    if (!armed_) {
        stop_recording();
    }
}

void Engine::apply(command::SwapRecorder& c) {
    if (auto previous = std::exchange(recorder_, std::move(c.take))) {
        previous->active.store(false, std::memory_order_relaxed);
        retire(std::move(previous));
    }
}

void Engine::apply(command::InputMonitor& c) {
    monitor_gain_ = std::isfinite(c.gain) ? std::clamp(c.gain, 0.0f, 4.0f) : 0.0f;
    if (auto previous = std::exchange(input_monitor_, std::move(c.source))) {
        retire(std::move(previous));
    }
}

void Engine::apply(command::Locate& c) {
    if (playing_) {
        return;
    }
    scrub_position_ = c.frame;
    scrub_remaining_ = scrub_length_;
    position_ = c.frame;
}

void Engine::apply(command::TrackVolume& c) {
    if (GraphStrip* strip = track_strip(c.track); strip && std::isfinite(c.volume_db)) {
        strip->volume_db = clamped_db(c.volume_db);
    }
}

void Engine::apply(command::TrackPan& c) {
    if (GraphStrip* strip = track_strip(c.track); strip && std::isfinite(c.pan)) {
        strip->pan = std::clamp(c.pan, -1.0f, 1.0f);
    }
}

void Engine::apply(command::TrackMute& c) {
    if (GraphStrip* strip = track_strip(c.track)) {
        strip->mute = c.mute;
    }
}

void Engine::apply(command::TrackSolo& c) {
    if (!graph_) {
        return;
    }
    if (GraphStrip* strip = track_strip(c.track)) {
        strip->solo = c.solo;
    }
    graph_->recompute_solo();
}

void Engine::apply(command::MasterVolume& c) {
    if (graph_ && std::isfinite(c.volume_db)) {
        graph_->master.volume_db = clamped_db(c.volume_db);
    }
}

void Engine::apply(command::EffectParam& c) {
    if (!graph_ || c.track >= graph_->tracks.size()) {
        return;
    }
    auto& inserts = graph_->tracks[c.track].inserts;
    if (c.insert < inserts.size()) {
        (void)inserts[c.insert].processor->set_param(c.param, c.value);
    }
}

void Engine::apply(command::Metronome& c) {
    metronome_ = c.on ? std::optional(sanitized(c.click)) : std::nullopt;
}

void Engine::apply(command::CountIn& c) {
    count_in_click_ = sanitized(c.click);
    count_in_remaining_ = c.frames;
    count_in_total_ = c.frames;
}

}  // namespace engine
