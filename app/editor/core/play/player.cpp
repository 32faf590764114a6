/*
 * Turns transport calls in document frames into engine commands in device frames, sent through the
 * controller of whichever output the variant holds. The stamp that `swap_graph` stores sets the
 * rate for later conversions, so a graph goes in before anything is played or sought on it.
 * Playing, seeking and stopping end by pumping with the caller's time. A failed command ends the
 * sequence and its error is returned, with the commands before it already sent.
 */
#include "app/editor/core/play/player.hpp"

#include <utility>

#include "sound/engine/prepare.hpp"
#include "sound/engine/recording.hpp"

namespace sound_app::editor::play {
namespace {

using engine::Criticality;
namespace command = engine::command;

}  // namespace

Player::Player(Output output, std::uint32_t rate) : device_rate(rate), output_(std::move(output)) {}

std::expected<Player, AudioError> Player::open_device(audio::host::Host& host,
                                                      const audio::host::DeviceRequest& request) {
    auto stream = engine::open_output(host, request);
    if (!stream) {
        return std::unexpected(stream.error());
    }
    // Read before the stream is moved, since arguments of one call have no fixed order and the
    // rate could come from a moved-from stream.
    const std::uint32_t rate = stream->sample_rate;
    return Player(Output(std::move(*stream)), rate);
}

Player Player::open_headless(Instant now) {
    return Player(Output(std::make_unique<engine::HeadlessOutput>(HEADLESS_RATE, now)),
                  HEADLESS_RATE);
}

bool Player::is_headless() const {
    return std::holds_alternative<std::unique_ptr<engine::HeadlessOutput>>(output_);
}

const engine::StreamStatus* Player::status() const {
    const auto* stream = std::get_if<engine::OutputStream>(&output_);
    return stream == nullptr ? nullptr : stream->status.get();
}

// With a device the reference points into the variant itself, so it must not be kept across a move
// of the player.
engine::Controller& Player::controller() {
    if (auto* stream = std::get_if<engine::OutputStream>(&output_)) {
        return stream->controller;
    }
    return std::get<std::unique_ptr<engine::HeadlessOutput>>(output_)->controller();
}

const engine::Shared& Player::shared() const {
    if (const auto* stream = std::get_if<engine::OutputStream>(&output_)) {
        return *stream->controller.shared();
    }
    return *std::get<std::unique_ptr<engine::HeadlessOutput>>(output_)->controller().shared();
}

engine::RingConsumer<float>& Player::tap() {
    if (auto* stream = std::get_if<engine::OutputStream>(&output_)) {
        return stream->tap;
    }
    return std::get<std::unique_ptr<engine::HeadlessOutput>>(output_)->tap();
}

// A relaxed load reads this flag alone and orders no other engine state with it.
bool Player::playing() const {
    return shared().playing.load(std::memory_order_relaxed);
}

std::expected<void, AudioError> Player::send(engine::Command command) {
    return controller().send(std::move(command), Criticality::Normal);
}

// Without a stamp both rates are equal and conversion changes nothing.
std::uint32_t Player::document_rate() const {
    return stamp ? stamp->rate : device_rate;
}

// The target rate comes first in the pair. With a 44100 Hz document on a 48000 Hz device, frame
// 44100 becomes 48000. Both directions round down, so a round trip can lose a frame: 1 becomes 1,
// then 0.
std::uint64_t Player::to_engine(std::uint64_t frame) const {
    return engine::render::RatePair(device_rate, document_rate()).convert(frame);
}

std::uint64_t Player::to_document(std::uint64_t engine_frame) const {
    return engine::render::RatePair(document_rate(), device_rate).convert(engine_frame);
}

std::uint64_t Player::position() const {
    return to_document(shared().position.load(std::memory_order_relaxed));
}

// No loop is sent as an explicit 0 to 0 span with both flags off; skipping the command would leave
// an earlier loop in place.
std::expected<void, AudioError> Player::send_loop(std::optional<FrameSpan> loop) {
    const FrameSpan span = loop.value_or(FrameSpan{});
    return send(command::LoopSpan{.start = to_engine(span.start),
                                  .end = to_engine(span.end),
                                  .has_span = loop.has_value(),
                                  .loop_on = loop.has_value()});
}

std::expected<void, AudioError> Player::play_from(std::uint64_t start,
                                                  std::optional<FrameSpan> loop, Instant now) {
    // Kept in document frames, and set even when a command below fails.
    last_start = start;
    VANTRO_TRY(send_loop(loop));
    VANTRO_TRY(send(command::Seek{to_engine(start)}));
    // Disarms before sending, so one arming serves one play. If the loop or seek command fails
    // first, it stays armed.
    const PendingCountIn armed = std::exchange(count_in, PendingCountIn{});
    if (armed.armed) {
        // Counted at the engine's rate, not the document's: one bar of 4 beats at 120 bpm lasts 2
        // s, which is 96000 frames at 48000 Hz.
        const std::uint64_t frames = engine::record::count_in_frames(
            count_in_bars, armed.bpm, armed.beats_per_bar, controller().sample_rate());
        VANTRO_TRY(send(command::CountIn{.click = {.bpm = armed.bpm,
                                                   .volume = armed.volume,
                                                   .beats_per_bar = armed.beats_per_bar},
                                         .frames = frames}));
    }
    // Goes last, so the loop, position and count-in are queued before playback starts.
    VANTRO_TRY(send(command::Play{}));
    pump_headless(now);
    return {};
}

std::expected<void, AudioError> Player::seek(std::uint64_t frame, Instant now) {
    VANTRO_TRY(send(command::Seek{to_engine(frame)}));
    pump_headless(now);
    return {};
}

// Does not pump, unlike `seek`, so a headless engine gets no time to run until the next pump.
std::expected<void, AudioError> Player::locate(std::uint64_t frame) {
    return send(command::Locate{to_engine(frame)});
}

std::expected<void, AudioError> Player::stop(Instant now) {
    VANTRO_TRY(send(command::Stop{}));
    pump_headless(now);
    return {};
}

std::expected<void, AudioError> Player::swap_graph(std::unique_ptr<engine::Graph> graph,
                                                   GraphStamp graph_stamp) {
    auto swapped = controller().swap_graph(std::move(graph));
    if (!swapped) {
        // After a failed swap the old stamp can't be relied on to describe what is installed, so
        // conversions fall back to the device rate.
        stamp.reset();
        return swapped;
    }
    stamp = std::move(graph_stamp);
    return {};
}

std::expected<void, AudioError> Player::set_punch(std::optional<FrameSpan> span,
                                                  std::uint32_t rate) {
    if (!span) {
        return send(command::PunchSpan{});
    }
    // Uses the caller's rate instead of the stamp's, so the span does not depend on which graph is
    // installed.
    const engine::render::RatePair rates(device_rate, rate);
    return send(command::PunchSpan{
        {.start = rates.convert(span->start), .end = rates.convert(span->end), .present = true}});
}

void Player::pump_headless(Instant now) {
    if (auto* headless = std::get_if<std::unique_ptr<engine::HeadlessOutput>>(&output_)) {
        (*headless)->pump(now);  // drains the returns first
        return;
    }
    // With a device, `now` is unused: the stream's callback renders, and only the returned objects
    // are freed here.
    controller().drain_returns();
}

}  // namespace sound_app::editor::play
