#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sound/document/effect.hpp"
#include "sound/dsp/filters/filters.hpp"
#include "sound/dsp/processor.hpp"

// Processors that change level over time. Each links the first eight
// channels: one detector value per frame drives one gain for all of them, so
// the stereo image does not shift. Settings must be sanitised.
namespace dsp {

class CompressorProcessor final : public Processor {
public:
    CompressorProcessor(const session::Compressor& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    float gain_db(float envelope_db) const;
    void retime();

    session::Compressor settings_;
    float sample_rate_;
    float envelope_db_;
    // The envelope's coefficients, worked out when a setting changes rather
    // than at every call (automation calls every 32 frames).
    float attack_ = 0.0f;
    float release_ = 0.0f;
};

// The minimum of the last `window` values pushed, kept as an ascending run
// of candidates so that each push costs amortised constant time.
class SlidingMinimum {
public:
    // Room for a window of `window` values, allocated here only.
    explicit SlidingMinimum(std::uint64_t window);

    // Forgets everything and stands for a full window of `value`.
    void fill(float value);
    // Adds the newest value and drops the one that falls out of the window.
    void push(float value);
    float minimum() const { return entries_[head_].value; }

private:
    struct Entry {
        std::uint64_t serial;
        float value;
    };

    Entry& at(std::uint64_t offset) { return entries_[(head_ + offset) % entries_.size()]; }

    std::vector<Entry> entries_;
    std::uint64_t head_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t next_serial_;
};

// A look-ahead brick-wall limiter: the output is the input delayed by the
// look-ahead and never exceeds the ceiling.
class LimiterProcessor final : public Processor {
public:
    LimiterProcessor(const session::Limiter& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    std::uint64_t latency() const override { return lookahead_; }
    bool set_param(std::uint64_t index, float value) override;

    // max(1, floor(5 ms of frames)).
    static std::uint64_t lookahead_for(float sample_rate);

private:
    session::Limiter settings_;
    float sample_rate_;
    std::uint64_t lookahead_;
    std::vector<std::array<float, MAX_CHANNELS>> delay_;
    // The gain each of the last `lookahead_` frames needed.
    std::vector<float> needs_;
    // The smallest need among those and the current frame's.
    SlidingMinimum least_need_;
    std::uint64_t position_ = 0;
    float smoothed_gain_ = 1.0f;
};

class GateProcessor final : public Processor {
public:
    GateProcessor(const session::Gate& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    // The levels and smoothing coefficients of the settings, worked out
    // when they change rather than on every call.
    struct Design {
        float threshold = 0.0f;
        float floor = 0.0f;
        float fall = 0.0f;
        float attack = 0.0f;
        float release = 0.0f;
    };
    void design();

    session::Gate settings_;
    float sample_rate_;
    Design design_;
    float envelope_ = 0.0f;
    float gain_ = 1.0f;
};

// Turns down only the band above the side-chain frequency, by as much as
// that band's level lies over the threshold. The side chain hears the band
// through a high-pass at the frequency; the audio is split by a crossover
// whose bands sum back flat, and only its high band is turned down.
class DeEsserProcessor final : public Processor {
public:
    DeEsserProcessor(const session::DeEsser& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    void design();

    session::DeEsser settings_;
    float sample_rate_;
    Biquad side_chain_;
    std::array<Biquad, 4> low_band_;
    std::array<Biquad, 4> high_band_;
    float envelope_db_;
};

// A slow automatic gain towards a target level that leaves near-silence
// alone.
class LevelerProcessor final : public Processor {
public:
    LevelerProcessor(const session::Leveler& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    session::Leveler settings_;
    float sample_rate_;
    float mean_power_ = 0.0f;
    float gain_db_ = 0.0f;
};

}  // namespace dsp
