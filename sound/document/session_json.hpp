#pragma once
// The JSON form of the records a session holds. `Session::from_json` and
// `Session::to_json` read and write a whole session (with its tracks, buses
// and clips); the readers and writers below are those of the nested records,
// which the session's use and which a single-file document shares for its
// markers.
//
// Writers always write objects with every key in a fixed order. Readers take
// an object (keys in any order, unknown keys skipped) or, for every record
// here but `Output`, an array of the values in key order; the first value
// that cannot be read, in the order the values stand, ends the reading, and
// only then is an absent required key reported. Ranges are validation's.

#include <array>
#include <span>
#include <string_view>

#include "base/json.hpp"
#include "sound/document/session.hpp"

namespace session {

inline constexpr std::array<std::string_view, 5> TRACK_KIND_NAMES = {"Dialogue", "Music", "Effects",
                                                                     "Ambience", "Other"};
inline constexpr std::array<std::string_view, 5> FADE_SHAPE_NAMES = {
    "Linear", "EqualPower", "Logarithmic", "Exponential", "SCurve"};
inline constexpr std::array<std::string_view, 4> PAN_LAW_NAMES = {"ConstantPower", "Compromise",
                                                                  "Linear", "Balance"};
inline constexpr std::array<std::string_view, 3> CURVE_NAMES = {"Linear", "Hold", "Smooth"};

// The keys of each record's object form, for a reading that passes over the
// members a record does not know before they are built.
struct RecordKeys {
    std::span<const std::string_view> session, track, clip, bus, strip, automation, auto_point,
        send, insert, fade, span, marker, media_ref, loudness_target, ducking;
};
const RecordKeys& record_keys();

base::json::Result<Strip> read_strip(const base::json::Value& value);
base::json::Value write_strip(const Strip& strip);

// "Master", or {"Bus": id}; the bare name "Bus" lacks its id.
base::json::Result<Output> read_output(const base::json::Value& value);
base::json::Value write_output(const Output& output);

base::json::Result<Send> read_send(const base::json::Value& value);
base::json::Value write_send(const Send& send);

// The automation lanes are an object keyed by the parameter number as
// decimal text, written in ascending numeric order.
base::json::Result<Insert> read_insert(const base::json::Value& value);
base::json::Value write_insert(const Insert& insert);

base::json::Result<Automation> read_automation(const base::json::Value& value);
base::json::Value write_automation(const Automation& lane);

base::json::Result<AutoPoint> read_auto_point(const base::json::Value& value);
base::json::Value write_auto_point(const AutoPoint& point);

base::json::Result<Fade> read_fade(const base::json::Value& value);
base::json::Value write_fade(const Fade& fade);

base::json::Result<Span> read_span(const base::json::Value& value);
base::json::Value write_span(const Span& span);

base::json::Result<Marker> read_marker(const base::json::Value& value);
base::json::Value write_marker(const Marker& marker);

// Relative paths written on Windows use "\": both separators are read, "/"
// is written.
base::json::Result<MediaRef> read_media_ref(const base::json::Value& value);
base::json::Value write_media_ref(const MediaRef& media);

base::json::Result<LoudnessTarget> read_loudness_target(const base::json::Value& value);
base::json::Value write_loudness_target(const LoudnessTarget& target);

base::json::Result<Ducking> read_ducking(const base::json::Value& value);
base::json::Value write_ducking(const Ducking& ducking);

}  // namespace session
