#pragma once
// The parameter table of every effect variant, shared by the effect's
// numbering, range checks and JSON form. Internal to the document library.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "sound/document/effect.hpp"

namespace session::effect_params {

template <class R>
using Field =
    std::variant<float R::*, std::uint32_t R::*, bool R::*, FilterKind R::*, MixMode R::*>;

// One parameter: its key, the record field that holds it and its inclusive
// range. Numbers and counts are held to the range; switches and choices are
// never refused, and their range is the one they have taken as a number.
template <class R>
struct Param {
    std::string_view key;
    Field<R> field;
    float min;
    float max;
};

// clang-format off
#define VANTRO_PARAMS(Record, ...)                                        \
    inline std::span<const Param<Record>> params(std::type_identity<Record>) { \
        static constexpr Param<Record> table[] = {__VA_ARGS__};           \
        return table;                                                     \
    }

VANTRO_PARAMS(Gain, {"db", &Gain::db, -96.0f, 24.0f})
VANTRO_PARAMS(Invert, {"on", &Invert::on, 0.0f, 1.0f})
VANTRO_PARAMS(RemoveDc, {"cutoff_hz", &RemoveDc::cutoff_hz, 1.0f, 40.0f})
VANTRO_PARAMS(Equalizer,
              {"high_pass", &Equalizer::high_pass, 0.0f, 1.0f},
              {"high_pass_hz", &Equalizer::high_pass_hz, 10.0f, 2000.0f},
              {"low_shelf_hz", &Equalizer::low_shelf_hz, 20.0f, 2000.0f},
              {"low_shelf_db", &Equalizer::low_shelf_db, -24.0f, 24.0f},
              {"band1_hz", &Equalizer::band1_hz, 20.0f, 20000.0f},
              {"band1_db", &Equalizer::band1_db, -24.0f, 24.0f},
              {"band1_q", &Equalizer::band1_q, 0.1f, 30.0f},
              {"band2_hz", &Equalizer::band2_hz, 20.0f, 20000.0f},
              {"band2_db", &Equalizer::band2_db, -24.0f, 24.0f},
              {"band2_q", &Equalizer::band2_q, 0.1f, 30.0f},
              {"band3_hz", &Equalizer::band3_hz, 20.0f, 20000.0f},
              {"band3_db", &Equalizer::band3_db, -24.0f, 24.0f},
              {"band3_q", &Equalizer::band3_q, 0.1f, 30.0f},
              {"high_shelf_hz", &Equalizer::high_shelf_hz, 500.0f, 20000.0f},
              {"high_shelf_db", &Equalizer::high_shelf_db, -24.0f, 24.0f},
              {"low_pass", &Equalizer::low_pass, 0.0f, 1.0f},
              {"low_pass_hz", &Equalizer::low_pass_hz, 200.0f, 24000.0f})
VANTRO_PARAMS(GraphicEq,
              {"b31", &GraphicEq::b31, -24.0f, 24.0f},
              {"b63", &GraphicEq::b63, -24.0f, 24.0f},
              {"b125", &GraphicEq::b125, -24.0f, 24.0f},
              {"b250", &GraphicEq::b250, -24.0f, 24.0f},
              {"b500", &GraphicEq::b500, -24.0f, 24.0f},
              {"b1k", &GraphicEq::b1k, -24.0f, 24.0f},
              {"b2k", &GraphicEq::b2k, -24.0f, 24.0f},
              {"b4k", &GraphicEq::b4k, -24.0f, 24.0f},
              {"b8k", &GraphicEq::b8k, -24.0f, 24.0f},
              {"b16k", &GraphicEq::b16k, -24.0f, 24.0f})
VANTRO_PARAMS(Filter,
              {"kind", &Filter::kind, 0.0f, 3.0f},
              {"freq_hz", &Filter::freq_hz, 10.0f, 24000.0f},
              {"q", &Filter::q, 0.1f, 30.0f},
              {"steep", &Filter::steep, 0.0f, 1.0f})
VANTRO_PARAMS(Compressor,
              {"threshold_db", &Compressor::threshold_db, -80.0f, 0.0f},
              {"ratio", &Compressor::ratio, 1.0f, 50.0f},
              {"attack_ms", &Compressor::attack_ms, 0.1f, 500.0f},
              {"release_ms", &Compressor::release_ms, 1.0f, 5000.0f},
              {"knee_db", &Compressor::knee_db, 0.0f, 24.0f},
              {"makeup_db", &Compressor::makeup_db, -24.0f, 24.0f})
VANTRO_PARAMS(Limiter,
              {"ceiling_db", &Limiter::ceiling_db, -24.0f, 0.0f},
              {"input_db", &Limiter::input_db, -24.0f, 24.0f},
              {"release_ms", &Limiter::release_ms, 1.0f, 2000.0f})
VANTRO_PARAMS(Gate,
              {"threshold_db", &Gate::threshold_db, -96.0f, 0.0f},
              {"attack_ms", &Gate::attack_ms, 0.1f, 500.0f},
              {"release_ms", &Gate::release_ms, 1.0f, 5000.0f},
              {"reduction_db", &Gate::reduction_db, -96.0f, 0.0f})
VANTRO_PARAMS(DeEsser,
              {"freq_hz", &DeEsser::freq_hz, 2000.0f, 16000.0f},
              {"threshold_db", &DeEsser::threshold_db, -60.0f, 0.0f},
              {"max_reduction_db", &DeEsser::max_reduction_db, 0.0f, 24.0f})
VANTRO_PARAMS(Leveler,
              {"target_db", &Leveler::target_db, -40.0f, 0.0f},
              {"max_gain_db", &Leveler::max_gain_db, 0.0f, 24.0f},
              {"response_ms", &Leveler::response_ms, 50.0f, 5000.0f})
VANTRO_PARAMS(HumRemoval,
              {"mains_hz", &HumRemoval::mains_hz, 50.0f, 60.0f},
              {"harmonics", &HumRemoval::harmonics, 1.0f, 20.0f},
              {"q", &HumRemoval::q, 1.0f, 200.0f})
VANTRO_PARAMS(Reverb,
              {"room", &Reverb::room, 0.0f, 1.0f},
              {"damping", &Reverb::damping, 0.0f, 1.0f},
              {"predelay_ms", &Reverb::predelay_ms, 0.0f, 200.0f},
              {"width", &Reverb::width, 0.0f, 1.0f},
              {"wet", &Reverb::wet, 0.0f, 1.0f},
              {"dry", &Reverb::dry, 0.0f, 1.0f})
VANTRO_PARAMS(Echo,
              {"delay_ms", &Echo::delay_ms, 1.0f, 2000.0f},
              {"feedback", &Echo::feedback, 0.0f, 0.95f},
              {"mix", &Echo::mix, 0.0f, 1.0f},
              {"ping_pong", &Echo::ping_pong, 0.0f, 1.0f})
VANTRO_PARAMS(Chorus,
              {"rate_hz", &Chorus::rate_hz, 0.01f, 10.0f},
              {"depth", &Chorus::depth, 0.0f, 1.0f},
              {"voices", &Chorus::voices, 1.0f, 6.0f},
              {"mix", &Chorus::mix, 0.0f, 1.0f})
VANTRO_PARAMS(Flanger,
              {"rate_hz", &Flanger::rate_hz, 0.01f, 10.0f},
              {"depth", &Flanger::depth, 0.0f, 1.0f},
              {"feedback", &Flanger::feedback, -0.95f, 0.95f},
              {"mix", &Flanger::mix, 0.0f, 1.0f})
VANTRO_PARAMS(Phaser,
              {"rate_hz", &Phaser::rate_hz, 0.01f, 10.0f},
              {"stages", &Phaser::stages, 2.0f, 12.0f},
              {"feedback", &Phaser::feedback, 0.0f, 0.95f},
              {"mix", &Phaser::mix, 0.0f, 1.0f})
VANTRO_PARAMS(Distortion,
              {"drive_db", &Distortion::drive_db, 0.0f, 40.0f},
              {"tone_hz", &Distortion::tone_hz, 200.0f, 20000.0f},
              {"mix", &Distortion::mix, 0.0f, 1.0f})
VANTRO_PARAMS(ChannelMixer,
              {"mode", &ChannelMixer::mode, 0.0f, 4.0f},
              {"width", &ChannelMixer::width, 0.0f, 2.0f})
VANTRO_PARAMS(PitchShift,
              {"semitones", &PitchShift::semitones, -24.0f, 24.0f},
              {"cents", &PitchShift::cents, -100.0f, 100.0f})

#undef VANTRO_PARAMS
// clang-format on

template <class R>
std::span<const Param<R>> params_of() {
    return params(std::type_identity<R>{});
}

}  // namespace session::effect_params
