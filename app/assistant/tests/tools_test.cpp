/*
 * Pins what assistants see of the tool table: the number and kinds of tools, the JSON schema built
 * from a record, and the reading of arguments against that same record. The expected texts are
 * compared whole, so a change of wording, key order or error code shows up here. Arguments are
 * parsed as JSON first and then go through read_args, which returns either typed fields or a
 * ToolError.
 */
#include "app/assistant/tools.hpp"

#include <gtest/gtest.h>

namespace {

using base::json::Value;

// On text that does not parse this records a failure and returns a null value, so the calling test
// runs on.
Value parsed(std::string_view text) {
    auto value = base::json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Value{});
}

TEST(ToolTable, ThirteenToolsSevenOfThemReadOnly) {
    // The count is asserted first because front and back need a table that is not empty.
    ASSERT_EQ(assistant::TOOLS.size(), 13U);
    EXPECT_EQ(assistant::TOOLS.front().name, "app_status");
    EXPECT_EQ(assistant::TOOLS.back().name, "export_audio");
    // Seven Read and one Export leave five tools of other kinds. A new tool changes the total and
    // possibly one of these counts.
    EXPECT_EQ(
        std::ranges::count(assistant::TOOLS, assistant::ToolKind::Read, &assistant::Tool::kind), 7);
    EXPECT_EQ(
        std::ranges::count(assistant::TOOLS, assistant::ToolKind::Export, &assistant::Tool::kind),
        1);
    EXPECT_NE(assistant::find_tool("cut_range"), nullptr);
    // Names match exactly: another case or a trailing space finds nothing.
    EXPECT_EQ(assistant::find_tool("Cut_range"), nullptr);
    EXPECT_EQ(assistant::find_tool("cut_range "), nullptr);
}

TEST(ToolTable, SchemasKeepTheirKeyOrderOnTheWire) {
    // Comparing text rather than values makes key order count: "type" stands before
    // "additionalProperties", which sorted keys would reverse.
    EXPECT_EQ(base::json::to_text(assistant::input_schema(assistant::records::NO_ARGS)),
              R"({"type":"object","additionalProperties":false})");
    EXPECT_EQ(
        base::json::to_text(assistant::input_schema(assistant::records::SELECT_ARGS)),
        R"({"type":"object","additionalProperties":false,"properties":{)"
        R"("start":{"type":"number","format":"double","description":"Start in seconds."},)"
        R"("end":{"type":"number","format":"double","description":"End in seconds; equal to start places the cursor."}},)"
        R"("required":["start","end"]})");
    // An optional field allows null beside its own type and has null as its default.
    const Value effect = assistant::input_schema(assistant::records::EFFECT_ARGS);
    EXPECT_EQ(
        base::json::to_text(effect["properties"]["track"]),
        R"({"type":["integer","null"],"format":"uint64","minimum":0,)"
        R"("description":"Session: the track id from list_tracks the effect goes on (live, the files stay unchanged).","default":null})");
    // Keys with nothing to say are left out rather than written empty: a missing description here,
    // and below a record with no required field.
    EXPECT_FALSE(effect["properties"]["end"].contains("description"));
    EXPECT_FALSE(assistant::input_schema(assistant::records::PEAKS_ARGS).contains("required"));
    EXPECT_FALSE(
        assistant::input_schema(assistant::records::MARKER_ARGS)["properties"]["name"].contains(
            "description"));
}

struct ReadCase {
    const assistant::RecordSpec* record;
    std::string_view arguments;
    // Given without the "Invalid arguments: " that the test puts in front.
    std::string_view detail;  // empty: reads
};

TEST(ReadArgs, ProblemsAreTheReaderMessagesOfTheFirstOneFound) {
    using namespace assistant::records;
    // The rows come in near pairs. -1 for an unsigned field is an invalid value, 3.0 an invalid
    // type. null passes for the optional amount but not for the required start. An array fills the
    // fields by position, and too few and too many elements are worded differently. {"begin":1} is
    // reported as an unknown field although start is missing too. The list of expected names reads
    // differently for one, two and three fields.
    const std::vector<ReadCase> cases{
        {&NO_ARGS, "null", ""},
        {&NO_ARGS, "{}", ""},
        {&NO_ARGS, "[]", ""},
        {&NO_ARGS, R"({"x":1})", "unknown field `x`, there are no fields"},
        {&SELECT_ARGS, R"({"start":1})", "missing field `end`"},
        {&SELECT_ARGS, R"({"begin":1})", "unknown field `begin`, expected `start` or `end`"},
        {&LOUDNESS_ARGS, R"({"level":1})", "unknown field `level`, expected `target`"},
        {&CUT_ARGS, R"({"start":1,"end":2,"x":0})",
         "unknown field `x`, expected one of `start`, `end`, `mode`"},
        {&EFFECT_ARGS, R"({"effect":"gain","track":-1})",
         "invalid value: integer `-1`, expected u64"},
        {&EFFECT_ARGS, R"({"effect":"gain","track":3.0})",
         "invalid type: floating point `3.0`, expected u64"},
        {&EFFECT_ARGS, R"({"effect":"gain","track":3})", ""},
        {&EFFECT_ARGS, R"({"effect":"gain","amount":null})", ""},
        {&EFFECT_ARGS, R"({"effect":7})", "invalid type: integer `7`, expected a string"},
        {&EFFECT_ARGS, R"("gain")", "invalid type: string \"gain\", expected struct EffectArgs"},
        {&EFFECT_ARGS, "true", "invalid type: boolean `true`, expected struct EffectArgs"},
        {&EFFECT_ARGS, R"({"effect":"a\"b","amount":"x"})",
         "invalid type: string \"x\", expected f32"},
        {&PEAKS_ARGS, R"({"points":2.5})", "invalid type: floating point `2.5`, expected usize"},
        {&PEAKS_ARGS, R"({"points":-2})", "invalid value: integer `-2`, expected usize"},
        {&SELECT_ARGS, "[1.5, 2]", ""},
        {&SELECT_ARGS, "[1.5]", "invalid length 1, expected struct SelectArgs with 2 elements"},
        {&LOUDNESS_ARGS, "[]", "invalid length 0, expected struct LoudnessArgs with 1 element"},
        {&SELECT_ARGS, "[1, 2, 3]", "invalid length 3, expected fewer elements in array"},
        {&SELECT_ARGS, R"({"start":null,"end":1})", "invalid type: null, expected f64"},
        {&RANGE_ARGS, R"({"start":[1]})", "invalid type: sequence, expected f64"},
        {&RANGE_ARGS, R"({"start":{"a":1}})", "invalid type: map, expected f64"},
        {&MARKER_ARGS, R"({"name":"a\nb"})", ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.arguments));
        auto value = base::json::parse(c.arguments);
        if (!value) {
            continue;
        }
        const auto read = assistant::read_args(*c.record, *value);
        if (c.detail.empty()) {
            // error() may be called only on a failed result, hence the choice before printing.
            EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message);
            continue;
        }
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(),
                  (assistant::ToolError{assistant::ToolErrorCode::InvalidArguments,
                                        "Invalid arguments: " + std::string(c.detail)}));
    }
}

TEST(ReadArgs, ValuesLandInTheirFieldsAndAbsentOnesStayAbsent) {
    // The track comes before the effect here; members are matched by name, not by their place.
    const auto read = assistant::read_args(assistant::records::EFFECT_ARGS,
                                           parsed(R"({"track":3,"effect":"gain","amount":-6.5})"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text("effect"), "gain");
    // -6.5 has an exact float form, so comparing for equality is sound.
    EXPECT_EQ(read->short_number("amount"), -6.5F);
    EXPECT_EQ(read->integer("track"), 3U);
    // An absent field reads as nullopt, not as zero.
    EXPECT_EQ(read->number("start"), std::nullopt);
    const auto by_position =
        assistant::read_args(assistant::records::SELECT_ARGS, parsed("[1.5, 2]"));
    ASSERT_TRUE(by_position.has_value());
    EXPECT_EQ(by_position->number("start"), 1.5);
    // The whole number 2 is accepted for a floating-point field.
    EXPECT_EQ(by_position->number("end"), 2.0);
}

TEST(ReadArgs, ArgumentsOverTheLimitAreRefusedWhateverTheirContent) {
    // {"name":"aaa…"} is 11 bytes around the text.
    const auto arguments = [](std::size_t bytes) {
        // The 11 bytes are nine before the text and two after it. The letter needs no escape, so
        // one character is one byte; bytes must be at least 11, or the subtraction wraps.
        return Value{{"name", std::string(bytes - 11, 'a')}};
    };
    // Confirms the sum above before the limit is tried: 65,525 letters and 11 bytes make 65,536.
    ASSERT_EQ(base::json::to_text(arguments(65'536)).size(), 65'536U);
    EXPECT_TRUE(
        assistant::read_args(assistant::records::MARKER_ARGS, arguments(65'536)).has_value());
    // NO_ARGS would also refuse the field "name" as unknown. Getting TooLarge shows that the size
    // is checked first.
    const auto refused = assistant::read_args(assistant::records::NO_ARGS, arguments(65'537));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              (assistant::ToolError{assistant::ToolErrorCode::TooLarge,
                                    "The arguments are larger than 65536 bytes."}));
}

}  // namespace
