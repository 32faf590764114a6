#pragma once
// The settings of one effect in an insert slot: a closed set of twenty
// variants, each a small record of plain parameters. One parameter table per
// variant (key, field, range) drives reading, writing, range checks and the
// numbering that automation lanes use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "base/json.hpp"

namespace session {

enum class FilterKind : std::uint8_t { LowPass, HighPass, BandPass, Notch };
inline constexpr std::array<std::string_view, 4> FILTER_KIND_NAMES = {"LowPass", "HighPass",
                                                                      "BandPass", "Notch"};

enum class MixMode : std::uint8_t { MixToMono, Swap, LeftOnly, RightOnly, Width };
inline constexpr std::array<std::string_view, 5> MIX_MODE_NAMES = {"MixToMono", "Swap", "LeftOnly",
                                                                   "RightOnly", "Width"};

struct Gain {
    static constexpr std::string_view TAG = "gain";
    float db = 0.0f;
    friend bool operator==(const Gain&, const Gain&) = default;
};

struct Invert {
    static constexpr std::string_view TAG = "invert";
    bool on = true;
    friend bool operator==(const Invert&, const Invert&) = default;
};

struct RemoveDc {
    static constexpr std::string_view TAG = "remove_dc";
    float cutoff_hz = 5.0f;
    friend bool operator==(const RemoveDc&, const RemoveDc&) = default;
};

struct Equalizer {
    static constexpr std::string_view TAG = "equalizer";
    bool high_pass = false;
    float high_pass_hz = 80.0f;
    float low_shelf_hz = 120.0f;
    float low_shelf_db = 0.0f;
    float band1_hz = 300.0f;
    float band1_db = 0.0f;
    float band1_q = 1.0f;
    float band2_hz = 1500.0f;
    float band2_db = 0.0f;
    float band2_q = 1.0f;
    float band3_hz = 5000.0f;
    float band3_db = 0.0f;
    float band3_q = 1.0f;
    float high_shelf_hz = 8000.0f;
    float high_shelf_db = 0.0f;
    bool low_pass = false;
    float low_pass_hz = 16000.0f;
    friend bool operator==(const Equalizer&, const Equalizer&) = default;
};

struct GraphicEq {
    static constexpr std::string_view TAG = "graphic_eq";
    float b31 = 0.0f;
    float b63 = 0.0f;
    float b125 = 0.0f;
    float b250 = 0.0f;
    float b500 = 0.0f;
    float b1k = 0.0f;
    float b2k = 0.0f;
    float b4k = 0.0f;
    float b8k = 0.0f;
    float b16k = 0.0f;
    friend bool operator==(const GraphicEq&, const GraphicEq&) = default;
};

struct Filter {
    static constexpr std::string_view TAG = "filter";
    FilterKind kind = FilterKind::HighPass;
    float freq_hz = 100.0f;
    float q = 0.707f;
    bool steep = false;
    friend bool operator==(const Filter&, const Filter&) = default;
};

struct Compressor {
    static constexpr std::string_view TAG = "compressor";
    float threshold_db = -20.0f;
    float ratio = 3.0f;
    float attack_ms = 10.0f;
    float release_ms = 150.0f;
    float knee_db = 6.0f;
    float makeup_db = 0.0f;
    friend bool operator==(const Compressor&, const Compressor&) = default;
};

struct Limiter {
    static constexpr std::string_view TAG = "limiter";
    float ceiling_db = -1.0f;
    float input_db = 0.0f;
    float release_ms = 100.0f;
    friend bool operator==(const Limiter&, const Limiter&) = default;
};

struct Gate {
    static constexpr std::string_view TAG = "gate";
    float threshold_db = -45.0f;
    float attack_ms = 2.0f;
    float release_ms = 200.0f;
    float reduction_db = -40.0f;
    friend bool operator==(const Gate&, const Gate&) = default;
};

struct DeEsser {
    static constexpr std::string_view TAG = "de_esser";
    float freq_hz = 6000.0f;
    float threshold_db = -30.0f;
    float max_reduction_db = 10.0f;
    friend bool operator==(const DeEsser&, const DeEsser&) = default;
};

struct Leveler {
    static constexpr std::string_view TAG = "leveler";
    float target_db = -20.0f;
    float max_gain_db = 12.0f;
    float response_ms = 800.0f;
    friend bool operator==(const Leveler&, const Leveler&) = default;
};

struct HumRemoval {
    static constexpr std::string_view TAG = "hum_removal";
    float mains_hz = 50.0f;
    std::uint32_t harmonics = 6;
    float q = 30.0f;
    friend bool operator==(const HumRemoval&, const HumRemoval&) = default;
};

struct Reverb {
    static constexpr std::string_view TAG = "reverb";
    float room = 0.6f;
    float damping = 0.4f;
    float predelay_ms = 20.0f;
    float width = 1.0f;
    float wet = 0.25f;
    float dry = 1.0f;
    friend bool operator==(const Reverb&, const Reverb&) = default;
};

struct Echo {
    static constexpr std::string_view TAG = "echo";
    float delay_ms = 350.0f;
    float feedback = 0.4f;
    float mix = 0.35f;
    bool ping_pong = false;
    friend bool operator==(const Echo&, const Echo&) = default;
};

struct Chorus {
    static constexpr std::string_view TAG = "chorus";
    float rate_hz = 0.8f;
    float depth = 0.5f;
    std::uint32_t voices = 3;
    float mix = 0.45f;
    friend bool operator==(const Chorus&, const Chorus&) = default;
};

struct Flanger {
    static constexpr std::string_view TAG = "flanger";
    float rate_hz = 0.3f;
    float depth = 0.7f;
    float feedback = 0.5f;
    float mix = 0.5f;
    friend bool operator==(const Flanger&, const Flanger&) = default;
};

struct Phaser {
    static constexpr std::string_view TAG = "phaser";
    float rate_hz = 0.5f;
    std::uint32_t stages = 6;
    float feedback = 0.5f;
    float mix = 0.5f;
    friend bool operator==(const Phaser&, const Phaser&) = default;
};

struct Distortion {
    static constexpr std::string_view TAG = "distortion";
    float drive_db = 12.0f;
    float tone_hz = 5000.0f;
    float mix = 1.0f;
    friend bool operator==(const Distortion&, const Distortion&) = default;
};

struct ChannelMixer {
    static constexpr std::string_view TAG = "channel_mixer";
    MixMode mode = MixMode::MixToMono;
    float width = 1.0f;
    friend bool operator==(const ChannelMixer&, const ChannelMixer&) = default;
};

struct PitchShift {
    static constexpr std::string_view TAG = "pitch_shift";
    float semitones = 0.0f;
    float cents = 0.0f;
    friend bool operator==(const PitchShift&, const PitchShift&) = default;
};

// The inclusive range of one parameter taken as a number: switches 0 to 1,
// choices 0 to their last index.
struct ParamRange {
    float min;
    float max;
    friend bool operator==(const ParamRange&, const ParamRange&) = default;
};

struct Effect {
    // The variant order is fixed: it is the variant's index and the order in
    // which the tags are listed.
    using Settings = std::variant<Gain, Invert, RemoveDc, Equalizer, GraphicEq, Filter, Compressor,
                                  Limiter, Gate, DeEsser, Leveler, HumRemoval, Reverb, Echo, Chorus,
                                  Flanger, Phaser, Distortion, ChannelMixer, PitchShift>;

    Settings settings;

    std::size_t index() const { return settings.index(); }
    std::string_view tag() const;

    // Parameters are numbered from 0 in the order of their keys, switches and
    // choices included.
    std::uint8_t param_count() const;
    std::optional<std::string_view> param_key(std::uint64_t index) const;
    std::optional<ParamRange> param_range(std::uint64_t index) const;
    // Switches give 1 or 0, counts and choices their value.
    std::optional<float> param(std::uint64_t index) const;
    // Stores a value taken as a number: limited to the parameter's range,
    // counts and choices rounded to the nearest whole number (halves away
    // from zero), switches on from 0.5. A value that is not finite leaves the
    // parameter as it was. False, changing nothing, for an index the variant
    // does not have.
    bool set_param(std::uint64_t index, float value);

    // Whether every number and count lies in its range (switches and choices
    // take any value). A NaN lies outside every range.
    bool settings_in_range() const;

    // The JSON form: an object whose key "effect" holds the tag and whose
    // other keys are the parameters, or an array of the tag followed by the
    // parameters in key order. Missing parameters take their defaults, keys
    // the variant does not have are skipped; ranges are not checked here.
    static base::json::Result<Effect> from_json(const base::json::Value& value);
    // Always the object form, the tag first, then every parameter.
    base::json::Value to_json() const;

    friend bool operator==(const Effect&, const Effect&) = default;
};

// The twenty tags in variant order.
extern const std::array<std::string_view, std::variant_size_v<Effect::Settings>> EFFECT_TAGS;

}  // namespace session
