/*
 * Checks the JSON form of sessions and their records by sending text through a reader and the
 * matching writer and comparing the result. Tables of cases share one function type: parsed()
 * turns the input into a Value, the round trip gives compact text or the reader's error, and a
 * loop compares it. Accepted input is held to the exact text written, refused input to both the
 * error kind and the message. Tracks, clips and buses are tested inside a whole session, other
 * records mostly through their own reader and writer.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "sound/document/session_json.hpp"

namespace {

using namespace session;
using base::json::ErrorKind;
using base::json::Value;

// Input that is not JSON at all is reported here, apart from what the record readers refuse. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value; a null
// Value lets the caller carry on.
Value parsed(std::string_view text) {
    auto value = base::json::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Value());
}

// Reads a record and writes it back as compact text, or gives the error.
using RoundTrip = std::function<base::json::Result<std::string>(const Value&)>;

// Taking reader and writer as template arguments makes every pair a plain function of the same
// signature, which fits in RoundTrip whatever the type of the record between them.
template <auto read, auto write>
base::json::Result<std::string> round_trip(const Value& value) {
    auto record = read(value);
    if (!record) {
        // The reader's error is passed on untouched, so the tables can compare its kind and
        // message.
        return std::unexpected(record.error());
    }
    return base::json::to_text(write(*record));
}

// The same trip for a whole session, whose reader and writer are members of Session and so do not
// fit the template above.
base::json::Result<std::string> session_round_trip(const Value& value) {
    auto session = Session::from_json(value);
    if (!session) {
        return std::unexpected(session.error());
    }
    return base::json::to_text(session->to_json());
}

// A session around one track object, and around one clip object.
std::string with_track(std::string_view track) {
    // The track is pasted in as text, so its key order, unknown keys and wrong types reach the
    // reader just as the test spells them.
    return R"({"sample_rate":48000,"tracks":[)" + std::string(track) + "]}";
}
std::string with_clip(std::string_view clip) {
    // The surrounding track carries just the members it cannot do without, so an error points to
    // the clip.
    return with_track(R"({"id":1,"name":"T","channels":1,"clips":[)" + std::string(clip) + "]}");
}

// What an empty strip is written as. Floats appear with a fraction even when whole, so 0 becomes
// 0.0, and the comparison is made on the text.
constexpr std::string_view DEFAULT_STRIP =
    R"({"volume_db":0.0,"pan":0.0,"pan_law":"ConstantPower","mute":false,"solo":false,)"
    R"("volume_automation":{"points":[]},"pan_automation":{"points":[]}})";

// One accepted input with the exact text expected back. The two differ wherever the reader fills
// in a default or the writer has a fixed form.
struct Written {
    std::string_view what;
    RoundTrip trip;
    std::string input;
    std::string output;
};

TEST(SessionJson, WritesEveryKeyInItsOrder) {
    // Copied into a std::string because the expected texts are joined with +, which a string_view
    // does not offer here.
    const std::string strip(DEFAULT_STRIP);
    const std::string fingerprint =
        R"({"size":5,"modified_ns":-1,"hash":")" + std::string(64, 'a') + R"("})";
    // The same hash in capitals: the reader takes either case, and the expected output uses the
    // lower-case text above.
    const std::string upper_fingerprint =
        R"({"size":5,"modified_ns":-1,"hash":")" + std::string(64, 'A') + R"("})";
    // Arrays are read by position, so [-6, 0.5, "Balance"] fills the first three strip members and
    // leaves defaults for the rest. In the lane {"2":[[[5,1]]]} the brackets stand for an
    // automation, its points and one point at 5 with value 1. Lanes are written in numeric order,
    // 2 before 10, where text order would reverse them. A value of 0.1 comes back as
    // 0.10000000149011612 because it is held as a float and written with the digits of a double. A
    // span with its end before its start is kept as it is.
    const std::vector<Written> cases = {
        {"empty strip", round_trip<read_strip, write_strip>, "{}", strip},
        {"strip from an empty array", round_trip<read_strip, write_strip>, "[]", strip},
        {"strip from three values", round_trip<read_strip, write_strip>, R"([-6, 0.5, "Balance"])",
         R"({"volume_db":-6.0,"pan":0.5,"pan_law":"Balance","mute":false,"solo":false,)"
         R"("volume_automation":{"points":[]},"pan_automation":{"points":[]}})"},
        {"unknown strip key", round_trip<read_strip, write_strip>, R"({"gain":3,"mute":true})",
         R"({"volume_db":0.0,"pan":0.0,"pan_law":"ConstantPower","mute":true,"solo":false,)"
         R"("volume_automation":{"points":[]},"pan_automation":{"points":[]}})"},
        {"master", round_trip<read_output, write_output>, R"("Master")", R"("Master")"},
        {"master object", round_trip<read_output, write_output>, R"({"Master":null})",
         R"("Master")"},
        {"bus", round_trip<read_output, write_output>, R"({"Bus":2})", R"({"Bus":2})"},
        {"post-fader send", round_trip<read_send, write_send>, R"({"bus":3,"level_db":-6,"x":1})",
         R"({"bus":3,"level_db":-6.0,"pre_fader":false,"automation":{"points":[]}})"},
        {"insert of only an effect", round_trip<read_insert, write_insert>,
         R"([{"effect":"gain","db":2}])",
         R"({"effect":{"effect":"gain","db":2.0},"enabled":true,"automation":{}})"},
        {"insert lanes in numeric order", round_trip<read_insert, write_insert>,
         R"({"effect":["gain"],"automation":{"10":{"points":[]},"2":[[[5,1]]]}})",
         R"({"effect":{"effect":"gain","db":0.0},"enabled":true,"automation":{"2":{"points":)"
         R"([{"at":5,"value":1.0,"curve":"Linear"}]},"10":{"points":[]}}})"},
        {"point without curve", round_trip<read_auto_point, write_auto_point>,
         R"({"value":0.1,"at":7,"y":0})",
         R"({"at":7,"value":0.10000000149011612,"curve":"Linear"})"},
        {"fade of only a length", round_trip<read_fade, write_fade>, R"({"length":9})",
         R"({"length":9,"shape":"EqualPower"})"},
        {"fade array", round_trip<read_fade, write_fade>, "[9]",
         R"({"length":9,"shape":"EqualPower"})"},
        {"shape object", round_trip<read_fade, write_fade>,
         R"({"length":0,"shape":{"SCurve":null}})", R"({"length":0,"shape":"SCurve"})"},
        {"backward span", round_trip<read_span, write_span>, R"({"start":10,"end":5})",
         R"({"start":10,"end":5})"},
        {"short marker", round_trip<read_marker, write_marker>,
         R"({"name":"A","start":4,"color":"red"})",
         R"({"name":"A","start":4,"length":0,"note":""})"},
        {"media without facts", round_trip<read_media_ref, write_media_ref>,
         R"({"id":1,"path":"/a.wav","fingerprint":)" + fingerprint + "}",
         R"({"id":1,"path":"/a.wav","relative":null,"fingerprint":)" + fingerprint +
             R"(,"sample_rate":0,"channels":0,"frames":0})"},
        {"upper-case hash", round_trip<read_media_ref, write_media_ref>,
         R"([1,"/a.wav",null,)" + upper_fingerprint + ",44100,2,10]",
         R"({"id":1,"path":"/a.wav","relative":null,"fingerprint":)" + fingerprint +
             R"(,"sample_rate":44100,"channels":2,"frames":10})"},
        {"Windows relative path", round_trip<read_media_ref, write_media_ref>,
         R"({"id":1,"path":"/p/a.wav","relative":"..\\audio\\a.wav","fingerprint":)" + fingerprint +
             "}",
         R"({"id":1,"path":"/p/a.wav","relative":"../audio/a.wav","fingerprint":)" + fingerprint +
             R"(,"sample_rate":0,"channels":0,"frames":0})"},
        {"loudness target", round_trip<read_loudness_target, write_loudness_target>, "[-16, -1]",
         R"({"lufs":-16.0,"true_peak_db":-1.0})"},
        {"integer ducking", round_trip<read_ducking, write_ducking>, R"({"amount_db":6})",
         R"({"amount_db":6.0})"},
        {"only a sample rate", session_round_trip, R"({"sample_rate":48000})",
         R"({"sample_rate":48000,"tracks":[],"buses":[],"master":)" + strip +
             R"(,"master_inserts":[],"media":[],"markers":[],"loop_span":null,"punch":null,)"
             R"("loudness_target":null,"next_id":0})"},
        {"kept session key", session_round_trip,
         R"({"next_id":4,"tracks":[],"zoom":[1,{"a":null}],"sample_rate":8000,"loop_span":null})",
         R"({"sample_rate":8000,"tracks":[],"buses":[],"master":)" + strip +
             R"(,"master_inserts":[],"media":[],"markers":[],"loop_span":null,"punch":null,)"
             R"("loudness_target":null,"next_id":4,"zoom":[1,{"a":null}]})"},
        {"track without crossfade", session_round_trip,
         with_track(R"({"id":1,"name":"V","channels":2,"ducking":null,"lane":3})"),
         R"({"sample_rate":48000,"tracks":[{"id":1,"name":"V","kind":"Other","channels":2,)"
         R"("clips":[],"strip":)" +
             strip +
             R"(,"output":"Master","sends":[],"inserts":[],"ducking":null,"armed":false,)"
             R"("lane":3}],"buses":[],"master":)" +
             strip +
             R"(,"master_inserts":[],"media":[],"markers":[],"loop_span":null,"punch":null,)"
             R"("loudness_target":null,"next_id":0})"},
    };
    for (const Written& each : cases) {
        auto text = each.trip(parsed(each.input));
        // On failure the error message takes the place of the text, so the report shows why
        // reading failed. The argument of value_or is evaluated in both cases, hence the inner
        // condition: error() must not be called on a result that holds a value.
        EXPECT_EQ(text.value_or(text ? "" : text.error().message), each.output) << each.what;
    }
}

// The written form of the first track (or its first clip) of a session.
std::string first_track(std::string_view session) {
    auto read = Session::from_json(parsed(session));
    // The streamed part is evaluated only when the check fails, so error() is not touched after a
    // successful read.
    EXPECT_TRUE(read) << session << ": " << read.error().message;
    // The session needs at least one track. A failed read gives an empty text, in which the
    // callers' searches find nothing.
    return read ? base::json::to_text(read->to_json()["tracks"][0]) : std::string();
}

TEST(SessionJson, WritesCrossfadeOnlyWhenItIsNotTheDefault) {
    const std::string track = first_track(with_track(R"({"id":1,"name":"V","channels":1})"));
    // A track left at the default shape has no crossfade key at all, and the closing brace in the
    // next check shows that armed is then the last one.
    EXPECT_EQ(track.find("crossfade"), std::string::npos);
    EXPECT_NE(track.find(R"("armed":false})"), std::string::npos);

    const std::string shaped = first_track(
        with_track(R"({"crossfade":"Linear","id":1,"name":"V","channels":1,"extra":true})"));
    // The input names crossfade first, yet it is written after armed: known keys have fixed
    // places, and unknown ones such as extra follow them.
    EXPECT_NE(shaped.find(R"("armed":false,"crossfade":"Linear","extra":true})"), std::string::npos)
        << shaped;
}

TEST(SessionJson, KeepsUnknownClipKeysInTheirOrderAndDropsThoseOfNestedRecords) {
    const std::string track = first_track(
        with_clip(R"({"colour":"red","id":2,"name":"c","media":1,"start":0,"offset":0,"length":4,)"
                  R"("fade_in":{"length":1,"tint":1},"z":[1]})"));
    // In the input, colour stands before id and z near the end. Both move behind the known keys
    // but keep their order among themselves.
    EXPECT_NE(track.find(R"("muted":false,"colour":"red","z":[1]})"), std::string::npos) << track;
    // A fade has nowhere to keep a key it does not know, so tint is lost when the clip is read.
    EXPECT_EQ(track.find("tint"), std::string::npos);
}

TEST(SessionJson, ReadsOmittedAndNullOptionalRecordsAsAbsent) {
    auto session = Session::from_json(parsed(with_track(R"({"id":1,"name":"V","channels":1})")));
    ASSERT_TRUE(session);
    // Two steps of indirection: tracks points to a shared list, and its elements are pointers to
    // tracks. The reference is good as long as session holds them.
    const Track& track = *(*session->tracks)[0];
    EXPECT_EQ(track.kind, TrackKind::Other);
    EXPECT_EQ(track.crossfade, FadeShape::EqualPower);
    EXPECT_FALSE(track.ducking);
    EXPECT_FALSE(session->loop_span || session->punch || session->loudness_target);
    EXPECT_EQ(session->next_id, 0u);
    EXPECT_EQ(session->master, Strip{});
    EXPECT_TRUE(session->extra.empty());

    // An explicit null counts as absent for these three members. That is not so for tracks or
    // master, whose null is refused in the table further down.
    auto nulls = Session::from_json(
        parsed(R"({"sample_rate":1,"loop_span":null,"punch":null,"loudness_target":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->loop_span || nulls->punch || nulls->loudness_target);
}

TEST(SessionJson, WritesANanGainAsNullWhichDoesNotReadBack) {
    Session session(48000);
    Track track;
    track.id = 1;
    Clip clip;
    // JSON has no way to write NaN. The gain becomes null, and since a gain must be a number when
    // it is present, the reader refuses the whole session.
    clip.gain_db = std::numeric_limits<float>::quiet_NaN();
    track.clips = clips::into_shared({clip});
    session.tracks = into_shared(std::vector<Track>{track});
    const Value written = session.to_json();
    EXPECT_TRUE(written["tracks"][0]["clips"][0]["gain_db"].is_null());
    // The text goes through the parser again, which shows that it is valid JSON and that the
    // refusal comes from the session reader.
    auto read = Session::from_json(parsed(base::json::to_text(written)));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ErrorKind::WrongType);
}

// Most members set here differ from their defaults, so one that the writer or the reader drops
// makes the final comparison fail. The fractions, such as -9.5, -3.25 and 1.25, are exact in
// binary, so rounding cannot blur the result.
TEST(SessionJson, ReadsTheValuesItWrote) {
    Session session(44100);
    session.next_id = 9;
    Track track;
    track.id = 3;
    track.name = "Voix";
    track.kind = TrackKind::Dialogue;
    track.channels = 2;
    track.ducking = Ducking{-9.5f};
    // Bus 4 is both the output and the target of the send, and it is added to the session below.
    track.output = Output::to_bus(4);
    track.sends = {Send{4, -3.25f, true, Automation{{{0, -3.0f, Curve::Hold}}}}};
    // A disabled insert with one lane, for parameter 0. Since inserts are enabled by default, a
    // lost flag would show.
    Insert insert{Effect{Gain{1.5f}}, false, {{0, Automation{{{10, 2.0f, Curve::Smooth}}}}}};
    track.inserts = {insert};
    Clip clip;
    clip.id = 5;
    // No medium with id 6 is in the session: reading keeps the ids it finds and does not look up
    // what they refer to.
    clip.media = 6;
    clip.length = 100;
    clip.fade_out = Fade{20, FadeShape::Logarithmic};
    clip.stretch = 1.25;
    clip.pitch_semitones = -2.5f;
    track.clips = clips::into_shared({clip});
    session.tracks = into_shared(std::vector<Track>{track});
    Bus bus;
    bus.id = 4;
    bus.name = "Reverb";
    bus.strip.pan_law = PanLaw::Compromise;
    session.buses = into_shared(std::vector<Bus>{bus});
    session.loop_span = Span{1, 2};
    session.loudness_target = LoudnessTarget{-16.0, -1.0};
    session.markers = markers::into_shared({Marker{"M", 3, 4, "n"}});

    // The pretty form is used here, while the tables go through the compact one, so both ways of
    // writing are read back.
    auto read = Session::from_json(parsed(base::json::to_pretty_text(session.to_json())));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, session);
}

// One input that has to be refused. The message is a std::string and not a view because some are
// put together at run time, such as those that quote a shortened value.
struct Refused {
    std::string_view what;
    RoundTrip trip;
    std::string input;
    ErrorKind kind;
    std::string message;
};

TEST(SessionJson, RefusesWhatItCannotHold) {
    const auto strip = round_trip<read_strip, write_strip>;
    // An output is either the bare name "Master" or an object with one key. "Bus" alone fails
    // because the id is missing, and an object with both keys fails because it does not say which
    // one counts.
    const auto output = round_trip<read_output, write_output>;
    // When several required members are missing, the first in the record's order is named: bus
    // before level_db, as at comes before value in a point.
    const auto send = round_trip<read_send, write_send>;
    // Lane keys are texts that must be the plain decimal form of a parameter number. Signs,
    // spaces, fractions, exponents and leading zeros are refused, so no two keys of an object can
    // mean the same lane, as "1" and "01" would. 18446744073709551616 is 2 to the power of 64, one
    // more than 64 bits can hold.
    const auto insert = round_trip<read_insert, write_insert>;
    const auto point = round_trip<read_auto_point, write_auto_point>;
    const auto fade = round_trip<read_fade, write_fade>;
    // Positions are whole numbers by type and not just by value: 6.0 is refused although it has no
    // fraction.
    const auto span = round_trip<read_span, write_span>;
    // The cases with a NUL or a number as path leave out the fingerprint too, yet the error is
    // about the path: a bad value is reported before a missing member.
    const auto media = round_trip<read_media_ref, write_media_ref>;
    // Varies nothing but the hash. Length is checked in bytes before the digits are: 63 and 65
    // letters fail on length, while 63 letters and a g make 64 and fail on the digit. The case
    // with é also has 64 bytes, as é takes two, but gets the length message.
    const auto fingerprint = [](std::string_view hash) {
        return R"({"id":1,"path":"/a","fingerprint":{"size":1,"modified_ns":0,"hash":")" +
               std::string(hash) + R"("}})";
    };
    // Left open after a comma on purpose: a case appends the member under test and the closing
    // brace.
    const std::string track = R"({"id":1,"name":"V","channels":1,)";
    // Errors follow the order of the text: with "muted":1 ahead of "id":"x" the boolean is
    // reported, and a wrong name is reported even though the id is missing. 4294967296 is 2 to the
    // power of 32, just past the largest rate that fits. The two huge inputs are quoted with their
    // first 100 characters and an ellipsis, so an error message stays short however long the value
    // is.
    const std::vector<Refused> cases = {
        {"no sample rate", session_round_trip, "{}", ErrorKind::MissingKey,
         "missing field `sample_rate`"},
        {"session array", session_round_trip, "[48000]", ErrorKind::WrongType,
         "invalid type: array, expected a Session object"},
        {"null tracks", session_round_trip, R"({"sample_rate":1,"tracks":null})",
         ErrorKind::WrongType, "invalid type: null, expected an array"},
        {"null master", session_round_trip, R"({"sample_rate":1,"master":null})",
         ErrorKind::WrongType, "invalid type: null, expected a Strip object or array"},
        {"rate beyond 32 bits", session_round_trip, R"({"sample_rate":4294967296})",
         ErrorKind::BadValue,
         "invalid value: integer `4294967296`, expected an unsigned 32-bit integer"},
        {"negative channels", session_round_trip,
         with_track(R"({"id":1,"name":"V","channels":-1})"), ErrorKind::BadValue,
         "invalid value: integer `-1`, expected a count"},
        {"kind in lower case", session_round_trip, with_track(track + R"("kind":"music"})"),
         ErrorKind::UnknownName,
         "unknown variant `music`, expected one of `Dialogue`, `Music`, `Effects`, `Ambience`, "
         "`Other`"},
        {"kind object with a value", session_round_trip,
         with_track(track + R"("kind":{"Music":1}})"), ErrorKind::WrongType,
         "invalid type: integer `1`, expected unit variant"},
        {"empty kind object", session_round_trip, with_track(track + R"("kind":{}})"),
         ErrorKind::BadValue, "invalid value: object, expected an object with a single key"},
        {"kind number", session_round_trip, with_track(track + R"("kind":3})"),
         ErrorKind::WrongType,
         "invalid type: integer `3`, expected a name or an object with a single key"},
        {"track array", session_round_trip, with_track(R"([1,"V",1])"), ErrorKind::WrongType,
         "invalid type: array, expected a Track object"},
        {"clip without id and media", session_round_trip,
         with_clip(R"({"name":"c","start":0,"offset":0,"length":1})"), ErrorKind::MissingKey,
         "missing field `id`"},
        {"bad value before a missing key", session_round_trip,
         with_clip(R"({"media":1,"start":0,"name":5,"offset":0,"length":1})"), ErrorKind::WrongType,
         "invalid type: integer `5`, expected a string"},
        {"first bad value in text order", session_round_trip,
         with_clip(R"({"muted":1,"id":"x","name":"c","media":1,"start":0,"offset":0,"length":1})"),
         ErrorKind::WrongType, "invalid type: integer `1`, expected a boolean"},
        {"null fade", session_round_trip,
         with_clip(
             R"({"id":1,"name":"c","media":1,"start":0,"offset":0,"length":1,"fade_in":null})"),
         ErrorKind::WrongType, "invalid type: null, expected a Fade object or array"},
        {"eight strip values", strip, "[0,0,\"Linear\",false,false,[[]],[[]],1]",
         ErrorKind::WrongLength, "invalid length 8, expected 0 to 7 values"},
        {"null lane", strip, R"({"volume_automation":null})", ErrorKind::WrongType,
         "invalid type: null, expected a Automation object or array"},
        {"bare bus", output, R"("Bus")", ErrorKind::WrongType,
         "invalid type: null, expected a bus id"},
        {"both outputs", output, R"({"Master":null,"Bus":1})", ErrorKind::BadValue,
         "invalid value: object, expected an object with a single key"},
        {"negative bus", output, R"({"Bus":-1})", ErrorKind::BadValue,
         "invalid value: integer `-1`, expected an unsigned 64-bit integer"},
        {"master with a value", output, R"({"Master":2})", ErrorKind::WrongType,
         "invalid type: integer `2`, expected unit variant"},
        {"other output", output, R"("Aux")", ErrorKind::UnknownName,
         "unknown variant `Aux`, expected one of `Master`, `Bus`"},
        {"output number", output, "1", ErrorKind::WrongType,
         "invalid type: integer `1`, expected a name or an object with a single key"},
        {"send without bus and level", send, R"({"pre_fader":true})", ErrorKind::MissingKey,
         "missing field `bus`"},
        {"send of one value", send, "[1]", ErrorKind::WrongLength,
         "invalid length 1, expected 2 to 4 values"},
        {"insert without effect", insert, R"({"enabled":true})", ErrorKind::MissingKey,
         "missing field `effect`"},
        {"lanes not an object", insert, R"({"effect":["gain"],"automation":[]})",
         ErrorKind::WrongType, "invalid type: array, expected an object"},
        {"negative lane key", insert, R"({"effect":["gain"],"automation":{"-1":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "-1", expected a parameter number in decimal, as in "3")"},
        {"minus zero lane key", insert, R"({"effect":["gain"],"automation":{"-0":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "-0", expected a parameter number in decimal, as in "3")"},
        {"plus sign lane key", insert, R"({"effect":["gain"],"automation":{"+1":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "+1", expected a parameter number in decimal, as in "3")"},
        {"leading zero lane key", insert, R"({"effect":["gain"],"automation":{"01":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "01", expected a parameter number in decimal, as in "3")"},
        {"fractional lane key", insert, R"({"effect":["gain"],"automation":{"1.5":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "1.5", expected a parameter number in decimal, as in "3")"},
        {"exponent lane key", insert, R"({"effect":["gain"],"automation":{"1e1":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "1e1", expected a parameter number in decimal, as in "3")"},
        {"padded lane key", insert, R"({"effect":["gain"],"automation":{" 1":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string " 1", expected a parameter number in decimal, as in "3")"},
        {"lane key with a trailing space", insert,
         R"({"effect":["gain"],"automation":{"1 ":[[]]}})", ErrorKind::BadValue,
         R"(invalid value: string "1 ", expected a parameter number in decimal, as in "3")"},
        {"lane key not a number", insert, R"({"effect":["gain"],"automation":{"db":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "db", expected a parameter number in decimal, as in "3")"},
        {"empty lane key", insert, R"({"effect":["gain"],"automation":{"":[[]]}})",
         ErrorKind::BadValue,
         R"(invalid value: string "", expected a parameter number in decimal, as in "3")"},
        {"lane key past 64 bits", insert,
         R"({"effect":["gain"],"automation":{"18446744073709551616":[[]]}})", ErrorKind::BadValue,
         R"(invalid value: string "18446744073709551616", expected a parameter number in decimal, as in "3")"},
        {"point without at and value", point, R"({"curve":"Hold"})", ErrorKind::MissingKey,
         "missing field `at`"},
        {"curve in lower case", point, R"({"at":1,"value":1,"curve":"linear"})",
         ErrorKind::UnknownName,
         "unknown variant `linear`, expected one of `Linear`, `Hold`, `Smooth`"},
        {"fade without length", fade, R"({"shape":"Linear"})", ErrorKind::MissingKey,
         "missing field `length`"},
        {"shape in lower case", fade, R"({"length":1,"shape":"scurve"})", ErrorKind::UnknownName,
         "unknown variant `scurve`, expected one of `Linear`, `EqualPower`, `Logarithmic`, "
         "`Exponential`, `SCurve`"},
        {"shape number", fade, R"({"length":1,"shape":4})", ErrorKind::WrongType,
         "invalid type: integer `4`, expected a name or an object with a single key"},
        {"span of a float", span, R"({"start":6.0,"end":7})", ErrorKind::WrongType,
         "invalid type: floating point `6.0`, expected an unsigned 64-bit integer"},
        {"span without end", span, R"({"start":6})", ErrorKind::MissingKey, "missing field `end`"},
        {"three span values", span, "[1,2,3]", ErrorKind::WrongLength,
         "invalid length 3, expected 2 values"},
        {"short hash", media, fingerprint(std::string(63, 'a')), ErrorKind::BadValue,
         "hash must be 64 hex digits"},
        {"long hash", media, fingerprint(std::string(65, 'a')), ErrorKind::BadValue,
         "hash must be 64 hex digits"},
        {"non-ASCII hash", media, fingerprint(std::string(62, 'a') + "é"), ErrorKind::BadValue,
         "hash must be 64 hex digits"},
        {"hash with g", media, fingerprint(std::string(63, 'a') + "g"), ErrorKind::BadValue,
         "invalid digit found in string"},
        {"hash with +", media, fingerprint("+" + std::string(63, 'a')), ErrorKind::BadValue,
         "invalid digit found in string"},
        {"negative size", media,
         R"({"id":1,"path":"/a","fingerprint":{"size":-1,"modified_ns":0,"hash":"x"}})",
         ErrorKind::BadValue, "invalid value: integer `-1`, expected an unsigned 64-bit integer"},
        {"path number", media, R"({"id":1,"path":7})", ErrorKind::WrongType,
         "invalid type: integer `7`, expected a string"},
        {"media of three values", media, R"([1,"/a",null])", ErrorKind::WrongLength,
         "invalid length 3, expected 4 to 7 values"},
        {"NUL in a media path", media, R"({"id":1,"path":"/etc/passwd\u0000.wav"})",
         ErrorKind::BadValue,
         R"(invalid value: string "/etc/passwd\u0000.wav", expected a path without NUL characters)"},
        {"NUL in a relative path", media, R"({"id":1,"path":"/a","relative":"a\u0000"})",
         ErrorKind::BadValue,
         R"(invalid value: string "a\u0000", expected a path without NUL characters)"},
        {"a huge name quoted in part", session_round_trip,
         with_track(track + R"("kind":")" + std::string(100'000, 'x') + R"("})"),
         ErrorKind::UnknownName,
         "unknown variant `" + std::string(100, 'x') +
             "…`, expected one of `Dialogue`, `Music`, `Effects`, `Ambience`, `Other`"},
        {"a huge value quoted in part", session_round_trip,
         R"({"sample_rate":")" + std::string(1'000'000, 'y') + R"("})", ErrorKind::WrongType,
         R"(invalid type: string ")" + std::string(100, 'y') +
             R"(…", expected an unsigned 32-bit integer)"},
    };
    for (const Refused& each : cases) {
        auto text = each.trip(parsed(each.input));
        if (text) {
            ADD_FAILURE() << each.what << " gave " << *text;
            // A result that holds a text has no error to look at, so the case ends here and the
            // others still run.
            continue;
        }
        EXPECT_EQ(text.error().kind, each.kind) << each.what;
        EXPECT_EQ(text.error().message, each.message) << each.what;
    }
}

TEST(SessionJson, WritesAPathThatIsNotUtf8WithReplacementCharacters) {
    // Such paths are refused where they enter a session; one made in memory
    // anyway must not stop the document from being written.
    MediaRef media;
    // Neither 0xFF nor 0xFE can occur in UTF-8, so each becomes its own replacement character,
    // written as the bytes EF BF BD. The letter after the escape must not be a hex digit, or it
    // would become part of the escape.
    media.path = "/music/\xff\xfeold.wav";
    // 0xC3 opens a sequence of two bytes, but the parenthesis cannot continue it. Only the first
    // byte is replaced and the parenthesis stays.
    media.relative = std::filesystem::path("\xc3(.wav");
    const Value written = write_media_ref(media);
    EXPECT_EQ(written["path"], "/music/\xef\xbf\xbd\xef\xbf\xbdold.wav");
    EXPECT_EQ(written["relative"], "\xef\xbf\xbd(.wav");
    EXPECT_NO_THROW(base::json::to_pretty_text(written));
}

TEST(SessionJson, KeepsNegativeWriteTimes) {
    // The fingerprint is given as an array here: size, write time, hash.
    const std::string text =
        R"({"id":1,"path":"/a","fingerprint":[7,-1,")" + std::string(64, '0') + R"("]})";
    auto media = read_media_ref(parsed(text));
    ASSERT_TRUE(media) << media.error().message;
    EXPECT_EQ(media->fingerprint.modified_ns, -1);
    // Checked as text, since a time that passed through an unsigned type would appear as a huge
    // positive number.
    EXPECT_EQ(write_media_ref(*media)["fingerprint"]["modified_ns"].dump(), "-1");
}

// Every member a record cannot do without, left out of a record that has
// all its members: the reading fails and names it. A member made optional
// by mistake (a missing clip length read as 0) fails here.
TEST(SessionJson, EveryRequiredMemberLeftOutIsNamed) {
    // A record that reads without error, and the keys that must not be left out of it. Strip has
    // an empty list: all its members are optional, so just the reading of the full text is
    // checked.
    struct Record {
        std::string_view name;
        std::function<base::json::Result<std::string>(const Value&)> read;
        std::string full;
        std::vector<std::string_view> required;
    };
    const std::string fingerprint =
        R"({"size":1,"modified_ns":2,"hash":")" + std::string(64, 'a') + R"("})";
    // Fingerprint has no round trip of its own here and is read inside a media reference; tracks,
    // clips and buses are read inside a session. A key in a required list has to occur in the full
    // text, or the search below stops the test.
    const std::vector<Record> records = {
        {"AutoPoint",
         round_trip<read_auto_point, write_auto_point>,
         R"({"at":1,"value":0.5,"curve":"Hold"})",
         {"at", "value"}},
        {"Automation",
         round_trip<read_automation, write_automation>,
         R"({"points":[]})",
         {"points"}},
        {"Strip", round_trip<read_strip, write_strip>, std::string(DEFAULT_STRIP), {}},
        {"Send",
         round_trip<read_send, write_send>,
         R"({"bus":1,"level_db":0,"pre_fader":true,"automation":{"points":[]}})",
         {"bus", "level_db"}},
        {"Insert",
         round_trip<read_insert, write_insert>,
         R"({"effect":{"effect":"gain","db":1},"enabled":true,"automation":{}})",
         {"effect"}},
        {"Fade", round_trip<read_fade, write_fade>, R"({"length":5,"shape":"Linear"})", {"length"}},
        {"Span", round_trip<read_span, write_span>, R"({"start":1,"end":2})", {"start", "end"}},
        {"Marker",
         round_trip<read_marker, write_marker>,
         R"({"name":"m","start":1,"length":2,"note":"n"})",
         {"name", "start"}},
        {"MediaRef",
         round_trip<read_media_ref, write_media_ref>,
         R"({"id":1,"path":"/a.wav","relative":null,"fingerprint":)" + fingerprint +
             R"(,"sample_rate":48000,"channels":2,"frames":10})",
         {"id", "path", "fingerprint"}},
        {"Fingerprint",
         round_trip<read_media_ref, write_media_ref>,
         R"({"id":1,"path":"/a.wav","fingerprint":{"size":1,"modified_ns":2,"hash":")" +
             std::string(64, 'a') + R"("}})",
         {"size", "modified_ns", "hash"}},
        {"LoudnessTarget",
         round_trip<read_loudness_target, write_loudness_target>,
         R"({"lufs":-16,"true_peak_db":-1})",
         {"lufs", "true_peak_db"}},
        {"Ducking", round_trip<read_ducking, write_ducking>, R"({"amount_db":10})", {"amount_db"}},
        {"Clip",
         session_round_trip,
         with_clip(R"({"id":2,"name":"c","media":1,"start":0,"offset":0,"length":1,)"
                   R"("gain_db":0,"muted":false})"),
         {"id", "name", "media", "start", "offset", "length"}},
        {"Track",
         session_round_trip,
         with_track(R"({"id":1,"name":"V","kind":"Music","channels":2,"clips":[],"armed":false})"),
         {"id", "name", "channels"}},
        {"Bus",
         session_round_trip,
         R"({"sample_rate":48000,"buses":[{"id":1,"name":"B","sends":[],"inserts":[]}]})",
         {"id", "name"}},
        {"Session",
         session_round_trip,
         R"({"sample_rate":48000,"tracks":[],"next_id":1})",
         {"sample_rate"}},
    };
    for (const Record& record : records) {
        // The full text has to read first. Otherwise a failure further down could come from
        // something other than the member taken out.
        ASSERT_TRUE(record.read(parsed(record.full))) << record.name;
        for (std::string_view key : record.required) {
            // The member as the full text spells it, removed with its comma.
            std::string text = record.full;
            // The quotes and the colon belong to the search, so a value spelled like the key is
            // not taken for it.
            const std::string quoted = fmt::format("\"{}\":", key);
            const auto at = record.name == "Fingerprint" ? text.rfind(quoted) : text.find(quoted);
            ASSERT_NE(at, std::string::npos) << record.name << " " << key;
            std::size_t end = at + quoted.size();
            // Looks for the end of the member's value. Commas inside a nested object or array are
            // passed over because depth is above 0 there; a comma at depth 0 ends the member, and
            // so does the bracket that closes the record around it, which brings depth to -1.
            // Brackets and commas inside strings are not told apart, so the values in the table
            // must not contain them in strings.
            for (int depth = 0; end < text.size(); ++end) {
                const char c = text[end];
                depth += (c == '{' || c == '[') - (c == '}' || c == ']');
                if (depth < 0 || (depth == 0 && c == ',')) {
                    break;
                }
            }
            if (text[end] == ',') {
                // With a member after it, the comma behind goes too: {"length":5,"shape":"Linear"}
                // becomes {"shape":"Linear"}.
                text.erase(at, end - at + 1);
            } else if (text[at - 1] == ',') {
                // The last member takes the comma before it instead, and the closing brace at end
                // stays: {"start":1,"end":2} becomes {"start":1}. The count is the same as above,
                // since both start and end move back by one.
                text.erase(at - 1, end - at + 1);
            } else {
                // A member that stands alone has no comma to remove: {"amount_db":10} becomes {}.
                text.erase(at, end - at);
            }
            auto read = record.read(parsed(text));
            // An ASSERT, because the lines after it call error(), which needs a failed read.
            ASSERT_FALSE(read) << record.name << " without " << key << ": " << text;
            EXPECT_EQ(read.error().kind, ErrorKind::MissingKey) << record.name << " " << key;
            // Kind and name are both compared, so an error about a different member, or about text
            // damaged by the removal, does not pass for the expected one.
            EXPECT_EQ(read.error().message, fmt::format("missing field `{}`", key))
                << record.name << " without " << key << ": " << text;
        }
    }
}

}  // namespace
