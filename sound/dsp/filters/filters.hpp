#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "sound/document/effect.hpp"
#include "sound/dsp/processor.hpp"

namespace dsp {

// The coefficients of one second-order section, normalised by a0.
struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// One second-order section in transposed direct form II, with a state per
// channel. New sections pass audio unchanged.
struct Biquad {
    std::array<std::array<double, 2>, MAX_CHANNELS> state{};
    BiquadCoefficients coefficients;

    // Runs `samples` of channel `channel` through the section in place.
    void run(std::span<float> samples, std::size_t channel);
    // Channels `channel` and `channel` + 1 side by side, as two `run`s would
    // do them, in about the time of one.
    void run_pair(std::span<float> first, std::span<float> second, std::size_t channel);
    // One sample of channel `channel`, in double precision.
    double tick(double x, std::size_t channel);
    // Whether running channel `channel` through the section would leave it
    // exactly as it is: the coefficients pass audio unchanged (a peak or a
    // shelf at 0 dB designs b = a) and the state is at rest, where they
    // keep it.
    bool passes_unchanged(std::size_t channel) const;
    void clear() { state = {}; }
};

// The fixed-width high-pass (alpha = sin w0 / 1.414) at `frequency`,
// limited to 1 .. 0.49 x rate.
BiquadCoefficients fixed_width_high_pass(double frequency, double sample_rate);

// One band of the eighth-order Linkwitz-Riley crossover at `frequency`,
// limited like the fixed-width high-pass: a fourth-order Butterworth
// low-pass or high-pass (two sections) run twice. The two bands are in
// phase at every frequency and sum to an all-pass, so turning one down
// leaves the level of the other as it was.
enum class CrossoverBand : std::uint8_t { Low, High };
std::array<BiquadCoefficients, 4> crossover_sections(CrossoverBand band, double frequency,
                                                     double sample_rate);

// The settings of the effects that are cascades of second-order sections.
using FilterShape = std::variant<session::RemoveDc, session::Equalizer, session::GraphicEq,
                                 session::Filter, session::HumRemoval>;

// Remove DC, the equalisers, the filter and hum removal: a cascade whose
// sections are allocated once for the largest design of the shape and
// designed again, without touching their states, whenever a setting moves.
class FilterChain final : public Processor {
public:
    // `shape` must be sanitised; a rate of 0 is taken as 1.
    FilterChain(const FilterShape& shape, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

    const FilterShape& shape() const { return shape_; }
    float sample_rate() const { return sample_rate_; }
    // Every allocated section; the first `active()` run in cascade order.
    std::span<const Biquad> sections() const { return sections_; }
    std::uint64_t active() const { return active_; }

    // Writes the coefficients of the chain's sections for its shape and
    // rate, and its active count; allocates nothing and keeps the states.
    friend void design_filter(FilterChain& chain);

private:
    std::vector<Biquad> sections_;
    FilterShape shape_;
    std::uint64_t active_ = 0;
    float sample_rate_;
};

void design_filter(FilterChain& chain);

}  // namespace dsp
