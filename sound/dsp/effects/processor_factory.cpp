/*
 * Builds the processor that runs a given effect setting. make_processor first limits the sample
 * rate and channel count, then sanitizes the setting, and finally lets std::visit pick the build
 * overload for the record type inside. Several record types share one processor class, which tells
 * them apart by the record it is given. The overloads trust their input, so they should be reached
 * through make_processor only.
 */
#include "sound/dsp/effects/processor_factory.hpp"

#include <algorithm>

#include "sound/dsp/delay/echo.hpp"
#include "sound/dsp/delay/modulation.hpp"
#include "sound/dsp/delay/reverb.hpp"
#include "sound/dsp/dynamics/dynamics.hpp"
#include "sound/dsp/effects/live_params.hpp"
#include "sound/dsp/filters/filters.hpp"
#include "sound/dsp/simple_processors.hpp"
#include "sound/dsp/stretch/pitch_shift_processor.hpp"

namespace dsp {

namespace {

// What every kind is built with.
struct Build {
    // Never 0 when filled by make_processor, so processors may divide by it.
    float sample_rate;
    std::size_t channels;
};

std::unique_ptr<Processor> build(const session::Gain& s, Build) {
    return std::make_unique<GainProcessor>(s);
}
std::unique_ptr<Processor> build(const session::Invert& s, Build) {
    return std::make_unique<InvertProcessor>(s);
}
// This kind and the next four share FilterChain. Its constructor takes a FilterShape, and the
// record converts to that variant on the way in, which keeps the kind known to the filter design.
std::unique_ptr<Processor> build(const session::RemoveDc& s, Build b) {
    return std::make_unique<FilterChain>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Equalizer& s, Build b) {
    return std::make_unique<FilterChain>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::GraphicEq& s, Build b) {
    return std::make_unique<FilterChain>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Filter& s, Build b) {
    return std::make_unique<FilterChain>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::HumRemoval& s, Build b) {
    return std::make_unique<FilterChain>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Compressor& s, Build b) {
    return std::make_unique<CompressorProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Limiter& s, Build b) {
    return std::make_unique<LimiterProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Gate& s, Build b) {
    return std::make_unique<GateProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::DeEsser& s, Build b) {
    return std::make_unique<DeEsserProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Leveler& s, Build b) {
    return std::make_unique<LevelerProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Reverb& s, Build b) {
    return std::make_unique<ReverbProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Echo& s, Build b) {
    return std::make_unique<EchoProcessor>(s, b.sample_rate, b.channels);
}
std::unique_ptr<Processor> build(const session::Chorus& s, Build b) {
    return std::make_unique<ModDelayProcessor>(s, b.sample_rate, b.channels);
}
std::unique_ptr<Processor> build(const session::Flanger& s, Build b) {
    return std::make_unique<ModDelayProcessor>(s, b.sample_rate, b.channels);
}
std::unique_ptr<Processor> build(const session::Phaser& s, Build b) {
    return std::make_unique<PhaserProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::Distortion& s, Build b) {
    return std::make_unique<DistortionProcessor>(s, b.sample_rate);
}
std::unique_ptr<Processor> build(const session::ChannelMixer& s, Build) {
    return std::make_unique<ChannelMixerProcessor>(s);
}
std::unique_ptr<Processor> build(const session::PitchShift& s, Build b) {
    return std::make_unique<PitchShiftProcessor>(s, b.sample_rate, b.channels);
}

}  // namespace

std::unique_ptr<Processor> make_processor(const session::Effect& effect, std::uint32_t sample_rate,
                                          std::uint64_t channels) {
    // The clamp runs on the 64-bit count before the narrowing cast, so a huge count cannot wrap to
    // a small one. A count of 0 becomes 1, and one of 12 becomes MAX_CHANNELS.
    const Build how{sample_rate == 0 ? 1.0f : static_cast<float>(sample_rate),
                    static_cast<std::size_t>(std::clamp<std::uint64_t>(channels, 1, MAX_CHANNELS))};
    // The sanitized setting is a temporary that dies when this statement ends, so a processor must
    // copy what it keeps of its record. Each alternative of the variant needs a build overload, or
    // the visit does not compile.
    return std::visit([how](const auto& settings) { return build(settings, how); },
                      sanitized(effect).settings);
}

}  // namespace dsp
