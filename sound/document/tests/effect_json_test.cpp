/*
 * Pins down the JSON form of an effect. Text goes through base::json::parse and Effect::from_json
 * in read(), and back out through to_json and to_text in written(), so the tests compare either
 * Effect values or exact strings. The table behind published_settings::variants() drives the
 * checks of defaults, round trips and ranges. Reading and range checking are separate steps: a
 * decimal number outside its range still reads, and settings_in_range() reports it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json.hpp"
#include "sound/document/effect.hpp"
#include "sound/document/tests/published_effect_settings.hpp"

namespace {

using namespace session;
using base::json::ErrorKind;
using published_settings::Type;

// The parse result is dereferenced without a check, so the text must be valid JSON. The refusal
// cases below keep to this too: they are well-formed and fail only in Effect::from_json.
base::json::Value parsed(std::string_view text) {
    return *base::json::parse(text);
}

Effect read(std::string_view text) {
    auto effect = Effect::from_json(parsed(text));
    // The message is streamed only when the expectation fails, so error() is not called on a
    // successful read. EXPECT lets the test run on, with a default Effect returned in place of the
    // missing one.
    EXPECT_TRUE(effect) << text << ": " << effect.error().message;
    return effect.value_or(Effect{});
}

std::string written(const Effect& effect) {
    return base::json::to_text(effect.to_json());
}

TEST(EffectJson, AnObjectWithOnlyTheTagHoldsTheDefaults) {
    for (const auto& variant : published_settings::variants()) {
        // The raw string pieces carry the quotes around the tag, so the tag gain gives {"effect":
        // "gain"} here and ["gain"] in the array form below.
        const std::string text = R"({"effect": ")" + std::string(variant.effect.tag()) + R"("})";
        EXPECT_EQ(read(text), variant.effect) << text;
        const std::string array = R"([")" + std::string(variant.effect.tag()) + R"("])";
        EXPECT_EQ(read(array), variant.effect) << array;
    }
}

// The tag may follow the parameters, so the variant has to be settled before the other keys can be
// given a meaning. Keys left out keep their defaults: the compressor sets ratio and knee_db, and
// the other four stay at -20, 10, 150 and 0. Whole numbers such as 3 are accepted for float
// parameters.
TEST(EffectJson, ReadsParametersWhereverTheTagStands) {
    EXPECT_EQ(read(R"({"db": 3, "effect": "gain"})"), Effect{Gain{3.0f}});
    EXPECT_EQ(read(R"({"ratio": 4, "effect": "compressor", "knee_db": 1.5})"),
              (Effect{Compressor{-20.0f, 4.0f, 10.0f, 150.0f, 1.5f, 0.0f}}));
    EXPECT_EQ(read(R"({"effect": "pitch_shift", "semitones": -3})"),
              (Effect{PitchShift{-3.0f, 0.0f}}));
    EXPECT_EQ(read(R"({"effect": "phaser", "stages": 12})"),
              (Effect{Phaser{0.5f, 12, 0.5f, 0.5f}}));
}

// A key is looked at only if the variant has it, so the type of a skipped value does not matter:
// null under db is harmless for echo but refused for gain. Skipped keys are not kept either, and
// are gone when the effect is written again.
TEST(EffectJson, SkipsKeysTheVariantDoesNotHave) {
    const Effect gain = read(R"({"effect": "gain", "volume_db": 5, "q": "x", "db": -2})");
    EXPECT_EQ(gain, Effect{Gain{-2.0f}});
    EXPECT_EQ(written(gain), R"({"effect":"gain","db":-2.0})");
    EXPECT_EQ(read(R"({"effect": "echo", "gain_db": 1, "db": null})"), Effect{Echo{}});
    EXPECT_EQ(read(R"({"effect": "equalizer", "band4_hz": 100})"), Effect{Equalizer{}});
}

// After the tag, values fill the parameters in key order, and a short array leaves the rest at
// their defaults: -30 and 4 set only the first two of the compressor's six.
TEST(EffectJson, ReadsTheArrayFormByPosition) {
    EXPECT_EQ(read(R"(["compressor", -30, 4])"),
              (Effect{Compressor{-30.0f, 4.0f, 10.0f, 150.0f, 6.0f, 0.0f}}));
    EXPECT_EQ(read(R"(["echo", 500])"), (Effect{Echo{500.0f, 0.4f, 0.35f, false}}));
    EXPECT_EQ(read(R"(["filter", "Notch", 200, 2, true])"),
              (Effect{Filter{FilterKind::Notch, 200.0f, 2.0f, true}}));
}

// The object form carries the choice in its key, and the value under it must be null or an empty
// object. A 1 or {"a": 1} in that place is a WrongType in the refusal cases.
TEST(EffectJson, ReadsChoicesAsNamesOrSingleKeyObjects) {
    const Effect notch{Filter{FilterKind::Notch}};
    EXPECT_EQ(read(R"({"effect": "filter", "kind": "Notch"})"), notch);
    EXPECT_EQ(read(R"({"effect": "filter", "kind": {"Notch": null}})"), notch);
    EXPECT_EQ(read(R"({"effect": "filter", "kind": {"Notch": {}}})"), notch);
    const Effect swap{ChannelMixer{MixMode::Swap}};
    EXPECT_EQ(read(R"({"effect": "channel_mixer", "mode": {"Swap": null}})"), swap);
    EXPECT_EQ(read(R"({"effect": "channel_mixer", "mode": {"Swap": {}}})"), swap);
    EXPECT_EQ(read(R"({"effect": "channel_mixer", "mode": "Width"})"),
              (Effect{ChannelMixer{MixMode::Width}}));
}

struct Refused {
    const char* text;
    ErrorKind kind;
    const char* message;  // checked when not empty
};

TEST(EffectJson, RefusesWhatItCannotRead) {
    // Names are matched with their case, so Gain and notch are unknown. A count must be written as
    // an integer: 6.0 is a WrongType, while -1 and 4294967296, one more than 32 bits hold, are
    // integers of a BadValue. A choice object needs exactly one key. The length in the messages
    // leaves out the tag, so ["gain", 1, 2] has length 2.
    const Refused cases[] = {
        {R"({"db": 3})", ErrorKind::MissingKey, "missing field `effect`"},
        {R"([])", ErrorKind::MissingKey, "missing field `effect`"},
        {R"({"effect": "Gain"})", ErrorKind::UnknownName,
         "unknown variant `Gain`, expected one of `gain`, `invert`, `remove_dc`, `equalizer`, "
         "`graphic_eq`, `filter`, `compressor`, `limiter`, `gate`, `de_esser`, `leveler`, "
         "`hum_removal`, `reverb`, `echo`, `chorus`, `flanger`, `phaser`, `distortion`, "
         "`channel_mixer`, `pitch_shift`"},
        {R"({"effect": "GAIN"})", ErrorKind::UnknownName, ""},
        {R"(["Gain"])", ErrorKind::UnknownName, ""},
        {R"({"effect": 0})", ErrorKind::WrongType, ""},
        {R"([0])", ErrorKind::WrongType, ""},
        {R"("gain")", ErrorKind::WrongType, ""},
        {R"(null)", ErrorKind::WrongType, ""},
        {R"(5)", ErrorKind::WrongType, ""},
        {R"({"effect": "gain", "db": "3"})", ErrorKind::WrongType, ""},
        {R"({"effect": "gain", "db": true})", ErrorKind::WrongType, ""},
        {R"({"effect": "gain", "db": null})", ErrorKind::WrongType, ""},
        {R"({"effect": "invert", "on": 1})", ErrorKind::WrongType, ""},
        {R"({"effect": "echo", "ping_pong": 1})", ErrorKind::WrongType, ""},
        {R"({"effect": "pitch_shift", "semitones": null})", ErrorKind::WrongType, ""},
        {R"({"effect": "hum_removal", "harmonics": 6.0})", ErrorKind::WrongType, ""},
        {R"({"effect": "hum_removal", "harmonics": -1})", ErrorKind::BadValue, ""},
        {R"({"effect": "chorus", "voices": 4294967296})", ErrorKind::BadValue, ""},
        {R"({"effect": "filter", "kind": "notch"})", ErrorKind::UnknownName,
         "unknown variant `notch`, expected one of `LowPass`, `HighPass`, `BandPass`, `Notch`"},
        {R"({"effect": "filter", "kind": {"notch": null}})", ErrorKind::UnknownName, ""},
        {R"({"effect": "filter", "kind": 3})", ErrorKind::WrongType, ""},
        {R"({"effect": "filter", "kind": {}})", ErrorKind::BadValue, ""},
        {R"({"effect": "filter", "kind": {"Notch": null, "LowPass": null}})", ErrorKind::BadValue,
         ""},
        {R"({"effect": "filter", "kind": {"Notch": 1}})", ErrorKind::WrongType, ""},
        {R"({"effect": "filter", "kind": {"Notch": {"a": 1}}})", ErrorKind::WrongType, ""},
        {R"({"effect": "channel_mixer", "mode": "mono"})", ErrorKind::UnknownName,
         "unknown variant `mono`, expected one of `MixToMono`, `Swap`, `LeftOnly`, `RightOnly`, "
         "`Width`"},
        {R"({"effect": "channel_mixer", "mode": {"Swap": 1}})", ErrorKind::WrongType, ""},
        {R"({"effect": "channel_mixer", "mode": 1})", ErrorKind::WrongType, ""},
        {R"(["gain", 1, 2])", ErrorKind::WrongLength, "invalid length 2, expected at most 1 value"},
        {R"(["pitch_shift", 1, 2, 3])", ErrorKind::WrongLength,
         "invalid length 3, expected at most 2 values"},
        {R"(["gain", "1"])", ErrorKind::WrongType, ""},
    };
    for (const auto& c : cases) {
        const auto effect = Effect::from_json(parsed(c.text));
        // ASSERT, because the next lines read error(), which has a meaning only after a refusal.
        // The first input that is wrongly accepted therefore ends the whole test.
        ASSERT_FALSE(effect) << c.text;
        EXPECT_EQ(effect.error().kind, c.kind) << c.text << ": " << effect.error().message;
        if (*c.message) {
            EXPECT_EQ(effect.error().message, c.message) << c.text;
        }
    }
}

TEST(EffectJson, WritesTheTagThenEveryParameterInKeyOrder) {
    EXPECT_EQ(written(Effect{Filter{}}),
              R"({"effect":"filter","kind":"HighPass","freq_hz":100.0,"q":0.7070000171661377,)"
              R"("steep":false})");
    EXPECT_EQ(written(Effect{Echo{}}),
              R"({"effect":"echo","delay_ms":350.0,"feedback":0.4000000059604645,)"
              R"("mix":0.3499999940395355,"ping_pong":false})");
    EXPECT_EQ(written(Effect{HumRemoval{}}),
              R"({"effect":"hum_removal","mains_hz":50.0,"harmonics":6,"q":30.0})");
    EXPECT_EQ(written(Effect{ChannelMixer{}}),
              R"({"effect":"channel_mixer","mode":"MixToMono","width":1.0})");
    EXPECT_EQ(written(Effect{Gain{}}), R"({"effect":"gain","db":0.0})");
    // JSON has no NaN or infinity, so both become null. Reading that null back for db is refused,
    // so such an effect does not survive a round trip.
    EXPECT_EQ(written(Effect{Gain{std::numeric_limits<float>::quiet_NaN()}}),
              R"({"effect":"gain","db":null})");
    EXPECT_EQ(written(Effect{Gain{-std::numeric_limits<float>::infinity()}}),
              R"({"effect":"gain","db":null})");
}

// Exact equality is right here: widening a float to double loses nothing, so narrowing it again
// gives back the same float, even for 0.1f.
TEST(EffectJson, WritingAndReadingBackGivesTheSameSettings) {
    const Effect changed[] = {
        {Gain{-95.5f}},
        {Invert{false}},
        {Equalizer{true, 20.0f, 30.0f, -3.5f, 40.0f, 1.0f, 0.1f, 50.0f, 2.0f, 29.0f, 60.0f, 3.0f,
                   7.0f, 600.0f, -24.0f, true, 23999.0f}},
        {GraphicEq{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {Filter{FilterKind::BandPass, 0.1f, 30.0f, true}},
        {HumRemoval{60.0f, 20, 199.5f}},
        {Chorus{10.0f, 0.0f, 6, 1.0f}},
        {ChannelMixer{MixMode::RightOnly, 0.3f}},
        {PitchShift{-24.0f, 99.9f}},
    };
    for (const auto& effect : changed) {
        EXPECT_EQ(read(written(effect)), effect) << written(effect);
    }
    for (const auto& variant : published_settings::variants()) {
        EXPECT_EQ(read(written(variant.effect)), variant.effect) << variant.effect.tag();
    }
}

// Reads one parameter of a variant from its JSON form.
Effect with_value(const Effect& variant, std::string_view key, double value, Type type) {
    auto object = variant.to_json();
    // Counts have to go in as integers, since the reader refuses a count written as a floating
    // number.
    if (type == Type::Count) {
        object[std::string(key)] = static_cast<std::int64_t>(value);
    } else {
        object[std::string(key)] = value;
    }
    return Effect::from_json(object).value_or(Effect{});
}

TEST(EffectJson, EveryNumberAndCountIsHeldToItsRangeJustInsideAndOutside) {
    for (const auto& [effect, rows] : published_settings::variants()) {
        for (const auto& row : rows) {
            // Switches and choices are skipped because JSON does not take them as numbers: a 1 for
            // a switch or a 3 for a kind is already refused while reading.
            if (row.type == Type::Switch || row.type == Type::Choice) {
                continue;
            }
            const bool count = row.type == Type::Count;
            // The nearest value outside a count's range is one away, so harmonics with a maximum
            // of 20 is tried at 21. For the other numbers nextafter steps to the adjacent
            // representable value.
            const double below = count ? row.min - 1 : std::nextafter(row.min, -INFINITY);
            const double above = count ? row.max + 1 : std::nextafter(row.max, INFINITY);
            const auto in_range = [&](double value) {
                const Effect read = with_value(effect, row.key, value, row.type);
                EXPECT_EQ(read.index(), effect.index());
                return read.settings_in_range();
            };
            const std::string what = std::string(effect.tag()) + " " + std::string(row.key);
            EXPECT_TRUE(in_range(row.min)) << what;
            EXPECT_TRUE(in_range(row.max)) << what;
            EXPECT_FALSE(in_range(above)) << what;
            // A count starting at 0 would give -1 here, which from_json refuses outright, so there
            // would be no effect left to range check.
            if (below >= 0 || !count) {
                EXPECT_FALSE(in_range(below)) << what;
            }
        }
    }
}

// 1e39 fits a double but exceeds the largest float, about 3.4e38, so it turns into infinity.
// Unlike an oversized count, it is caught by the range check and not by the reader.
TEST(EffectJson, ValuesBeyondTheFloatRangeReadAsInfinitiesAndAreRefused) {
    const Effect huge = read(R"({"effect": "gain", "db": 1e39})");
    EXPECT_TRUE(std::isinf(std::get<Gain>(huge.settings).db));
    EXPECT_FALSE(huge.settings_in_range());
}

TEST(EffectJson, SwitchesAndChoicesAreNeverRefused) {
    EXPECT_TRUE(read(R"({"effect": "equalizer", "low_pass": true, "high_pass": true})")
                    .settings_in_range());
    // The frequency beside a switch is still held to its range: 24001 reads without an error but
    // fails the check.
    EXPECT_FALSE(read(R"({"effect": "equalizer", "low_pass_hz": 24001})").settings_in_range());
    EXPECT_TRUE(read(R"({"effect": "channel_mixer", "mode": "Width"})").settings_in_range());
}

}  // namespace
