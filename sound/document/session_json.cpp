#include "sound/document/session_json.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "base/expected.hpp"
#include "base/utf8.hpp"

namespace session {

namespace {

namespace json = base::json;
using json::Result;
using json::Value;

// --- reading records -------------------------------------------------------

template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
    using Record = R;
};

// One key of a record: whether an object must hold it, and how its value is
// read into the record.
template <class R>
struct Key {
    std::string_view name;
    bool required;
    Result<void> (*read)(R& record, const Value& value);
};

constexpr bool required = true;
constexpr bool optional = false;

template <auto member, auto reader>
Result<void> into(typename MemberOf<decltype(member)>::Record& record, const Value& value) {
    record.*member = VANTRO_TRY(reader(value));
    return {};
}

template <class R, std::size_t N>
constexpr std::array<std::string_view, N> names_of(const std::array<Key<R>, N>& keys) {
    std::array<std::string_view, N> names;
    std::ranges::transform(keys, names.begin(), &Key<R>::name);
    return names;
}

template <class R, std::size_t N>
Result<void> read_key(R& record, const std::array<Key<R>, N>& keys, std::string_view name,
                      const Value& value) {
    auto key = std::ranges::find(keys, name, &Key<R>::name);
    return key == keys.end() ? Result<void>{} : key->read(record, value);
}

// Reads the values where they stand (object members in their order, array
// values in key order), then looks for absent required keys, so that a bad
// value is reported before a missing key. Records that keep unknown members
// get them in `extra`.
template <class R, std::size_t N>
Result<R> read_record(const Value& value, const json::RecordForm& form,
                      const std::array<Key<R>, N>& keys, R record) {
    const json::Fields fields = VANTRO_TRY(json::Fields::take(value, form));
    if (value.is_object()) {
        for (const auto& [name, member] : value.get_ref<const Value::object_t&>()) {
            VANTRO_TRY(read_key(record, keys, name, member));
        }
    } else {
        for (const Key<R>& key : keys) {
            if (const Value* member = fields.find(key.name)) {
                VANTRO_TRY(key.read(record, *member));
            }
        }
    }
    for (const Key<R>& key : keys) {
        if (key.required && fields.find(key.name) == nullptr) {
            return std::unexpected(json::missing_key(key.name));
        }
    }
    if constexpr (requires { record.extra; }) {
        record.extra = fields.unknown_members();
    }
    return record;
}

// --- value readers ---------------------------------------------------------

template <auto reader>
auto list_of(const Value& value) {
    return json::read_list(value, reader);
}

template <auto reader>
auto shared_list_of(const Value& value) -> Result<SharedList<json::ReadType<decltype(reader)>>> {
    return into_shared(VANTRO_TRY(json::read_list(value, reader)));
}

template <auto reader>
auto optional_of(const Value& value) {
    return json::read_optional(value, reader);
}

template <class E, const auto& names>
Result<E> enum_of(const Value& value) {
    return json::read_enum<E>(value, names);
}

Result<std::filesystem::path> read_path(const Value& value) {
    return std::filesystem::path(VANTRO_TRY(json::read_string(value)));
}

Result<std::filesystem::path> read_relative_path(const Value& value) {
    std::string text = VANTRO_TRY(json::read_string(value));
    std::ranges::replace(text, '\\', '/');
    return std::filesystem::path(std::move(text));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An automation key is a count written as a JSON number in quotes, with
// nothing before or after it.
Result<std::uint64_t> read_parameter_index(const std::string& text) {
    const bool plain =
        !text.empty() && (is_digit(text.front()) || text.front() == '-') && is_digit(text.back());
    auto number = plain ? json::parse(text) : Result<Value>(std::unexpect);
    if (!number || !number->is_number()) {
        return std::unexpected(json::bad_value(Value(text), "a number in quotes"));
    }
    return json::read_count(*number);
}

Result<std::map<std::uint64_t, Automation>> read_insert_lanes(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::wrong_type(value, "an object"));
    }
    std::map<std::uint64_t, Automation> lanes;
    for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
        const std::uint64_t index = VANTRO_TRY(read_parameter_index(key));
        lanes.insert_or_assign(index, VANTRO_TRY(read_automation(member)));
    }
    return lanes;
}

constexpr std::array<std::string_view, 2> output_names = {"Master", "Bus"};

// --- record tables ---------------------------------------------------------

constexpr std::array auto_point_keys{
    Key<AutoPoint>{"at", required, into<&AutoPoint::at, &json::read_u64>},
    Key<AutoPoint>{"value", required, into<&AutoPoint::value, &json::read_f32>},
    Key<AutoPoint>{"curve", optional, into<&AutoPoint::curve, &enum_of<Curve, curve_names>>},
};
constexpr auto auto_point_names = names_of(auto_point_keys);
constexpr json::RecordForm auto_point_form{.name = "AutoPoint",
                                           .keys = auto_point_names,
                                           .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array automation_keys{
    Key<Automation>{"points", required, into<&Automation::points, &list_of<&read_auto_point>>},
};
constexpr auto automation_names = names_of(automation_keys);
constexpr json::RecordForm automation_form{.name = "Automation",
                                           .keys = automation_names,
                                           .array_form = json::ArrayForm{.required_values = 1}};

constexpr std::array strip_keys{
    Key<Strip>{"volume_db", optional, into<&Strip::volume_db, &json::read_f32>},
    Key<Strip>{"pan", optional, into<&Strip::pan, &json::read_f32>},
    Key<Strip>{"pan_law", optional, into<&Strip::pan_law, &enum_of<PanLaw, pan_law_names>>},
    Key<Strip>{"mute", optional, into<&Strip::mute, &json::read_bool>},
    Key<Strip>{"solo", optional, into<&Strip::solo, &json::read_bool>},
    Key<Strip>{"volume_automation", optional, into<&Strip::volume_automation, &read_automation>},
    Key<Strip>{"pan_automation", optional, into<&Strip::pan_automation, &read_automation>},
};
constexpr auto strip_names = names_of(strip_keys);
constexpr json::RecordForm strip_form{
    .name = "Strip", .keys = strip_names, .array_form = json::ArrayForm{.required_values = 0}};

constexpr std::array send_keys{
    Key<Send>{"bus", required, into<&Send::bus, &json::read_u64>},
    Key<Send>{"level_db", required, into<&Send::level_db, &json::read_f32>},
    Key<Send>{"pre_fader", optional, into<&Send::pre_fader, &json::read_bool>},
    Key<Send>{"automation", optional, into<&Send::automation, &read_automation>},
};
constexpr auto send_names = names_of(send_keys);
constexpr json::RecordForm send_form{
    .name = "Send", .keys = send_names, .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array insert_keys{
    Key<Insert>{"effect", required, into<&Insert::effect, &Effect::from_json>},
    Key<Insert>{"enabled", optional, into<&Insert::enabled, &json::read_bool>},
    Key<Insert>{"automation", optional, into<&Insert::automation, &read_insert_lanes>},
};
constexpr auto insert_names = names_of(insert_keys);
constexpr json::RecordForm insert_form{
    .name = "Insert", .keys = insert_names, .array_form = json::ArrayForm{.required_values = 1}};

constexpr std::array fade_keys{
    Key<Fade>{"length", required, into<&Fade::length, &json::read_u64>},
    Key<Fade>{"shape", optional, into<&Fade::shape, &enum_of<FadeShape, fade_shape_names>>},
};
constexpr auto fade_names = names_of(fade_keys);
constexpr json::RecordForm fade_form{
    .name = "Fade", .keys = fade_names, .array_form = json::ArrayForm{.required_values = 1}};

constexpr std::array span_keys{
    Key<Span>{"start", required, into<&Span::start, &json::read_u64>},
    Key<Span>{"end", required, into<&Span::end, &json::read_u64>},
};
constexpr auto span_names = names_of(span_keys);
constexpr json::RecordForm span_form{
    .name = "Span", .keys = span_names, .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array marker_keys{
    Key<Marker>{"name", required, into<&Marker::name, &json::read_string>},
    Key<Marker>{"start", required, into<&Marker::start, &json::read_u64>},
    Key<Marker>{"length", optional, into<&Marker::length, &json::read_u64>},
    Key<Marker>{"note", optional, into<&Marker::note, &json::read_string>},
};
constexpr auto marker_names = names_of(marker_keys);
constexpr json::RecordForm marker_form{
    .name = "Marker", .keys = marker_names, .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array media_ref_keys{
    Key<MediaRef>{"id", required, into<&MediaRef::id, &json::read_u64>},
    Key<MediaRef>{"path", required, into<&MediaRef::path, &read_path>},
    Key<MediaRef>{"relative", optional,
                  into<&MediaRef::relative, &optional_of<&read_relative_path>>},
    Key<MediaRef>{"fingerprint", required, into<&MediaRef::fingerprint, &base::read_fingerprint>},
    Key<MediaRef>{"sample_rate", optional, into<&MediaRef::sample_rate, &json::read_u32>},
    Key<MediaRef>{"channels", optional, into<&MediaRef::channels, &json::read_count>},
    Key<MediaRef>{"frames", optional, into<&MediaRef::frames, &json::read_u64>},
};
constexpr auto media_ref_names = names_of(media_ref_keys);
constexpr json::RecordForm media_ref_form{.name = "MediaRef",
                                          .keys = media_ref_names,
                                          .array_form = json::ArrayForm{.required_values = 4}};

constexpr std::array loudness_target_keys{
    Key<LoudnessTarget>{"lufs", required, into<&LoudnessTarget::lufs, &json::read_f64>},
    Key<LoudnessTarget>{"true_peak_db", required,
                        into<&LoudnessTarget::true_peak_db, &json::read_f64>},
};
constexpr auto loudness_target_names = names_of(loudness_target_keys);
constexpr json::RecordForm loudness_target_form{
    .name = "LoudnessTarget",
    .keys = loudness_target_names,
    .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array ducking_keys{
    Key<Ducking>{"amount_db", required, into<&Ducking::amount_db, &json::read_f32>},
};
constexpr auto ducking_names = names_of(ducking_keys);
constexpr json::RecordForm ducking_form{
    .name = "Ducking", .keys = ducking_names, .array_form = json::ArrayForm{.required_values = 1}};

Result<Clip> read_clip(const Value& value);
Result<Track> read_track(const Value& value);
Result<Bus> read_bus(const Value& value);

constexpr std::array clip_keys{
    Key<Clip>{"id", required, into<&Clip::id, &json::read_u64>},
    Key<Clip>{"name", required, into<&Clip::name, &json::read_string>},
    Key<Clip>{"media", required, into<&Clip::media, &json::read_u64>},
    Key<Clip>{"start", required, into<&Clip::start, &json::read_u64>},
    Key<Clip>{"offset", required, into<&Clip::offset, &json::read_u64>},
    Key<Clip>{"length", required, into<&Clip::length, &json::read_u64>},
    Key<Clip>{"gain_db", optional, into<&Clip::gain_db, &json::read_f32>},
    Key<Clip>{"fade_in", optional, into<&Clip::fade_in, &read_fade>},
    Key<Clip>{"fade_out", optional, into<&Clip::fade_out, &read_fade>},
    Key<Clip>{"stretch", optional, into<&Clip::stretch, &json::read_f64>},
    Key<Clip>{"pitch_semitones", optional, into<&Clip::pitch_semitones, &json::read_f32>},
    Key<Clip>{"muted", optional, into<&Clip::muted, &json::read_bool>},
};
constexpr auto clip_names = names_of(clip_keys);
constexpr json::RecordForm clip_form{
    .name = "Clip", .keys = clip_names, .array_form = std::nullopt};

constexpr std::array track_keys{
    Key<Track>{"id", required, into<&Track::id, &json::read_u64>},
    Key<Track>{"name", required, into<&Track::name, &json::read_string>},
    Key<Track>{"kind", optional, into<&Track::kind, &enum_of<TrackKind, track_kind_names>>},
    Key<Track>{"channels", required, into<&Track::channels, &json::read_count>},
    Key<Track>{"clips", optional, into<&Track::clips, &shared_list_of<&read_clip>>},
    Key<Track>{"strip", optional, into<&Track::strip, &read_strip>},
    Key<Track>{"output", optional, into<&Track::output, &read_output>},
    Key<Track>{"sends", optional, into<&Track::sends, &list_of<&read_send>>},
    Key<Track>{"inserts", optional, into<&Track::inserts, &list_of<&read_insert>>},
    Key<Track>{"ducking", optional, into<&Track::ducking, &optional_of<&read_ducking>>},
    Key<Track>{"armed", optional, into<&Track::armed, &json::read_bool>},
    Key<Track>{"crossfade", optional,
               into<&Track::crossfade, &enum_of<FadeShape, fade_shape_names>>},
};
constexpr auto track_names = names_of(track_keys);
constexpr json::RecordForm track_form{
    .name = "Track", .keys = track_names, .array_form = std::nullopt};

constexpr std::array bus_keys{
    Key<Bus>{"id", required, into<&Bus::id, &json::read_u64>},
    Key<Bus>{"name", required, into<&Bus::name, &json::read_string>},
    Key<Bus>{"strip", optional, into<&Bus::strip, &read_strip>},
    Key<Bus>{"output", optional, into<&Bus::output, &read_output>},
    Key<Bus>{"sends", optional, into<&Bus::sends, &list_of<&read_send>>},
    Key<Bus>{"inserts", optional, into<&Bus::inserts, &list_of<&read_insert>>},
};
constexpr auto bus_names = names_of(bus_keys);
constexpr json::RecordForm bus_form{.name = "Bus", .keys = bus_names, .array_form = std::nullopt};

constexpr std::array session_keys{
    Key<Session>{"sample_rate", required, into<&Session::sample_rate, &json::read_u32>},
    Key<Session>{"tracks", optional, into<&Session::tracks, &shared_list_of<&read_track>>},
    Key<Session>{"buses", optional, into<&Session::buses, &shared_list_of<&read_bus>>},
    Key<Session>{"master", optional, into<&Session::master, &read_strip>},
    Key<Session>{"master_inserts", optional,
                 into<&Session::master_inserts, &list_of<&read_insert>>},
    Key<Session>{"media", optional, into<&Session::media, &shared_list_of<&read_media_ref>>},
    Key<Session>{"markers", optional, into<&Session::markers, &shared_list_of<&read_marker>>},
    Key<Session>{"loop_span", optional, into<&Session::loop_span, &optional_of<&read_span>>},
    Key<Session>{"punch", optional, into<&Session::punch, &optional_of<&read_span>>},
    Key<Session>{"loudness_target", optional,
                 into<&Session::loudness_target, &optional_of<&read_loudness_target>>},
    Key<Session>{"next_id", optional, into<&Session::next_id, &json::read_u64>},
};
constexpr auto session_names = names_of(session_keys);
constexpr json::RecordForm session_form{
    .name = "Session", .keys = session_names, .array_form = std::nullopt};

Result<Clip> read_clip(const Value& value) {
    return read_record(value, clip_form, clip_keys, Clip{});
}

Result<Track> read_track(const Value& value) {
    return read_record(value, track_form, track_keys, Track{});
}

Result<Bus> read_bus(const Value& value) {
    return read_record(value, bus_form, bus_keys, Bus{});
}

// --- writing ---------------------------------------------------------------

template <class E, std::size_t N>
Value write_name(E variant, const std::array<std::string_view, N>& names) {
    return json::write_enum(variant, std::span<const std::string_view>(names));
}

// Kept members go after the record's own keys.
void append_extra(Value& object, const Value& extra) {
    for (const auto& [key, member] : extra.get_ref<const Value::object_t&>()) {
        object[key] = member;
    }
}

Value write_path(const std::filesystem::path& path) {
    // Paths are refused where they enter a session unless they are UTF-8;
    // one made otherwise is still written, never lost as a whole.
    return Value(base::utf8::replace_invalid(path.native()));
}

Value write_insert_lanes(const std::map<std::uint64_t, Automation>& lanes) {
    Value object = Value::object();
    for (const auto& [index, lane] : lanes) {
        object[std::to_string(index)] = write_automation(lane);
    }
    return object;
}

Value write_clip(const Clip& clip) {
    Value object = Value::object();
    object["id"] = clip.id;
    object["name"] = clip.name;
    object["media"] = clip.media;
    object["start"] = clip.start;
    object["offset"] = clip.offset;
    object["length"] = clip.length;
    object["gain_db"] = json::write_f32(clip.gain_db);
    object["fade_in"] = write_fade(clip.fade_in);
    object["fade_out"] = write_fade(clip.fade_out);
    object["stretch"] = json::write_f64(clip.stretch);
    object["pitch_semitones"] = json::write_f32(clip.pitch_semitones);
    object["muted"] = clip.muted;
    append_extra(object, clip.extra);
    return object;
}

template <class T>
Value write_shared_list(const SharedList<T>& list, Value (*write)(const T&)) {
    Value array = Value::array();
    for (const Shared<T>& item : *list) {
        array.push_back(write(*item));
    }
    return array;
}

Value write_track(const Track& track) {
    Value object = Value::object();
    object["id"] = track.id;
    object["name"] = track.name;
    object["kind"] = write_name(track.kind, track_kind_names);
    object["channels"] = track.channels;
    object["clips"] = write_shared_list(track.clips, &write_clip);
    object["strip"] = write_strip(track.strip);
    object["output"] = write_output(track.output);
    object["sends"] = json::write_list(track.sends, write_send);
    object["inserts"] = json::write_list(track.inserts, write_insert);
    object["ducking"] = json::write_optional(track.ducking, write_ducking);
    object["armed"] = track.armed;
    if (track.crossfade != FadeShape::EqualPower) {
        object["crossfade"] = write_name(track.crossfade, fade_shape_names);
    }
    append_extra(object, track.extra);
    return object;
}

Value write_bus(const Bus& bus) {
    Value object = Value::object();
    object["id"] = bus.id;
    object["name"] = bus.name;
    object["strip"] = write_strip(bus.strip);
    object["output"] = write_output(bus.output);
    object["sends"] = json::write_list(bus.sends, write_send);
    object["inserts"] = json::write_list(bus.inserts, write_insert);
    append_extra(object, bus.extra);
    return object;
}

}  // namespace

Result<Strip> read_strip(const Value& value) {
    return read_record(value, strip_form, strip_keys, Strip{});
}

Value write_strip(const Strip& strip) {
    Value object = Value::object();
    object["volume_db"] = json::write_f32(strip.volume_db);
    object["pan"] = json::write_f32(strip.pan);
    object["pan_law"] = write_name(strip.pan_law, pan_law_names);
    object["mute"] = strip.mute;
    object["solo"] = strip.solo;
    object["volume_automation"] = write_automation(strip.volume_automation);
    object["pan_automation"] = write_automation(strip.pan_automation);
    return object;
}

Result<Output> read_output(const Value& value) {
    const json::Variant variant = VANTRO_TRY(json::read_variant(value));
    if (VANTRO_TRY(json::find_name(variant.name, output_names)) == 0) {
        if (!variant.payload->is_null()) {
            return std::unexpected(json::wrong_type(*variant.payload, "unit variant"));
        }
        return Output::master();
    }
    if (variant.payload->is_null()) {
        return std::unexpected(json::wrong_type(*variant.payload, "a bus id"));
    }
    return Output::to_bus(VANTRO_TRY(json::read_u64(*variant.payload)));
}

Value write_output(const Output& output) {
    if (output.is_master()) {
        return Value(output_names[0]);
    }
    Value object = Value::object();
    object[std::string(output_names[1])] = *output.bus;
    return object;
}

Result<Send> read_send(const Value& value) {
    return read_record(value, send_form, send_keys, Send{});
}

Value write_send(const Send& send) {
    Value object = Value::object();
    object["bus"] = send.bus;
    object["level_db"] = json::write_f32(send.level_db);
    object["pre_fader"] = send.pre_fader;
    object["automation"] = write_automation(send.automation);
    return object;
}

Result<Insert> read_insert(const Value& value) {
    return read_record(value, insert_form, insert_keys, Insert{});
}

Value write_insert(const Insert& insert) {
    Value object = Value::object();
    object["effect"] = insert.effect.to_json();
    object["enabled"] = insert.enabled;
    object["automation"] = write_insert_lanes(insert.automation);
    return object;
}

Result<Automation> read_automation(const Value& value) {
    return read_record(value, automation_form, automation_keys, Automation{});
}

Value write_automation(const Automation& lane) {
    Value object = Value::object();
    object["points"] = json::write_list(lane.points, write_auto_point);
    return object;
}

Result<AutoPoint> read_auto_point(const Value& value) {
    return read_record(value, auto_point_form, auto_point_keys, AutoPoint{});
}

Value write_auto_point(const AutoPoint& point) {
    Value object = Value::object();
    object["at"] = point.at;
    object["value"] = json::write_f32(point.value);
    object["curve"] = write_name(point.curve, curve_names);
    return object;
}

Result<Fade> read_fade(const Value& value) {
    return read_record(value, fade_form, fade_keys, Fade{});
}

Value write_fade(const Fade& fade) {
    Value object = Value::object();
    object["length"] = fade.length;
    object["shape"] = write_name(fade.shape, fade_shape_names);
    return object;
}

Result<Span> read_span(const Value& value) {
    return read_record(value, span_form, span_keys, Span{});
}

Value write_span(const Span& span) {
    Value object = Value::object();
    object["start"] = span.start;
    object["end"] = span.end;
    return object;
}

Result<Marker> read_marker(const Value& value) {
    return read_record(value, marker_form, marker_keys, Marker{});
}

Value write_marker(const Marker& marker) {
    Value object = Value::object();
    object["name"] = marker.name;
    object["start"] = marker.start;
    object["length"] = marker.length;
    object["note"] = marker.note;
    return object;
}

Result<MediaRef> read_media_ref(const Value& value) {
    return read_record(value, media_ref_form, media_ref_keys, MediaRef{});
}

Value write_media_ref(const MediaRef& media) {
    Value object = Value::object();
    object["id"] = media.id;
    object["path"] = write_path(media.path);
    object["relative"] = json::write_optional(media.relative, write_path);
    object["fingerprint"] = base::write_fingerprint(media.fingerprint);
    object["sample_rate"] = media.sample_rate;
    object["channels"] = media.channels;
    object["frames"] = media.frames;
    return object;
}

Result<LoudnessTarget> read_loudness_target(const Value& value) {
    return read_record(value, loudness_target_form, loudness_target_keys, LoudnessTarget{});
}

Value write_loudness_target(const LoudnessTarget& target) {
    Value object = Value::object();
    object["lufs"] = json::write_f64(target.lufs);
    object["true_peak_db"] = json::write_f64(target.true_peak_db);
    return object;
}

Result<Ducking> read_ducking(const Value& value) {
    return read_record(value, ducking_form, ducking_keys, Ducking{});
}

Value write_ducking(const Ducking& ducking) {
    Value object = Value::object();
    object["amount_db"] = json::write_f32(ducking.amount_db);
    return object;
}

Result<Session> Session::from_json(const Value& value) {
    Session start(0);
    start.next_id = 0;
    return read_record(value, session_form, session_keys, std::move(start));
}

Value Session::to_json() const {
    Value object = Value::object();
    object["sample_rate"] = sample_rate;
    object["tracks"] = write_shared_list(tracks, &write_track);
    object["buses"] = write_shared_list(buses, &write_bus);
    object["master"] = write_strip(master);
    object["master_inserts"] = json::write_list(master_inserts, write_insert);
    object["media"] = write_shared_list(media, &write_media_ref);
    object["markers"] = write_shared_list(markers, &write_marker);
    object["loop_span"] = json::write_optional(loop_span, write_span);
    object["punch"] = json::write_optional(punch, write_span);
    object["loudness_target"] = json::write_optional(loudness_target, write_loudness_target);
    object["next_id"] = next_id;
    append_extra(object, extra);
    return object;
}

}  // namespace session
