/*
 * Renders the transport on the audio thread. Each callback first applies the waiting commands,
 * then renders the output in chunks of at most one block and publishes the position. Within a
 * chunk the graph writes to the mix, while clicks and input monitoring gather in separate buffers
 * that join the mix only after the tap has been fed. Objects replaced by commands leave through
 * the return ring, so the controller can free them on its own thread.
 */
#include "sound/engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "sound/dsp/float_mode.hpp"
#include "sound/engine/click.hpp"
#include "sound/engine/controller.hpp"

namespace engine {

namespace {

constexpr std::uint64_t SMALLEST_BLOCK = 16;
constexpr std::uint64_t LARGEST_BLOCK = 8192;
constexpr float SCRUB_SECONDS = 0.07f;

float clamped_db(float db) {
    return std::clamp(db, -144.0f, 24.0f);
}

// Empty and reversed spans count as none, so a stored span is at least one frame long; the loop
// arithmetic in render_played relies on this.
std::optional<SpanArgument> stored_span(const SpanArgument& span) {
    if (!span.present || span.end <= span.start) {
        return std::nullopt;
    }
    return span;
}

std::uint64_t scrub_length_at(std::uint32_t sample_rate) {
    // At 48 kHz this comes to 3360 frames.
    const float frames = static_cast<float>(sample_rate) * SCRUB_SECONDS;
    return static_cast<std::uint64_t>(frames);
}

// The monitor never lags the output by more than this many chunks.
constexpr std::uint64_t MONITOR_LAG_CHUNKS = 3;

}  // namespace

// Bad tempos fall back to 120 bpm, but a bad volume falls back to silence rather than a loud
// click. At least one beat per bar is kept, as the bar length is used as a divisor.
ClickConfig sanitized(ClickConfig click) {
    click.bpm = std::isfinite(click.bpm) ? std::clamp(click.bpm, 20.0f, 300.0f) : 120.0f;
    click.volume = std::isfinite(click.volume) ? std::clamp(click.volume, 0.0f, 1.0f) : 0.0f;
    click.beats_per_bar = std::clamp<std::uint8_t>(click.beats_per_bar, 1, 16);
    return click;
}

// Splits three rings between the two sides: the engine consumes commands and produces returns and
// tap samples, and the controller holds the opposite ends of the first two. The tap holds one
// second of stereo, 96000 floats at 48 kHz, with a floor for very low rates.
EngineParts Engine::create(std::uint32_t sample_rate, std::uint64_t requested_block) {
    auto [command_producer, command_consumer] = make_ring<Command>(COMMAND_RING_CAPACITY);
    auto [return_producer, return_consumer] = make_ring<Retired>(RETURN_RING_CAPACITY);
    auto [tap_producer, tap_consumer] =
        make_ring<float>(2 * static_cast<std::size_t>(std::max<std::uint32_t>(sample_rate, 1000)));
    auto shared = std::make_shared<Shared>();
    return EngineParts{
        Engine(sample_rate, std::clamp(requested_block, SMALLEST_BLOCK, LARGEST_BLOCK),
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
      sample_rate_(sample_rate) {
    // The working buffers get their full size here, so rendering a chunk never has to resize them;
    // render_chunk limits its length to match.
    mix_.assign(2, std::vector<float>(block, 0.0f));
    monitor_left_.assign(block, 0.0f);
    monitor_right_.assign(block, 0.0f);
    interleaved_.assign(2 * block, 0.0f);
}

void Engine::process(std::span<float> output, std::size_t channels) {
    const dsp::SubnormalsFlushed flushed;
    shared_->callbacks.fetch_add(1, std::memory_order_relaxed);
    // Runs once per callback, before any audio, so a command takes effect at the start of a
    // callback and never between its chunks.
    apply_commands();
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    const std::uint64_t frames = output.size() / ch;
    for (std::uint64_t done = 0; done < frames;) {
        // With a block of 512, a callback of 1200 frames is rendered as 512, 512 and 176.
        const std::uint64_t n = std::min(frames - done, block_);
        const Chunk chunk = render_chunk(n);
        float* out = output.data() + done * ch;
        for (std::uint64_t i = 0; i < n; ++i, out += ch) {
            // Mono takes the average of both sides, so 0.8 and 0.4 give 0.6. Further channels
            // beyond a stereo pair are filled with silence.
            if (ch == 1) {
                out[0] = std::clamp((chunk.left[i] + chunk.right[i]) * 0.5f, -1.0f, 1.0f);
                continue;
            }
            out[0] = std::clamp(chunk.left[i], -1.0f, 1.0f);
            out[1] = std::clamp(chunk.right[i], -1.0f, 1.0f);
            std::fill(out + 2, out + ch, 0.0f);
        }
        done += n;
    }
    shared_->position.store(position_, std::memory_order_relaxed);
    shared_->playing.store(playing_, std::memory_order_relaxed);
}

// The order of steps matters: render, collect the monitor, remove non-finite samples, feed the
// tap, then add the monitor buffers. The returned spans point into the mix and hold only until the
// next chunk.
Engine::Chunk Engine::render_chunk(std::uint64_t n) {
    n = std::min(n, block_);
    for (auto& channel : mix_) {
        std::fill_n(channel.begin(), n, 0.0f);
    }
    std::fill_n(monitor_left_.begin(), n, 0.0f);
    std::fill_n(monitor_right_.begin(), n, 0.0f);
    if (playing_) {
        render_played(n);
    } else if (scrub_remaining_ > 0) {
        render_scrub(n);
    }
    mix_input_monitor(n);
    // Clamping would let NaN through to the output, so non-finite samples become silence here,
    // before either the tap or the output sees them.
    for (auto& channel : mix_) {
        std::replace_if(
            channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(n),
            [](float x) { return !std::isfinite(x); }, 0.0f);
    }
    // Has to come before the loop below, which adds clicks and input to the same mix.
    if (playing_) {
        feed_tap(n);
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        mix_[0][i] += monitor_left_[i];
        mix_[1][i] += monitor_right_[i];
    }
    shared_->count_in_active.store(playing_ && count_in_remaining_ > 0, std::memory_order_relaxed);
    return {std::span<const float>(mix_[0]).first(n), std::span<const float>(mix_[1]).first(n)};
}

// The chunk in segments: count-in (the position holds), then the timeline,
// wrapping at the loop end.
void Engine::render_played(std::uint64_t n) {
    // Frames of the chunk already filled, and so the offset of the next segment. With 100 count-in
    // frames left and a chunk of 512, the first segment has 100 frames of clicks only and the
    // second 412 frames of timeline.
    std::uint64_t c = 0;
    while (c < n) {
        if (count_in_remaining_ > 0) {
            const std::uint64_t segment = std::min(n - c, count_in_remaining_);
            if (count_in_click_) {
                // Total less remaining is the frame within the count-in, so its click grid starts
                // on an accent wherever the timeline stands.
                render_click(*count_in_click_, sample_rate_, count_in_total_ - count_in_remaining_,
                             std::span(monitor_left_).subspan(c, segment),
                             std::span(monitor_right_).subspan(c, segment));
            }
            count_in_remaining_ -= segment;
            c += segment;
            continue;
        }
        std::uint64_t segment = n - c;
        if (loop_on_ && loop_span_) {
            // For a loop from 1000 to 2000 and a position of 1900, a chunk of 256 plays 100 frames
            // up to the end, then 156 from 1000. Wrapping first keeps the subtraction below from
            // underflowing and the segment from being empty. A position before the loop start
            // simply plays on into the loop.
            if (position_ >= loop_span_->end) {
                position_ = loop_span_->start;
            }
            segment = std::min(segment, loop_span_->end - position_);
        }
        // Must run before the position advances, as the gate compares the segment's first and last
        // frames with the punch span.
        update_record_gate(segment);
        render_graph(position_, segment, c);
        if (metronome_) {
            render_click(*metronome_, sample_rate_, position_,
                         std::span(monitor_left_).subspan(c, segment),
                         std::span(monitor_right_).subspan(c, segment));
        }
        position_ = saturating_add(position_, segment);
        c += segment;
    }
}

// A snippet of the stopped transport under one half-sine window.
void Engine::render_scrub(std::uint64_t n) {
    // The snippet may end inside the chunk; the rest stays silent, as the mix was cleared
    // beforehand.
    const std::uint64_t e = std::min(n, scrub_remaining_);
    render_graph(scrub_position_, e, 0);
    const auto length = static_cast<float>(std::max<std::uint64_t>(scrub_length_, 1));
    // Frames of the snippet played in earlier chunks, which lets the window carry on across chunk
    // borders. With a length of 3360 the gain is 0 at frame 0 and 1 at frame 1680.
    const auto played =
        static_cast<float>(scrub_length_ - std::min(scrub_length_, scrub_remaining_));
    for (std::uint64_t i = 0; i < e; ++i) {
        const float window =
            std::sin((played + static_cast<float>(i)) / length * std::numbers::pi_v<float>);
        mix_[0][i] *= window;
        mix_[1][i] *= window;
    }
    scrub_position_ = saturating_add(scrub_position_, e);
    scrub_remaining_ -= e;
}

// Opens and closes the take's gate by whole segments; without a punch span the gate is open from
// frame 0 on. For a punch from 1000 to 2000, a segment from 900 to 1156 opens it and records 1000
// as the start frame.
void Engine::update_record_gate(std::uint64_t segment) {
    if (!armed_ || !recorder_) {
        return;
    }
    const std::uint64_t gate_start = punch_span_ ? punch_span_->start : 0;
    const std::uint64_t gate_end =
        punch_span_ ? punch_span_->end : std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t reach = saturating_add(position_, segment);
    if (recorder_->active.load(std::memory_order_relaxed)) {
        if (reach >= gate_end) {
            stop_recording();
        }
        return;
    }
    if (reach > gate_start && position_ < gate_end) {
        // Only the first opening stores a start frame, so passing the punch again in a loop keeps
        // the original one.
        if (!recorder_->started.exchange(true, std::memory_order_relaxed)) {
            recorder_->start_frame.store(std::max(gate_start, position_),
                                         std::memory_order_relaxed);
        }
        recorder_->active.store(true, std::memory_order_relaxed);
        shared_->recording.store(true, std::memory_order_relaxed);
    }
}

// A graph renders at most its own block per call: a longer segment goes in
// pieces, so a graph prepared with a smaller block loses nothing.
void Engine::render_graph(std::uint64_t position, std::uint64_t frames, std::uint64_t offset) {
    // A block of 0 would make every piece empty and the loop below endless.
    if (!graph_ || graph_->block == 0) {
        return;
    }
    const std::span<float> channels[] = {mix_[0], mix_[1]};
    for (std::uint64_t done = 0; done < frames;) {
        // A segment of 512 with a graph block of 200 goes as 200, 200 and 112.
        const std::uint64_t piece = std::min(frames - done, graph_->block);
        graph_->render(saturating_add(position, done), piece, channels, offset + done);
        done += piece;
    }
}

void Engine::mix_input_monitor(std::uint64_t n) {
    if (!input_monitor_) {
        return;
    }
    // Two samples make a frame. With 1000 frames waiting and a chunk of 256, the oldest 232 are
    // skipped, 768 remain and 256 of them are read.
    std::uint64_t frames = input_monitor_->available() / 2;
    if (frames > MONITOR_LAG_CHUNKS * n) {
        input_monitor_->skip(2 * (frames - MONITOR_LAG_CHUNKS * n));
        frames = MONITOR_LAG_CHUNKS * n;
    }
    const std::size_t read =
        input_monitor_->pop_some(std::span(interleaved_).first(2 * std::min(frames, n)));
    // Even samples are left, odd ones right, and k / 2 is the frame. The scratch buffer is shared
    // with feed_tap, which may overwrite it only once this loop is done.
    for (std::size_t k = 0; k < read; ++k) {
        const float x = interleaved_[k];
        if (std::isfinite(x)) {
            (k % 2 == 0 ? monitor_left_ : monitor_right_)[k / 2] += x * monitor_gain_;
        }
    }
}

// The program mix without clicks or monitor, for the live loudness meter.
void Engine::feed_tap(std::uint64_t n) {
    // A chunk goes in whole or not at all, which keeps left and right alternating for the reader;
    // a dropped one is counted in frames.
    if (!tap_.has_room(2 * n)) {
        shared_->dropped_frames.fetch_add(n, std::memory_order_relaxed);
        return;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        interleaved_[2 * i] = mix_[0][i];
        interleaved_[2 * i + 1] = mix_[1][i];
    }
    (void)tap_.push_some(std::span<const float>(interleaved_).first(2 * n));
}

void Engine::apply_commands() {
    // Takes commands in the order they were sent until the ring is empty. Each kind of command
    // needs its own apply overload, or the visit does not compile.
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

// Gives null without a graph or for an index past the last track, so callers drop commands aimed
// at a track that is gone.
GraphStrip* Engine::track_strip(std::uint32_t track) {
    if (!graph_ || track >= graph_->tracks.size()) {
        return nullptr;
    }
    return &graph_->tracks[track].strip;
}

// A graph fresh from preparation is already at rest; only one that has
// rendered since is reset here, so installing costs the callback nothing.
void Engine::apply(command::SwapGraph& c) {
    if (c.graph) {
        c.graph->settle();
    }
    // The new graph is in place before the old one is handed over. A null graph is allowed and
    // leaves the mix silent.
    if (auto previous = std::exchange(graph_, std::move(c.graph))) {
        retire(std::move(previous));
    }
}

// Mute and solo changed while stopped fade nothing: what they silence is
// silent from the first frame played.
void Engine::apply(command::Play&) {
    // Skipped when already playing, so that a repeated Play does not cut short a fade that can be
    // heard.
    if (!playing_ && graph_) {
        graph_->rest_mute_ramps();
    }
    playing_ = true;
    scrub_remaining_ = 0;
}

void Engine::apply(command::Stop&) {
    playing_ = false;
    // Drops the rest of a count-in, so the next Play starts on the timeline; the position itself
    // stays put.
    count_in_remaining_ = 0;
    stop_recording();
    if (graph_) {
        graph_->settle();
    }
}

void Engine::apply(command::Seek& c) {
    position_ = c.frame;
    if (graph_) {
        graph_->settle();
    }
}

void Engine::apply(command::LoopSpan& c) {
    // Switching the loop on without a usable span has no effect, because playback needs both.
    loop_on_ = c.loop_on;
    loop_span_ = stored_span(c.span());
}

void Engine::apply(command::PunchSpan& c) {
    punch_span_ = stored_span(c.span);
}

void Engine::apply(command::Record& c) {
    armed_ = c.armed;
    // Disarming closes the gate at once, while arming only permits update_record_gate to open it
    // as the timeline plays.
    if (!armed_) {
        stop_recording();
    }
}

void Engine::apply(command::SwapRecorder& c) {
    if (auto previous = std::exchange(recorder_, std::move(c.take))) {
        // The old take's gate is closed before the take is handed back, as others may still hold a
        // reference to it.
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
    // During playback the command is ignored entirely, position included.
    if (playing_) {
        return;
    }
    if (graph_) {
        graph_->rest_mute_ramps();
    }
    scrub_position_ = c.frame;
    // Starts the snippet afresh even if one is still sounding. The snippet advances its own
    // position, so the transport stays at the located frame.
    scrub_remaining_ = scrub_length_;
    position_ = c.frame;
}

void Engine::apply(command::TrackVolume& c) {
    // Non-finite values are refused here because clamping does not remove NaN.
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
    // Runs even if the index matched no track.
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
    // The settings are cleaned once on arrival, so rendering uses them as they are; none stored
    // means the metronome is off.
    metronome_ = c.on ? std::optional(sanitized(c.click)) : std::nullopt;
}

void Engine::apply(command::CountIn& c) {
    count_in_click_ = sanitized(c.click);
    // Both counts start equal, and their difference is the progress through the count-in. They run
    // down only during playback, and 0 frames means no count-in.
    count_in_remaining_ = c.frames;
    count_in_total_ = c.frames;
}

}  // namespace engine
