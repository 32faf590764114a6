#pragma once
// The compiled form of a session for one output rate and block size: every
// clip's audio already at that rate, every insert a live processor, every
// automation lane in output frames and every buffer the renderer needs
// allocated. Built on a preparing thread, owned by the audio thread while
// installed, freed on the UI thread when it comes back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"
#include "sound/dsp/processor.hpp"

namespace engine {

struct GraphPoint {
    std::uint64_t at = 0;
    float value = 0.0f;
    session::Curve curve = session::Curve::Linear;
    friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

struct ParamLane {
    std::uint64_t param = 0;
    std::vector<GraphPoint> points;
};

struct GraphInsert {
    std::vector<ParamLane> lanes;
    std::unique_ptr<dsp::Processor> processor;
    bool enabled = true;
};

struct GraphStrip {
    std::vector<GraphPoint> volume_automation;
    std::vector<GraphPoint> pan_automation;
    float volume_db = 0.0f;
    float pan = 0.0f;
    float mute_ramp = 1.0f;  // the mute gain reached at the end of the last block
    bool mute = false;
    bool solo = false;
    session::PanLaw pan_law = session::PanLaw::ConstantPower;
};

struct GraphSend {
    std::vector<GraphPoint> level_automation;  // dB
    std::uint64_t bus = 0;
    float level_db = 0.0f;
    bool pre_fader = false;
};

struct GraphClip {
    std::uint64_t fade_in_length = 0;
    session::FadeShape fade_in_shape = session::FadeShape::EqualPower;
    std::uint64_t fade_out_length = 0;
    session::FadeShape fade_out_shape = session::FadeShape::EqualPower;
    session::SharedBuffer audio;  // at the graph rate, stretched and pitched
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;  // frames into `audio`
    float gain = 1.0f;
};

using ChannelBuffers = std::vector<std::vector<float>>;

struct GraphTrack {
    bool output_is_bus = false;
    std::uint64_t output_bus = 0;
    std::vector<GraphClip> clips;  // by start
    GraphStrip strip;
    std::vector<GraphSend> sends;
    std::vector<GraphInsert> inserts;
    ChannelBuffers buffers;  // 1 or 2 channels of `block` frames
    // Latency compensation, one line per channel; empty when the track's
    // latency is the graph's.
    ChannelBuffers delay_lines;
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
    GraphStrip strip;
    std::vector<GraphSend> sends;
    std::vector<GraphInsert> inserts;
    ChannelBuffers buffers;  // 2 channels of `block` frames
};

// The peaks of every track, then every bus, then the master. The audio
// thread raises them; the UI takes each pair by exchanging it with 0.
class Meters {
public:
    explicit Meters(std::size_t entries) : peaks_(entries) {}

    std::size_t size() const { return peaks_.size(); }
    // Raises entry k's peaks to at least the magnitudes given.
    void raise_peak(std::size_t k, float left, float right);
    // The peaks since the last take, which start again from 0.
    std::pair<float, float> take_peak(std::size_t k);

private:
    struct PeakPair {
        std::atomic<std::uint32_t> left{0};
        std::atomic<std::uint32_t> right{0};
    };
    std::vector<PeakPair> peaks_;
};

struct Graph {
    std::vector<GraphTrack> tracks;        // session order
    std::vector<GraphBus> buses;           // session order
    std::vector<std::uint64_t> bus_order;  // every bus after those feeding it
    GraphStrip master;
    std::vector<GraphInsert> master_inserts;
    ChannelBuffers master_buffers;
    ChannelBuffers post_fader;
    std::vector<float> volume_scratch;
    std::vector<float> pan_scratch;
    std::vector<float> duck_envelope;
    std::shared_ptr<Meters> meters;
    std::uint64_t block = 0;
    std::uint64_t end_frame = 0;
    std::uint64_t latency = 0;
    std::uint32_t sample_rate = 0;
    float duck_follower = 0.0f;
    float duck_level = 0.0f;
    bool any_solo = false;

    // Signal memory from silence: processors reset, delay lines zeroed,
    // ducking at rest. Delay positions, meters and mute ramps stay.
    void reset();
    // Whether some track's strip has solo set.
    void recompute_solo();
};

}  // namespace engine
