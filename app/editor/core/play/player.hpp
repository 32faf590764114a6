#pragma once
// The editor's end of playback: the output (a device stream, or the engine
// run by hand without a device), the engine's controller, what the
// installed graph was built from, and the transport commands in document
// frames. Used on the UI thread only.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "sound/engine/controller.hpp"
#include "sound/engine/headless_output.hpp"
#include "sound/engine/output_stream.hpp"
#include "sound/host/host.hpp"

namespace sound_app::editor::play {

using audio::AudioError;
using Instant = std::chrono::steady_clock::time_point;

// The rate of the engine without a device.
inline constexpr std::uint32_t HEADLESS_RATE = 48000;

struct FrameSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const FrameSpan&, const FrameSpan&) = default;
};

// One strip of the installed graph, in engine order: mixer commands address
// strips by their position in the stamp's list.
struct StripRef {
    enum class Kind : std::uint8_t { Track, Bus, Master };
    Kind kind = Kind::Master;
    std::uint64_t id = 0;  // the track's or bus's id; 0 for the master
    friend bool operator==(const StripRef&, const StripRef&) = default;
};

// What the installed graph was built from.
struct GraphStamp {
    std::vector<StripRef> strips;
    std::uint64_t changes = 0;  // the document's counter; 0 for preview and scratch graphs
    std::uint32_t document_id = 0;
    std::uint32_t rate = 0;  // the document's rate: every frame conversion uses it
    // An effect preview or a new-file recording's scratch graph: never
    // refreshed, sought or looped on the document's behalf.
    bool preview = false;
};

// Where playback starts, and the loop when looping.
struct PlayRequest {
    std::uint64_t start = 0;
    std::optional<FrameSpan> loop;
    friend bool operator==(const PlayRequest&, const PlayRequest&) = default;
};

struct ClickSetting {
    bool enabled = false;
    float bpm = 120.0f;
    float volume = 0.5f;
    std::uint8_t beats_per_bar = 4;
};

struct PendingCountIn {
    bool armed = false;
    float bpm = 120.0f;
    float volume = 0.5f;
    std::uint8_t beats_per_bar = 4;
};

class Player {
public:
    // The engine in the output stream's callback, at the device's rate.
    static std::expected<Player, AudioError> open_device(audio::host::Host& host,
                                                         const audio::host::DeviceRequest& request);
    // The engine at 48000 Hz, run by `pump_headless` for the time that passed.
    static Player open_headless(Instant now);

    bool is_headless() const;
    // The device stream's report; none without a device.
    const engine::StreamStatus* status() const;
    engine::Controller& controller();
    const engine::Shared& shared() const;
    // What played, interleaved left and right; the tick is its one reader.
    engine::RingConsumer<float>& tap();
    bool playing() const;

    // Loop span, seek, count-in when armed, play, pump.
    std::expected<void, AudioError> play_from(std::uint64_t start, std::optional<FrameSpan> loop,
                                              Instant now);
    std::expected<void, AudioError> seek(std::uint64_t frame, Instant now);
    std::expected<void, AudioError> locate(std::uint64_t frame);
    std::expected<void, AudioError> stop(Instant now);
    std::expected<void, AudioError> send_loop(std::optional<FrameSpan> loop);
    // Installs the graph (consumed either way) and keeps its stamp.
    std::expected<void, AudioError> swap_graph(std::unique_ptr<engine::Graph> graph,
                                               GraphStamp graph_stamp);
    // The span in frames of a document at `document_rate`; none clears it.
    std::expected<void, AudioError> set_punch(std::optional<FrameSpan> span,
                                              std::uint32_t document_rate);
    // Frees what the engine handed back; without a device renders the time
    // since the last pump.
    void pump_headless(Instant now);

    // Between document frames (at the stamp's rate, else the engine's) and
    // engine frames, floor of the exact product.
    std::uint64_t to_engine(std::uint64_t frame) const;
    std::uint64_t to_document(std::uint64_t position) const;
    // The engine's position in document frames.
    std::uint64_t position() const;

    std::optional<GraphStamp> stamp;
    ClickSetting click_sent;
    std::uint64_t last_start = 0;
    PendingCountIn count_in;
    std::uint32_t count_in_bars = 0;
    std::uint32_t device_rate = HEADLESS_RATE;

private:
    using Output = std::variant<engine::OutputStream, std::unique_ptr<engine::HeadlessOutput>>;
    explicit Player(Output output, std::uint32_t rate);
    std::expected<void, AudioError> send(engine::Command command);
    std::uint32_t document_rate() const;

    Output output_;
};

}  // namespace sound_app::editor::play
