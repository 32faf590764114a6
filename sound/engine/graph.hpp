#pragma once
// The compiled form of a session for one output rate and block size: every
// clip's audio already at that rate, every insert a live processor, every
// automation lane in output frames and every buffer the renderer needs
// allocated. Built on a preparing thread, owned by the audio thread while
// installed, freed on the UI thread when it comes back.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"
#include "sound/dsp/processor.hpp"

namespace engine {

// Frame arithmetic that stops at the largest frame instead of wrapping.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

struct GraphPoint {
    std::uint64_t at = 0;
    float value = 0.0f;
    session::Curve curve = session::Curve::Linear;
    friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

struct ParamLane {
    std::uint64_t param = 0;
    std::vector<GraphPoint> points{};
};

struct GraphInsert {
    std::vector<ParamLane> lanes{};
    std::unique_ptr<dsp::Processor> processor{};
    bool enabled = true;
};

using ChannelBuffers = std::vector<std::vector<float>>;

struct GraphBus;

// Whether a strip renders silenced (its mute ramp moving towards 0).
enum class Muted : std::uint8_t { No, Yes };

// The gain a strip's mute ramp moves towards.
constexpr float mute_target(Muted muted) {
    return muted == Muted::Yes ? 0.0f : 1.0f;
}

struct GraphStrip {
    std::vector<GraphPoint> volume_automation{};
    std::vector<GraphPoint> pan_automation{};
    float volume_db = 0.0f;
    float pan = 0.0f;
    float mute_ramp = 1.0f;  // the mute gain reached at the end of the last block
    bool mute = false;
    bool solo = false;
    session::PanLaw pan_law = session::PanLaw::ConstantPower;

    // Volume, pan and the mute ramp from `input` (1 or 2 channels) into
    // `out_left` and `out_right`, n frames from timeline frame `position`;
    // the scratch buffers take the automation values.
    void render(const ChannelBuffers& input, Muted muted, std::uint64_t position, std::uint64_t n,
                std::span<float> volume_scratch, std::span<float> pan_scratch,
                std::span<float> out_left, std::span<float> out_right);
};

struct GraphSend {
    std::vector<GraphPoint> level_automation{};  // dB
    std::uint64_t bus = 0;
    float level_db = 0.0f;
    bool pre_fader = false;

    // Adds `input` (1 or 2 channels) at the send level times `gain` into
    // the target among `buses`; a target that is not there takes nothing.
    void render(const ChannelBuffers& input, std::span<GraphBus> buses, std::uint64_t position,
                std::uint64_t n, std::span<float> scratch, float gain) const;
};

struct GraphClip {
    std::uint64_t fade_in_length = 0;
    session::FadeShape fade_in_shape = session::FadeShape::EqualPower;
    std::uint64_t fade_out_length = 0;
    session::FadeShape fade_out_shape = session::FadeShape::EqualPower;
    session::SharedBuffer audio{};  // at the graph rate, stretched and pitched
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;  // frames into `audio`
    float gain = 1.0f;
};

struct GraphTrack {
    bool output_is_bus = false;
    std::uint64_t output_bus = 0;
    std::vector<GraphClip> clips{};  // by start
    GraphStrip strip{};
    std::vector<GraphSend> sends{};
    std::vector<GraphInsert> inserts{};
    ChannelBuffers buffers{};  // 1 or 2 channels of `block` frames
    // Latency compensation, one line per channel; empty when the track's
    // latency is the graph's.
    ChannelBuffers delay_lines{};
    std::uint64_t delay_index = 0;
    bool ducked = false;
    float duck_gain = 1.0f;
    std::uint64_t track_id = 0;
    std::uint64_t channels = 1;
    std::uint64_t max_clip_length = 0;
    session::TrackKind kind = session::TrackKind::Dialogue;
};

struct GraphBus {
    bool output_is_bus = false;
    std::uint64_t output_bus = 0;
    GraphStrip strip{};
    std::vector<GraphSend> sends{};
    std::vector<GraphInsert> inserts{};
    ChannelBuffers buffers{};  // 2 channels of `block` frames
};

// The peaks and RMS levels of every track, then every bus, then the
// master. The audio thread raises the peaks and stores the RMS of each
// block; the UI takes each peak pair by exchanging it with 0 and reads the
// RMS pair as it stands.
class Meters {
public:
    explicit Meters(std::size_t entries) : peaks_(entries), rms_(entries) {}

    std::size_t size() const { return peaks_.size(); }
    // Raises entry k's peaks to at least the magnitudes given.
    void raise_peak(std::size_t k, float left, float right);
    // The peaks since the last take, which start again from 0.
    std::pair<float, float> take_peak(std::size_t k);
    void store_rms(std::size_t k, float left, float right);
    // The RMS levels of the last block rendered.
    std::pair<float, float> rms(std::size_t k) const;

private:
    struct PeakPair {
        std::atomic<std::uint32_t> left{0};
        std::atomic<std::uint32_t> right{0};
    };
    struct RmsPair {
        std::atomic<float> left{0.0f};
        std::atomic<float> right{0.0f};
    };
    std::vector<PeakPair> peaks_;
    std::vector<RmsPair> rms_;
};

struct Graph {
    std::vector<GraphTrack> tracks{};        // session order
    std::vector<GraphBus> buses{};           // session order
    std::vector<std::uint64_t> bus_order{};  // every bus after those feeding it
    GraphStrip master{};
    std::vector<GraphInsert> master_inserts{};
    ChannelBuffers master_buffers{};
    ChannelBuffers post_fader{};
    std::vector<float> volume_scratch{};
    std::vector<float> pan_scratch{};
    std::vector<float> duck_envelope{};
    std::shared_ptr<Meters> meters{};
    std::uint64_t block = 0;
    std::uint64_t end_frame = 0;
    std::uint64_t latency = 0;
    std::uint32_t sample_rate = 0;
    float duck_follower = 0.0f;
    float duck_level = 0.0f;
    bool any_solo = false;
    // Whether anything was rendered since the graph was built or last
    // reset; a graph at rest needs no reset, so installing a freshly built
    // one costs the audio thread nothing.
    bool holds_signal = false;

    // Mixes n = min(frames, block) frames from timeline frame `position`
    // and adds the master's output into output[c][offset..offset + n] for
    // the first two channels. The caller zeroes the output.
    void render(std::uint64_t position, std::uint64_t frames,
                std::span<const std::span<float>> output, std::uint64_t offset);
    // Signal memory from silence: processors reset, delay lines zeroed,
    // ducking at rest, mute ramps where mute and solo hold them. Delay
    // positions and meters stay.
    void reset();
    // `reset` when something was rendered since the graph was at rest.
    void settle();
    // Whether some track's strip has solo set.
    void recompute_solo();
    // Every strip's mute ramp at the gain its mute and solo give, with no
    // fade: for the first block after a start, a jump or a new graph, where
    // a strip that mute or solo silences must not be heard at all.
    void rest_mute_ramps();

private:
    void render_duck_envelope(std::uint64_t n);
    void render_track(std::size_t k, std::uint64_t position, std::uint64_t n);
    void render_bus(std::size_t b, std::uint64_t position, std::uint64_t n);
    void route(bool to_bus, std::uint64_t target, std::uint64_t self, std::uint64_t n);
};

}  // namespace engine
