#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "sound/document/effect.hpp"

// How live processors take the parameters of the session's effect settings.
namespace dsp {

// The setting of variant number `variant` with its default values.
session::Effect default_setting(std::size_t variant);

// Stores parameter `index` the way a running processor takes it: a NaN
// leaves a number as it was and turns a switch off; any other value,
// infinities included, is limited to the parameter's range, and counts and
// choices are rounded to the nearest whole number. False, changing nothing,
// for an index past the setting's parameters. Allocates nothing.
bool set_live_param(session::Effect& effect, std::uint64_t index, float value);

template <class Record>
bool set_live_param(Record& record, std::uint64_t index, float value) {
    session::Effect effect{record};
    const bool known = set_live_param(effect, index, value);
    record = std::get<Record>(effect.settings);
    return known;
}

// The setting as a processor is built from it: a number that is not finite
// takes the setting's default, every other number and count is limited to
// its range; switches and choices are taken as stored.
session::Effect sanitized(const session::Effect& effect);

template <class Record>
Record sanitized(const Record& record) {
    return std::get<Record>(sanitized(session::Effect{record}).settings);
}

}  // namespace dsp
