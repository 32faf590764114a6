/*
 * Designs cascades of second-order filter sections and runs audio through them. A FilterChain
 * keeps its shape record and a fixed set of sections; design_filter turns the record into
 * coefficients through the add_sections overload for its type, and process sends each channel
 * through the active sections in order. set_param changes the record and designs again at once.
 * Coefficients are shared by all channels while each channel has its own state, so a redesign
 * changes the sound without restarting the filters. The section storage is sized for the largest
 * design of the shape, which keeps redesigning free of allocation.
 */
#include "sound/dsp/filters/filters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

namespace {

// The most sections any design computes (hum removal's harmonics).
constexpr std::size_t MOST_SECTIONS = 20;

// Where the fixed-width sections put their alpha: sin w0 / 1.414.
constexpr double FIXED_WIDTH = 1.414;
// The graphic equaliser's bands: a fixed Q of 1.41.
constexpr double GRAPHIC_BAND_WIDTH = 2.82;

struct Angle {
    double cos;
    double sin;
};

// Limits the frequency to between 1 Hz and 0.49 of the sample rate, so w0 stays below pi and the
// sine above zero. At 48000 Hz a request for 30000 becomes 23520. The upper limit is applied last
// and wins at tiny rates: at a rate of 1 the result is 0.49.
Angle angle_at(double frequency, double sample_rate) {
    const double nyquist = 0.49 * sample_rate;
    const double f = std::min(std::max(frequency, 1.0), nyquist);
    const double w0 = 2.0 * std::numbers::pi * f / sample_rate;
    return {std::cos(w0), std::sin(w0)};
}

double alpha_of_q(const Angle& w, double q) {
    // The floor on q keeps zero or negative values from making alpha infinite or negative.
    return w.sin / (2.0 * std::max(q, 0.01));
}

// Divides everything by a0 because step works without it. Mind the order: a0 is the fourth
// argument here but has no place in the result.
BiquadCoefficients normalized(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// The numerator sums to zero, so a constant input fades to nothing.
BiquadCoefficients high_pass(const Angle& w, double alpha) {
    const double c = w.cos;
    return normalized((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// Numerator and denominator both sum to 2 * (1 - c), which gives a gain of 1 at 0 Hz.
BiquadCoefficients low_pass(const Angle& w, double alpha) {
    const double c = w.cos;
    return normalized((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// The gain at the centre frequency is 1 whatever alpha is; alpha sets only the width.
BiquadCoefficients band_pass(const Angle& w, double alpha) {
    return normalized(alpha, 0, -alpha, 1 + alpha, -2 * w.cos, 1 - alpha);
}

BiquadCoefficients notch(const Angle& w, double alpha) {
    const double c = w.cos;
    return normalized(1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha);
}

// a is the square root of the amplitude gain, since the gain at the centre is (alpha * a) / (alpha
// / a) = a * a. For 6 dB, a is about 1.413 and the gain about 1.995. At 0 dB, a is exactly 1 and
// numerator equals denominator, which is what passes_unchanged looks for.
BiquadCoefficients peaking(const Angle& w, double gain_db, double alpha) {
    const double a = std::pow(10.0, gain_db / 40.0);
    const double c = w.cos;
    return normalized(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

// The gain is a * a at 0 Hz and 1 at the top of the spectrum; high_shelf mirrors this. As with
// peaking, 0 dB makes both halves of the section equal.
BiquadCoefficients low_shelf(const Angle& w, double gain_db) {
    const double a = std::pow(10.0, gain_db / 40.0);
    const double c = w.cos;
    const double k = 2 * std::sqrt(a) * (w.sin / FIXED_WIDTH);
    return normalized(a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c),
                      a * ((a + 1) - (a - 1) * c - k), (a + 1) + (a - 1) * c + k,
                      -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k);
}

BiquadCoefficients high_shelf(const Angle& w, double gain_db) {
    const double a = std::pow(10.0, gain_db / 40.0);
    const double c = w.cos;
    const double k = 2 * std::sqrt(a) * (w.sin / FIXED_WIDTH);
    return normalized(a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c),
                      a * ((a + 1) + (a - 1) * c - k), (a + 1) - (a - 1) * c + k,
                      2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k);
}

// The coefficient sets of one design, in cascade order, without allocating.
class Design {
public:
    explicit Design(double sample_rate) : sample_rate_(sample_rate) {}

    Angle at(double frequency) const { return angle_at(frequency, sample_rate_); }
    double sample_rate() const { return sample_rate_; }
    // Does not check for room. The equaliser adds at most 7 sections and the graphic one 10; hum
    // removal, whose count comes from a parameter, asks full() first.
    void add(const BiquadCoefficients& section) { sections_[count_++] = section; }
    bool full() const { return count_ == sections_.size(); }
    // Points into this object, so it must be used while the Design is alive.
    std::span<const BiquadCoefficients> sections() const { return {sections_.data(), count_}; }

private:
    std::array<BiquadCoefficients, MOST_SECTIONS> sections_{};
    std::size_t count_ = 0;
    double sample_rate_;
};

void add_sections(Design& design, const session::RemoveDc& shape) {
    design.add(fixed_width_high_pass(shape.cutoff_hz, design.sample_rate()));
}

void add_sections(Design& design, const session::Equalizer& eq) {
    if (eq.high_pass) {
        design.add(fixed_width_high_pass(eq.high_pass_hz, design.sample_rate()));
    }
    // Shelves and bands are added at 0 dB as well; process skips them at run time.
    design.add(low_shelf(design.at(eq.low_shelf_hz), eq.low_shelf_db));
    const std::array<std::array<float, 3>, 3> bands = {{
        {eq.band1_hz, eq.band1_db, eq.band1_q},
        {eq.band2_hz, eq.band2_db, eq.band2_q},
        {eq.band3_hz, eq.band3_db, eq.band3_q},
    }};
    for (const auto& [hz, db, q] : bands) {
        const Angle w = design.at(hz);
        design.add(peaking(w, db, alpha_of_q(w, q)));
    }
    design.add(high_shelf(design.at(eq.high_shelf_hz), eq.high_shelf_db));
    if (eq.low_pass) {
        const Angle w = design.at(eq.low_pass_hz);
        design.add(low_pass(w, w.sin / FIXED_WIDTH));
    }
}

void add_sections(Design& design, const session::GraphicEq& eq) {
    const std::array<float, 10> centres = {31.25f,  62.5f,   125.0f,  250.0f,  500.0f,
                                           1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f};
    const std::array<float, 10> gains = {eq.b31, eq.b63, eq.b125, eq.b250, eq.b500,
                                         eq.b1k, eq.b2k, eq.b4k,  eq.b8k,  eq.b16k};
    for (std::size_t band = 0; band < centres.size(); ++band) {
        // Bands too close to half the sample rate are left out, as angle_at would otherwise shift
        // them to a wrong frequency. At 32000 Hz the limit is 14400, so the 16000 Hz band goes and
        // nine remain; at 44100 Hz all ten stay.
        if (centres[band] < 0.45 * design.sample_rate()) {
            const Angle w = design.at(centres[band]);
            design.add(peaking(w, gains[band], w.sin / GRAPHIC_BAND_WIDTH));
        }
    }
}

void add_sections(Design& design, const session::Filter& filter) {
    const Angle w = design.at(filter.freq_hz);
    const double alpha = alpha_of_q(w, filter.q);
    BiquadCoefficients section;
    switch (filter.kind) {
        case session::FilterKind::LowPass:
            section = low_pass(w, alpha);
            break;
        case session::FilterKind::HighPass:
            section = high_pass(w, alpha);
            break;
        case session::FilterKind::BandPass:
            section = band_pass(w, alpha);
            break;
        case session::FilterKind::Notch:
            section = notch(w, alpha);
            break;
    }
    design.add(section);
    // Running the same section twice squares its response, which doubles the slope in dB and also
    // the loss at the cut-off.
    if (filter.steep) {
        design.add(section);
    }
}

void add_sections(Design& design, const session::HumRemoval& hum) {
    for (std::uint32_t k = 1; k <= hum.harmonics && !design.full(); ++k) {
        const double frequency = static_cast<double>(k) * hum.mains_hz;
        // Harmonics rise with k, so once one is too high all later ones are too.
        if (frequency >= 0.45 * design.sample_rate()) {
            break;
        }
        const Angle w = design.at(frequency);
        design.add(notch(w, alpha_of_q(w, hum.q)));
    }
}

// Sections allocated for each shape: the largest design it can ask for.
std::size_t sections_for(const FilterShape& shape) {
    // In the order of FilterShape's alternatives, and to be kept in step with add_sections. The
    // equaliser's 7 are high pass, low shelf, three bands, high shelf and low pass. A count left
    // out of the list would silently be 0.
    constexpr std::array<std::size_t, std::variant_size_v<FilterShape>> counts = {1, 7, 10, 2, 20};
    return counts[shape.index()];
}

}  // namespace

namespace {

// One sample through a section in transposed direct form II.
inline double step(const BiquadCoefficients& k, double x, double& s1, double& s2) {
    // The order matters: y needs the old s1, and the new s1 needs the old s2 before that is
    // overwritten.
    const double y = k.b0 * x + s1;
    s1 = k.b1 * x - k.a1 * y + s2;
    s2 = k.b2 * x - k.a2 * y;
    return y;
}

}  // namespace

double Biquad::tick(double x, std::size_t channel) {
    auto& [s1, s2] = state[channel];
    return step(coefficients, x, s1, s2);
}

bool Biquad::passes_unchanged(std::size_t channel) const {
    const BiquadCoefficients& k = coefficients;
    // With equal halves and zero state, y is x and both states come out as zero again, so skipping
    // changes nothing. A section just set to 0 dB may still hold state and keeps running until
    // that is gone.
    return k.b0 == 1.0 && k.b1 == k.a1 && k.b2 == k.a2 && state[channel][0] == 0.0 &&
           state[channel][1] == 0.0;
}

void Biquad::run(std::span<float> samples, std::size_t channel) {
    const BiquadCoefficients k = coefficients;
    // Bound by value, unlike in tick, so the states must be stored back after the loop. They stay
    // in double; only the output sample is narrowed to float.
    auto [s1, s2] = state[channel];
    for (float& sample : samples) {
        sample = static_cast<float>(step(k, sample, s1, s2));
    }
    state[channel] = {s1, s2};
}

// Filters channel and channel + 1 in one loop with separate states. The second span must be at
// least as long as the first, whose length sets the count.
void Biquad::run_pair(std::span<float> first, std::span<float> second, std::size_t channel) {
    const BiquadCoefficients k = coefficients;
    auto [p1, p2] = state[channel];
    auto [q1, q2] = state[channel + 1];
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<float>(step(k, first[i], p1, p2));
        second[i] = static_cast<float>(step(k, second[i], q1, q2));
    }
    state[channel] = {p1, p2};
    state[channel + 1] = {q1, q2};
}

BiquadCoefficients fixed_width_high_pass(double frequency, double sample_rate) {
    const Angle w = angle_at(frequency, sample_rate);
    return high_pass(w, w.sin / FIXED_WIDTH);
}

std::array<BiquadCoefficients, 4> crossover_sections(CrossoverBand band, double frequency,
                                                     double sample_rate) {
    // The Q of the two sections of a fourth-order Butterworth filter.
    constexpr std::array<double, 2> butterworth_q = {0.54119610014619701, 1.3065629648763764};
    const Angle w = angle_at(frequency, sample_rate);
    std::array<BiquadCoefficients, 4> sections;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        // The two Q values are used twice, making a Butterworth filter applied two times over. At
        // the crossover frequency each section's gain equals its Q, so one pair gives 0.541 *
        // 1.307 = 0.707 and all four give 0.5, or -6 dB, in either band.
        const double alpha = alpha_of_q(w, butterworth_q[s % 2]);
        sections[s] = band == CrossoverBand::Low ? low_pass(w, alpha) : high_pass(w, alpha);
    }
    return sections;
}

FilterChain::FilterChain(const FilterShape& shape, float sample_rate)
    : sections_(sections_for(shape)),
      shape_(shape),
      sample_rate_(sample_rate == 0.0f ? 1.0f : sample_rate) {
    design_filter(*this);
}

void design_filter(FilterChain& chain) {
    Design design(chain.sample_rate_);
    std::visit([&design](const auto& shape) { add_sections(design, shape); }, chain.shape_);
    const auto computed = design.sections();
    const std::size_t written = std::min(chain.sections_.size(), MOST_SECTIONS);
    for (std::size_t i = 0; i < written; ++i) {
        // Replaces coefficients only and leaves the states alone, so a parameter change carries on
        // from the running sound. Slots beyond the computed sections go back to default
        // coefficients, and active_ keeps process away from them.
        chain.sections_[i].coefficients = i < computed.size() ? computed[i] : BiquadCoefficients{};
    }
    chain.active_ = std::min(computed.size(), chain.sections_.size());
}

// Sections that would pass a channel unchanged are skipped: an equaliser's
// bands at 0 dB cost nothing. Their states stay at rest, so the output has
// the same bits (but for the sign of a zero sample).
void FilterChain::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const std::size_t count = processed_channels(channels);
    const std::uint64_t frames = end - start;
    std::size_t c = 0;
    // Channels go in pairs, and an odd last one is handled below: five channels run as 0 and 1, 2
    // and 3, then 4 alone.
    for (; c + 1 < count; c += 2) {
        for (std::uint64_t s = 0; s < active_; ++s) {
            Biquad& section = sections_[s];
            // A pair is skipped only if both channels would pass unchanged; otherwise both run,
            // which does no harm to the one at rest.
            if (!section.passes_unchanged(c) || !section.passes_unchanged(c + 1)) {
                section.run_pair(channels[c].subspan(start, frames),
                                 channels[c + 1].subspan(start, frames), c);
            }
        }
    }
    if (c < count) {
        for (std::uint64_t s = 0; s < active_; ++s) {
            if (!sections_[s].passes_unchanged(c)) {
                sections_[s].run(channels[c].subspan(start, frames), c);
            }
        }
    }
}

void FilterChain::reset() {
    for (Biquad& section : sections_) {
        section.clear();
    }
}

bool FilterChain::set_param(std::uint64_t index, float value) {
    const bool known = std::visit(
        [index, value](auto& shape) { return set_live_param(shape, index, value); }, shape_);
    // An unknown index leaves the shape as it was, so the old design still holds.
    if (known) {
        design_filter(*this);
    }
    return known;
}

}  // namespace dsp
