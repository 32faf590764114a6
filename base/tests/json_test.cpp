/*
 * Drives JSON text through parsing, editing, printing and typed reading, and compares the trees,
 * the exact output text, the error kinds and the error messages. Many tests walk a table of cases
 * and attach the input to each check, so that a failure names its case. One helper turns text that
 * must parse into a tree, which the later tests print back, edit or hand to the value readers. The
 * record tests at the end build a small reader out of field lookups and run it over object and
 * array forms.
 */
#include "base/json.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/testing/captured_log/captured_log.hpp"

namespace base::json {
namespace {

// A failure is recorded without ending the test, because gtest's ASSERT macros need a function
// that returns void. The caller then goes on with a default value, which is null. The streamed
// message is evaluated only when the check fails, so `error()` is not touched on success.
Value parsed(std::string_view text) {
    auto value = parse(text);
    EXPECT_TRUE(value.has_value()) << text << ": " << value.error().message;
    return value.value_or(Value());
}

// The keys come out in the order in which the object iterates its members, so comparing the
// vectors checks positions as well as names.
std::vector<std::string> keys_of(const Value& object) {
    std::vector<std::string> keys;
    for (const auto& [key, member] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// --- parsing ---------------------------------------------------------------

struct Rejected {
    std::string_view text;
    ErrorKind kind;
    // Only a fragment that the message has to contain, so the rest of the wording may change
    // without failing the case.
    std::string_view message_part;
};

TEST(JsonParse, RejectsTextThatIsNotJson) {
    // Trailing commas, comments, single quotes, leading zeros and NaN are things lenient parsers
    // accept; here each is a syntax error. The two numbers at the end are past the largest double,
    // about 1.8e308, and have to be refused rather than read as infinity.
    const Rejected cases[] = {
        {"", ErrorKind::Syntax, "unexpected end of input"},
        {"   ", ErrorKind::Syntax, "unexpected end of input"},
        {"[1,]", ErrorKind::Syntax, "syntax error"},
        {"{\"a\":1,}", ErrorKind::Syntax, "syntax error"},
        {"{} {}", ErrorKind::Syntax, "expected end of input"},
        {"{'a':1}", ErrorKind::Syntax, "syntax error"},
        {"[1] // note", ErrorKind::Syntax, "syntax error"},
        {"NaN", ErrorKind::Syntax, "syntax error"},
        {"[01]", ErrorKind::Syntax, "syntax error"},
        {"\"\xff\"", ErrorKind::Syntax, "ill-formed UTF-8"},
        {"\"\\ud800\"", ErrorKind::Syntax, "surrogate"},
        // Valid grammar, but no number a record can hold.
        {"1e400", ErrorKind::Syntax, "number overflow parsing '1e400'"},
        {"[-1e400]", ErrorKind::Syntax, "number overflow parsing '-1e400'"},
    };
    for (const auto& [text, kind, message_part] : cases) {
        auto value = parse(text);
        ASSERT_FALSE(value.has_value()) << text;
        EXPECT_EQ(value.error().kind, kind) << text;
        EXPECT_NE(value.error().message.find(message_part), std::string::npos)
            << text << ": " << value.error().message;
        // The bracketed prefix that nlohmann's exceptions put before their text must not reach the
        // caller.
        EXPECT_FALSE(value.error().message.starts_with("[json.exception")) << value.error().message;
    }
}

TEST(JsonParse, RefusesANulByteWhereverItStands) {
    using namespace std::string_view_literals;
    // The `sv` suffix takes the length from the literal, so the NUL and what follows it stay in
    // the view. Built from a plain character pointer, the first case would end at the NUL and test
    // `{}`, which is good JSON.
    const std::string_view cases[] = {
        "{}\0anything"sv, "[1]\0"sv, "\0"sv, "\0{}"sv, "{\"a\":\"x\0\"}"sv, "[1,\0 2]"sv,
    };
    for (std::string_view text : cases) {
        auto value = parse(text);
        // The size is printed because the text holds NUL bytes. The sizes are 11, 4, 1, 3, 10 and
        // 7, all different, so the number names the case.
        ASSERT_FALSE(value.has_value()) << text.size();
        EXPECT_EQ(value.error().kind, ErrorKind::Syntax);
        EXPECT_NE(value.error().message.find("NUL"), std::string::npos) << value.error().message;
    }
}

TEST(JsonParse, SyntaxErrorsQuoteAHugeTokenInPart) {
    // At a million characters, a message that echoed the whole token would break the bound of 300
    // bytes checked below.
    const std::string huge(1'000'000, 'x');
    const std::string digits(1'000'000, '9');
    struct Case {
        std::string text;
        std::string quoted;  // what the message quotes of the token
    };
    // A string token is quoted with its opening quote and 99 more characters.
    const std::string string_token = "'\"" + std::string(99, 'x') + "…'";
    const Case cases[] = {
        {"\"" + huge, string_token},              // no closing quote
        {"[\"" + huge + "\n\"]", string_token},   // a raw line feed in a string
        {"[\"" + huge + "\\q\"]", string_token},  // an unknown escape
        {"[" + digits + "e999]", "'" + std::string(100, '9') + "…'"},  // too large for a float
    };
    for (const auto& [text, quoted] : cases) {
        auto value = parse(text);
        ASSERT_FALSE(value.has_value());
        const std::string& message = value.error().message;
        // `size()` counts bytes, of which the ellipsis takes three in UTF-8. The bound leaves room
        // for the 100 quoted characters and the words around them. The failure output is cut as
        // well, so that a broken message does not flood the log.
        EXPECT_LT(message.size(), 300u) << message.substr(0, 300);
        EXPECT_NE(message.find(quoted), std::string::npos) << message.substr(0, 300);
    }
}

// Objects large enough for the member index: repeated keys keep their first
// position and their last value, in any number.
TEST(JsonParse, RepeatedKeysOfLargeObjects) {
    struct Case {
        std::size_t keys;
        // How many times the whole run of keys is written, one run after the other.
        std::size_t repeats;
    };
    for (const auto& [keys, repeats] : {Case{15, 2}, Case{16, 3}, Case{17, 1}, Case{5000, 4}}) {
        std::string text = "{";
        for (std::size_t round = 0; round < repeats; ++round) {
            for (std::size_t k = 0; k < keys; ++k) {
                // No value is written twice, which shows the round a surviving value came from.
                // With 16 keys and 3 rounds, `k5` is written as 5, 21 and 37; the object must hold
                // 37 while `k5` keeps its sixth place. The text holds only the opening brace
                // before the first member, hence the size test for the comma.
                text +=
                    fmt::format("{}\"k{}\":{}", text.size() > 1 ? "," : "", k, round * keys + k);
            }
        }
        text += "}";
        const Value object = parsed(text);
        ASSERT_EQ(object.size(), keys);
        std::size_t position = 0;
        for (const auto& [key, value] : object.items()) {
            EXPECT_EQ(key, fmt::format("k{}", position));
            EXPECT_EQ(value.get<std::size_t>(), (repeats - 1) * keys + position) << key;
            ++position;
        }
    }
}

TEST(JsonParse, ListLimitsRefuseWhileReading) {
    // A path leads from the root to the list, one name for each level. The star matches any single
    // step, an array element as well as an object member, so the clips path covers both
    // `"tracks":[{"clips":…}]` and `"tracks":{"a":{"clips":…}}`.
    constexpr std::array<std::string_view, 2> markers_path = {"file", "markers"};
    constexpr std::array<std::string_view, 3> clips_path = {"tracks", "*", "clips"};
    constexpr std::array<std::string_view, 1> top_path = {"*"};
    // A limit is the largest count that still passes: two markers are read, three are refused.
    // With `AcrossLists` the elements of all matching lists are added up, so 2 clips and 1 clip
    // pass the limit of 3, while 2 and 2 fail although neither list is too long by itself.
    const ListLimit limits[] = {
        {markers_path, 2, "too many markers"},
        {clips_path, 3, "too many clips", Counted::AcrossLists},
    };
    // Without `AcrossLists` each list starts its own count, so two lists of one element both pass
    // a limit of 1.
    const ListLimit any_member[] = {{top_path, 1, "too many values"}};
    struct Case {
        std::string_view text;
        std::span<const ListLimit> limits;
        // Empty when the text has to parse, otherwise the whole message, which is the one given
        // with the limit that was passed.
        std::optional<std::string_view> refusal;
    };
    const Case cases[] = {
        {R"({"file":{"markers":[1,2]}})", limits, std::nullopt},
        {R"({"file":{"markers":[1,2,3]}})", limits, "too many markers"},
        {R"({"file":{"other":[1,2,3]},"markers":[1,2,3]})", limits, std::nullopt},
        {R"({"file":[[1,2,3]]})", limits, std::nullopt},
        {R"({"tracks":[{"clips":[1,2]},{"clips":[3]}]})", limits, std::nullopt},
        {R"({"tracks":[{"clips":[1,2]},{"clips":[3,4]}]})", limits, "too many clips"},
        {R"({"tracks":{"a":{"clips":[1,2,3,4]}}})", limits, "too many clips"},
        {R"({"x":[1],"y":[2]})", any_member, std::nullopt},
        {R"({"x":[1],"y":[2,3]})", any_member, "too many values"},
        {R"([[1,2]])", any_member, "too many values"},
    };
    for (const auto& [text, case_limits, refusal] : cases) {
        auto value = parse(
            text, ParseOptions{.depth_limit = DEFAULT_DEPTH_LIMIT, .list_limits = case_limits});
        if (!refusal) {
            EXPECT_TRUE(value.has_value()) << text << ": " << value.error().message;
            continue;
        }
        ASSERT_FALSE(value.has_value()) << text;
        EXPECT_EQ(value.error().kind, ErrorKind::TooMany) << text;
        EXPECT_EQ(value.error().message, *refusal) << text;
    }
}

// Members a record shape does not know are never built: skipped, or held as
// their text where the record keeps them.
TEST(JsonParse, RecordShapesSkipOrHoldWhatTheyDoNotKnow) {
    constexpr std::array<std::string_view, 1> record_path = {"r"};
    constexpr std::array<std::string_view, 2> known = {"a", "b"};
    // The shape describes the object under `r` and nothing else. The `junk` member beside `r`
    // belongs to the root, which has no shape, so it is still there in both results.
    const RecordShape skips[] = {{record_path, known, Unknown::Skip}};
    const RecordShape keeps[] = {{record_path, known, Unknown::Keep}};
    const std::string text =
        R"({"r":{"a":[1],"junk":[0,{"x":["",1.5,null,true]}],"b":2,"note":"n"},"junk":[0]})";

    auto skipped = parse(text, ParseOptions{.list_limits = {}, .records = skips});
    ASSERT_TRUE(skipped) << skipped.error().message;
    EXPECT_EQ(to_text(*skipped), R"({"r":{"a":[1],"b":2},"junk":[0]})");

    auto kept = parse(text, ParseOptions{.list_limits = {}, .records = keeps});
    ASSERT_TRUE(kept) << kept.error().message;
    // A held member carries its text in place of a tree. Printing puts that text back where the
    // member stood, and since the input has no spaces the output equals it byte for byte. The
    // known member `a` is built as an ordinary array in the same record.
    EXPECT_TRUE(is_held_text((*kept)["r"]["junk"]));
    EXPECT_EQ((*kept)["r"]["note"], "n");
    EXPECT_TRUE((*kept)["r"]["a"].is_array());
    EXPECT_EQ(to_text(*kept), text);

    // What is passed over is still held to the depth limit.
    const std::string deep =
        R"({"r":{"junk":)" + std::string(200, '[') + std::string(200, ']') + "}}";
    // Both arrays hold one shape and so have the same pointer type, which the braced list needs.
    // The nesting sits inside a member that neither shape builds.
    for (const auto* shapes : {&skips, &keeps}) {
        auto refused = parse(deep, ParseOptions{.list_limits = {}, .records = *shapes});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, ErrorKind::TooDeep);
    }
}

// Kept members past the limit, counted over the whole text in its order,
// are skipped like those of a record that keeps none; known members and
// records that skip are not counted.
TEST(JsonParse, KeptMembersPastTheLimitAreSkipped) {
    constexpr std::array<std::string_view, 1> first_path = {"r"};
    constexpr std::array<std::string_view, 1> second_path = {"s"};
    constexpr std::array<std::string_view, 1> known = {"a"};
    const RecordShape shapes[] = {{first_path, known, Unknown::Keep},
                                  {second_path, known, Unknown::Keep}};
    const std::string text = R"({"r":{"x":1,"a":2,"y":[3]},"s":{"z":{"q":4},"a":5,"w":6}})";
    // The unknown members in text order are `x`, `y`, `z` and `w`; `q` is part of `z` and does not
    // count. At a limit of 3 the count runs on from the first record into the second, so `z` is
    // kept and `w` is left out. The known `a` stays at every limit.
    const std::array<std::pair<std::size_t, std::string_view>, 4> cases = {{
        {0, R"({"r":{"a":2},"s":{"a":5}})"},
        {1, R"({"r":{"x":1,"a":2},"s":{"a":5}})"},
        {3, R"({"r":{"x":1,"a":2,"y":[3]},"s":{"z":{"q":4},"a":5}})"},
        {4, text},
    }};
    for (const auto& [limit, expected] : cases) {
        // This has to stand before the call to `parse`, whose log line it collects. A new one for
        // each case keeps the lines of one limit out of the next comparison.
        const base::testing_support::CapturedLog log;
        auto parsed = parse(
            text, ParseOptions{.list_limits = {}, .records = shapes, .max_kept_members = limit});
        ASSERT_TRUE(parsed) << parsed.error().message;
        EXPECT_EQ(to_text(*parsed), expected) << limit;
        // One line reports the whole number left out, not one line for each member: a limit of 1
        // gives 3 members past the 1 kept. At a limit of 4 nothing is left out and nothing may be
        // logged.
        const std::vector<std::string> told =
            limit < 4 ? std::vector<std::string>{fmt::format(
                            "INFO json {} unknown members past the {} kept were left out",
                            4 - limit, limit)}
                      : std::vector<std::string>{};
        EXPECT_EQ(log.lines(), told) << limit;
    }
}

// A held list is printed into its text as it is read, still counted against
// its limit, its records' unknown members skipped; `read_list` reads it one
// element at a time.
TEST(JsonParse, HeldListsAreReadOneElementAtATime) {
    constexpr std::array<std::string_view, 1> list_path = {"list"};
    constexpr std::array<std::string_view, 2> element_path = {"list", "*"};
    constexpr std::array<std::string_view, 1> known = {"a"};
    const std::span<const std::string_view> held[] = {list_path};
    // The path runs through the held list to its elements, so the shape works on them while the
    // list is turned into text. That is why `junk` is gone from the first element. The third
    // element is an array, not a record, and passes through unchanged.
    const RecordShape shapes[] = {{element_path, known, Unknown::Skip}};
    const ListLimit limits[] = {{list_path, 3, "too many elements"}};
    const ParseOptions options{.list_limits = limits, .records = shapes, .held_lists = held};

    auto value = parse(R"({"list":[{"a":1,"junk":[0,0]},{"a":-2},[3]],"other":[1]})", options);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_TRUE(is_held_text((*value)["list"]));
    EXPECT_FALSE(is_held_text((*value)["other"]));
    EXPECT_EQ(to_text(*value), R"({"list":[{"a":1},{"a":-2},[3]],"other":[1]})");
    std::vector<std::string> read;
    // A reader has to return a Result, so this one hands back a dummy number. What the test needs
    // is the text it collects by reference, one entry for each call and in list order.
    auto elements = read_list((*value)["list"], [&](const Value& element) -> Result<int> {
        read.push_back(to_text(element));
        return 0;
    });
    ASSERT_TRUE(elements);
    EXPECT_EQ(read, (std::vector<std::string>{R"({"a":1})", R"({"a":-2})", "[3]"}));
    // The first failing element ends the reading with its error.
    auto failed = read_list((*value)["list"], [](const Value& element) -> Result<std::uint32_t> {
        // The third element, `[3]`, would fail too, but as a wrong type. The message expected
        // below speaks of `-2`, which shows that the second element's error is the one handed
        // back.
        return read_u32(element.is_object() ? element["a"] : element);
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              "invalid value: integer `-2`, expected an unsigned 32-bit integer");

    auto over = parse(R"({"list":[1,2,3,4]})", options);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message, "too many elements");
}

TEST(JsonParse, KeepsTheThreeNumberKinds) {
    struct Case {
        std::string_view text;
        Value::value_t kind;
    };
    // The spelling decides the kind, not the value: `5.0` and `1e2` are whole numbers and still
    // floats. Among the integers, those below zero take the signed kind and the others the
    // unsigned one. The second and fourth rows are the ends of the 64-bit ranges.
    const Case cases[] = {
        {"0", Value::value_t::number_unsigned},
        {"18446744073709551615", Value::value_t::number_unsigned},
        {"-1", Value::value_t::number_integer},
        {"-9223372036854775808", Value::value_t::number_integer},
        {"5.0", Value::value_t::number_float},
        {"1e2", Value::value_t::number_float},
        {"-0.5", Value::value_t::number_float},
        // Beyond 64 bits an integer can only be held as a float.
        {"18446744073709551616", Value::value_t::number_float},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(parsed(text).type(), kind) << text;
    }
    // The kind alone would not show a rounded number, so the largest one is compared exactly as
    // well.
    EXPECT_EQ(parsed("18446744073709551615").get<std::uint64_t>(),
              std::numeric_limits<std::uint64_t>::max());
}

TEST(JsonParse, RepeatedNameKeepsFirstPositionAndLastValue) {
    Value object = parsed(R"({"a": 1, "b": 2, "a": 3, "c": 4, "b": 5})");
    EXPECT_EQ(keys_of(object), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(to_text(object), R"({"a":3,"b":5,"c":4})");
}

TEST(JsonParse, KeepsMembersInTextOrder) {
    // The names are out of alphabetical order at both levels, so an object that sorted its members
    // would fail here.
    Value object = parsed(R"({"z": 1, "a": 2, "m": {"y": 1, "b": 2}})");
    EXPECT_EQ(keys_of(object), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(to_text(object), R"({"z":1,"a":2,"m":{"y":1,"b":2}})");
}

// A depth of 3 gives `[[[]]]`, so the number asked for is the number of levels, the empty
// innermost array included. A depth of 0 gives an empty text, which is not valid JSON.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonParse, DepthLimit) {
    EXPECT_TRUE(parse(nested_arrays(DEFAULT_DEPTH_LIMIT)).has_value());

    // One level past the limit is enough to be refused. The message names the limit and not the
    // depth that was reached.
    auto too_deep = parse(nested_arrays(DEFAULT_DEPTH_LIMIT + 1));
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_EQ(too_deep.error().kind, ErrorKind::TooDeep);
    EXPECT_EQ(too_deep.error().message, "nesting deeper than 128 levels");

    // Objects count as levels too, and the limit can be chosen.
    EXPECT_TRUE(parse(R"({"a":[{"b":[]}]})", 4).has_value());
    // The text nests four containers: object, array, object, array. Four is therefore the smallest
    // limit that takes it. The elements of a flat list add no level, and a bare number opens no
    // container at all, so it passes even a limit of 0.
    EXPECT_EQ(parse(R"({"a":[{"b":[]}]})", 3).error().kind, ErrorKind::TooDeep);
    EXPECT_TRUE(parse("[1, 2, 3]", 1).has_value());
    EXPECT_TRUE(parse("7", 0).has_value());
}

TEST(JsonParse, HostileDepthFailsWithoutExhaustingTheStack) {
    // A parser that called itself for each bracket without a bound would run out of stack on a
    // million of them. The test passes only if an ordinary error comes back.
    auto result = parse(nested_arrays(1'000'000));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::TooDeep);
    // An unterminated one is refused at the limit, before the end of the text.
    auto open_only = parse(std::string(1'000'000, '['));
    ASSERT_FALSE(open_only.has_value());
    EXPECT_EQ(open_only.error().kind, ErrorKind::TooDeep);
}

// The same texts read alike whether repeated names are refused or not; only
// a repeat, at any level, tells the two apart.
TEST(JsonParse, RefusingRepeatedNamesReadsTheSameTrees) {
    // The trees are compared by their printed text, which shows member order too. In the first
    // text `a` and `b` occur in several objects; that is no repeat, because names are compared
    // only within one object.
    for (std::string_view text : {R"({"z":1,"a":[{"b":2,"a":null}],"m":{"y":1.5,"b":"x"}})", "[]",
                                  "7", R"("text")", R"([true,{"":{}}])"}) {
        auto strict = parse(text, DEFAULT_DEPTH_LIMIT, Duplicates::Refuse);
        ASSERT_TRUE(strict.has_value()) << text;
        EXPECT_EQ(to_text(*strict), to_text(parsed(text))) << text;
    }
    // Equal values do not excuse a repeat: the first text gives `a` the value 1 twice. The second
    // hides its repeat two objects and one array down.
    for (std::string_view text : {R"({"a":1,"a":1})", R"([{"x":{"k":1,"k":2}}])"}) {
        auto strict = parse(text, DEFAULT_DEPTH_LIMIT, Duplicates::Refuse);
        ASSERT_FALSE(strict.has_value()) << text;
        EXPECT_EQ(strict.error().kind, ErrorKind::RepeatedKey) << text;
    }
    // A limit of 1 is just enough for the flat object, so the repeat is what gets reported and not
    // the depth.
    EXPECT_EQ(parse(R"({"a":1,"a":1})", 1, Duplicates::Refuse).error().message,
              "duplicate field `a`");
    // Refusing repeats must leave the other rules alone: the same depth passes, one level more is
    // too deep, and a text that breaks off is a syntax error.
    EXPECT_TRUE(parse(nested_arrays(DEFAULT_DEPTH_LIMIT), DEFAULT_DEPTH_LIMIT, Duplicates::Refuse)
                    .has_value());
    EXPECT_EQ(parse(nested_arrays(DEFAULT_DEPTH_LIMIT + 1), DEFAULT_DEPTH_LIMIT, Duplicates::Refuse)
                  .error()
                  .kind,
              ErrorKind::TooDeep);
    EXPECT_EQ(parse(R"({"a":)", DEFAULT_DEPTH_LIMIT, Duplicates::Refuse).error().kind,
              ErrorKind::Syntax);
}

// --- printing and editing --------------------------------------------------

TEST(JsonText, FloatsInShortestFormThatReadsBack) {
    struct Case {
        Value value;
        std::string_view text;
    };
    // A 32-bit float is printed with the digits of the double it widens to, so `0.1f` gives
    // `0.10000000149011612` where the double gives `0.1`. Whole floats keep their `.0`, without
    // which they would read back as integers. JSON has no spelling for NaN or the infinities, so
    // they become null.
    const Case cases[] = {
        {write_f32(0.1f), "0.10000000149011612"},
        {write_f32(5.0f), "5.0"},
        {write_f64(0.1), "0.1"},
        {write_f64(5.0), "5.0"},
        {write_f64(-0.0), "-0.0"},
        {write_f64(-2.5), "-2.5"},
        {write_f64(1.0 / 3.0), "0.3333333333333333"},
        {write_f32(std::numeric_limits<float>::quiet_NaN()), "null"},
        {write_f64(std::numeric_limits<double>::infinity()), "null"},
        {write_f64(-std::numeric_limits<double>::infinity()), "null"},
        {Value(std::uint64_t{5}), "5"},
        {Value(std::int64_t{-5}), "-5"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(to_text(value), text);
    }
}

// Whether the decimal text has a form with one digit fewer that reads back
// as the same value: printf rounds correctly, and the nearest shorter form
// is the one to try.
bool has_shorter_form(std::string_view text, double value) {
    std::size_t digits = 0;
    // Zeros before the first other digit only place the decimal point, while later ones count:
    // `0.00102` has three digits. The text is cut at `e`, so the digits of the exponent are left
    // out.
    bool leading = true;
    for (char c : text.substr(0, text.find('e'))) {
        if (c >= '1' && c <= '9') {
            leading = false;
        }
        if (c >= '0' && c <= '9' && !leading) {
            ++digits;
        }
    }
    // Trailing zeros of an integral value are not significant.
    std::string mantissa(text.substr(0, text.find('e')));
    // Printed whole numbers end in `.0`, and the loop above has counted that zero. For `1200.0` it
    // found five digits; one goes with the `.0` and two with the zeros at the end, which leaves 2.
    if (mantissa.ends_with(".0")) {
        mantissa.resize(mantissa.size() - 2);
        --digits;
        while (!mantissa.empty() && mantissa.back() == '0') {
            mantissa.pop_back();
            --digits;
        }
    }
    // A single digit cannot lose one. The return also keeps `digits - 2` below from wrapping
    // around, since the count is unsigned.
    if (digits <= 1) {
        return false;
    }
    // In the `e` form the precision counts the digits after the point, and one more stands before
    // it. `digits - 2` therefore prints one digit fewer than the text has: 1.23 has three digits
    // and is tried as `1.2e+00`.
    const std::string shorter = fmt::format("{:.{}e}", value, digits - 2);
    return std::strtod(shorter.c_str(), nullptr) == value;
}

TEST(JsonText, FloatsAreShortestAndReadBackOverARandomSweep) {
    // The value that showed the fault: one digit too many.
    EXPECT_EQ(to_text(write_f64(0.00019042092026211321)), "0.0001904209202621132");
    // The generator is seeded with a constant, so a value that fails once fails on every run.
    std::mt19937_64 random(20261226);
    std::size_t checked = 0;
    while (checked < 200'000) {
        const auto bits = random();
        // Random bits, unlike numbers drawn from a range, reach all exponents and both signs, very
        // small values included. Draws alternate between a 32-bit float made from the low half and
        // a double made from all 64 bits.
        const double value =
            checked % 2 == 0
                ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)))
                : std::bit_cast<double>(bits);
        // NaN and the infinities are printed as null and could not be read back as numbers.
        // Skipping them before the count goes up means that 200,000 finite values are checked.
        if (!std::isfinite(value)) {
            continue;
        }
        ++checked;
        const std::string text = to_text(write_f64(value));
        const Value back = parsed(text);
        ASSERT_TRUE(back.is_number_float()) << text;
        ASSERT_EQ(back.get<double>(), value) << text;
        ASSERT_FALSE(has_shorter_form(text, value)) << text;
        if (checked % 2 == 0) {
            ASSERT_EQ(read_f32(back).value(), static_cast<float>(value)) << text;
        }
    }
}

TEST(JsonText, FloatsReadBackToTheSameValue) {
    // `5e-324` is the smallest double above zero and `1e300` lies near the upper end.
    // `9007199254740993` is 2^53 + 1, which no double can hold, so it is already rounded in this
    // array and the comparison is against the rounded value.
    const double values[] = {0.1, 1e300, 5e-324, 123456789.125, -1e-7, 1e21, 9007199254740993.0};
    for (double value : values) {
        Value back = parsed(to_text(write_f64(value)));
        ASSERT_TRUE(back.is_number_float()) << value;
        EXPECT_EQ(back.get<double>(), value);
    }
    // The text has the digits of the widened double. Reading has to narrow it again to exactly the
    // float that was written.
    auto f32 = read_f32(parsed(to_text(write_f32(0.1f))));
    ASSERT_TRUE(f32.has_value());
    EXPECT_EQ(*f32, 0.1f);
}

TEST(JsonText, NaNIsWrittenAsNullAndRefusedOnReading) {
    Value record = Value::object();
    // The NaN is lost at this step: the record holds null from here on. The reader then reports
    // the null as a wrong type and does not turn it back into a NaN.
    record["gain_db"] = write_f32(std::numeric_limits<float>::quiet_NaN());
    Value back = parsed(to_text(record));
    auto gain = read_f32(back["gain_db"]);
    ASSERT_FALSE(gain.has_value());
    EXPECT_EQ(gain.error().kind, ErrorKind::WrongType);
    EXPECT_EQ(gain.error().message, "invalid type: null, expected a 32-bit float");
}

TEST(JsonText, PrettyTextIndentsByTwoSpaces) {
    // The expected text also fixes one space after each colon and no line feed after the last
    // brace.
    EXPECT_EQ(to_pretty_text(parsed(R"({"a":[1,{"b":null}],"c":"x"})")),
              "{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"c\": \"x\"\n}");
}

TEST(JsonText, KeepsUnicodeAndEscapesControlCharacters) {
    Value text = parsed(R"("Gr\u00fc\u00dfe \"du\"\n")");
    EXPECT_EQ(text.get<std::string>(), "Grüße \"du\"\n");
    EXPECT_EQ(to_text(text), R"("Grüße \"du\"\n")");
}

TEST(JsonRemove, LastMemberTakesTheRemovedPlace) {
    struct Case {
        std::string_view key;
        std::vector<std::string> keys_after;
    };
    // The last member is moved into the gap and the others stay put, so removing `a` gives `d`,
    // `b`, `c`. Removing `d`, itself the last, moves nothing, and an unknown key leaves the object
    // as it was. Code that relies on member order has to reckon with this.
    const Case cases[] = {
        {"a", {"d", "b", "c"}},
        {"b", {"a", "d", "c"}},
        {"d", {"a", "b", "c"}},
        {"x", {"a", "b", "c", "d"}},
    };
    for (const auto& [key, keys_after] : cases) {
        Value object = parsed(R"({"a":1,"b":2,"c":3,"d":4})");
        auto removed = remove(object, key);
        EXPECT_EQ(removed.has_value(), key != "x") << key;
        EXPECT_EQ(keys_of(object), keys_after) << key;
        // Every member kept its value, and lookups still find them.
        for (const std::string& each : keys_after) {
            // The values follow the alphabet, `a` is 1 and `d` is 4, so the letter tells which
            // number must still be stored under it.
            EXPECT_EQ(object[each].get<int>(), each[0] - 'a' + 1);
        }
    }
    Value object = parsed(R"({"a":[1,2]})");
    EXPECT_EQ(remove(object, "a"), parsed("[1,2]"));
    EXPECT_TRUE(object.empty());
    // An array has no named members, so the call gives back nothing instead of failing.
    Value array = parsed("[1]");
    EXPECT_FALSE(remove(array, "a").has_value());
}

TEST(JsonRemove, InsertingAfterRemovalAppends) {
    Value object = parsed(R"({"a":1,"b":2,"c":3})");
    // The old place is not kept for the name. `c` moves to the front at once, and writing `a`
    // again adds it at the end like any new member.
    remove(object, "a");
    object["a"] = 9;
    EXPECT_EQ(to_text(object), R"({"c":3,"b":2,"a":9})");
}

// --- value readers ---------------------------------------------------------

template <class T>
void expect_read(const Result<T>& result, const T& expected, std::string_view text) {
    // The macro returns from this helper only, so the calling test goes on with its next case. The
    // stop also keeps the next line from reading a value that is not there.
    ASSERT_TRUE(result.has_value()) << text << ": " << result.error().message;
    EXPECT_EQ(*result, expected) << text;
}

// Takes any kind of Result, because it looks only at the error side. The same check serves single
// values, lists, enumerations and whole records.
void expect_error(const auto& result, ErrorKind kind, std::string_view message,
                  std::string_view text) {
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().kind, kind) << text;
    EXPECT_EQ(result.error().message, message) << text;
}

TEST(JsonReaders, Unsigned) {
    expect_read(read_u64(parsed("10")), std::uint64_t{10}, "10");
    expect_read(read_u64(parsed("18446744073709551615")), std::numeric_limits<std::uint64_t>::max(),
                "u64 max");
    expect_read(read_u32(parsed("4294967295")), std::uint32_t{4294967295u}, "u32 max");
    expect_read(read_count(parsed("0")), std::size_t{0}, "0");
    // A minus sign alone does not make a number unfit for an unsigned reader: the value is zero,
    // which is in range.
    expect_read(read_u64(parsed("-0")), std::uint64_t{0}, "-0");

    // All three readers as one type, so that one table holds their cases.
    using Reader = std::function<Result<std::uint64_t>(const Value&)>;
    // The wrapper changes only the type of a success. An error is passed on as it stands, so the
    // messages in the table are those of the wrapped reader.
    auto widened = [](auto read) -> Reader {
        return [read](const Value& v) -> Result<std::uint64_t> {
            auto n = read(v);
            if (!n) {
                return std::unexpected(n.error());
            }
            return *n;
        };
    };
    Reader u32 = widened(read_u32), count = widened(read_count);
    struct Case {
        std::string_view text;
        Reader read;
        ErrorKind kind;
        std::string_view message;
    };
    // `BadValue` means an integer outside the range of the target, and `WrongType` any other kind
    // of JSON value. A float is the wrong kind even when it is whole, as `10.0` is. The tree keeps
    // numbers and not their spelling, so `1e1` is reported as `10.0`. The last row is past 64 bits
    // and was already a float when the reader got it.
    const Case cases[] = {
        {"10.0", read_u64, ErrorKind::WrongType,
         "invalid type: floating point `10.0`, expected an unsigned 64-bit integer"},
        {"1e1", read_u64, ErrorKind::WrongType,
         "invalid type: floating point `10.0`, expected an unsigned 64-bit integer"},
        {"4294967296", u32, ErrorKind::BadValue,
         "invalid value: integer `4294967296`, expected an unsigned 32-bit integer"},
        {"-1", count, ErrorKind::BadValue, "invalid value: integer `-1`, expected a count"},
        {"-1", read_u64, ErrorKind::BadValue,
         "invalid value: integer `-1`, expected an unsigned 64-bit integer"},
        {"\"5\"", read_u64, ErrorKind::WrongType,
         "invalid type: string \"5\", expected an unsigned 64-bit integer"},
        {"true", u32, ErrorKind::WrongType,
         "invalid type: boolean `true`, expected an unsigned 32-bit integer"},
        {"null", count, ErrorKind::WrongType, "invalid type: null, expected a count"},
        {"[]", read_u64, ErrorKind::WrongType,
         "invalid type: array, expected an unsigned 64-bit integer"},
        {"18446744073709551616", read_u64, ErrorKind::WrongType,
         "invalid type: floating point `1.8446744073709552e+19`, expected an unsigned 64-bit "
         "integer"},
    };
    for (const auto& [text, read, kind, message] : cases) {
        expect_error(read(parsed(text)), kind, message, text);
    }
}

TEST(JsonReaders, Signed) {
    expect_read(read_i64(parsed("-9223372036854775808")), std::numeric_limits<std::int64_t>::min(),
                "i64 min");
    expect_read(read_i64(parsed("9223372036854775807")), std::numeric_limits<std::int64_t>::max(),
                "i64 max");
    // This number is one too large for the signed type but fits the unsigned one, so the tree
    // still holds it as an exact integer. Hence the error is about its range, not its type, and
    // the message can show all its digits.
    expect_error(read_i64(parsed("9223372036854775808")), ErrorKind::BadValue,
                 "invalid value: integer `9223372036854775808`, expected a signed 64-bit integer",
                 "past i64 max");
    expect_error(read_i64(parsed("-1.5")), ErrorKind::WrongType,
                 "invalid type: floating point `-1.5`, expected a signed 64-bit integer", "-1.5");
}

TEST(JsonReaders, Floats) {
    expect_read(read_f32(parsed("3")), 3.0f, "3");
    expect_read(read_f32(parsed("-3")), -3.0f, "-3");
    // The double type cannot hold 2^64 - 1, and both the reader and the literal beside it round to
    // 2^64. Reading a large integer as a float may lose digits without an error.
    expect_read(read_f64(parsed("18446744073709551615")), 18446744073709551615.0, "u64 max");
    expect_read(read_f32(parsed("0.1")), 0.1f, "0.1");
    // Beyond the 32-bit range a value becomes an infinity of its sign; just
    // inside the rounding boundary it becomes the largest float.
    const float infinity = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    expect_read(read_f32(parsed("1e39")), infinity, "1e39");
    expect_read(read_f32(parsed("-1e39")), -infinity, "-1e39");
    expect_read(read_f32(parsed("3.4028235e38")), largest, "just above max");
    expect_read(read_f32(parsed("3.402823669209385e38")), infinity, "halfway above max");
    // The smallest 32-bit float above zero is about 1.4e-45, so this value becomes zero. Like the
    // overflow above, it is not reported as an error.
    expect_read(read_f32(parsed("1e-50")), 0.0f, "underflow");
    expect_error(read_f64(parsed("\"1\"")), ErrorKind::WrongType,
                 "invalid type: string \"1\", expected a 64-bit float", "string");
    expect_error(read_f32(parsed("false")), ErrorKind::WrongType,
                 "invalid type: boolean `false`, expected a 32-bit float", "false");
}

TEST(JsonReaders, BooleansAndStrings) {
    expect_read(read_bool(parsed("true")), true, "true");
    expect_read(read_string(parsed("\"x\"")), std::string("x"), "x");
    // Nothing is converted between kinds: 1 does not count as true, nor does the string that
    // spells it.
    expect_error(read_bool(parsed("1")), ErrorKind::WrongType,
                 "invalid type: integer `1`, expected a boolean", "1");
    expect_error(read_bool(parsed("\"true\"")), ErrorKind::WrongType,
                 "invalid type: string \"true\", expected a boolean", "\"true\"");
    expect_error(read_string(parsed("{}")), ErrorKind::WrongType,
                 "invalid type: object, expected a string", "{}");
}

TEST(JsonReaders, Lists) {
    // The element reader is passed in, and its value type becomes that of the vector.
    auto list = read_list(parsed("[1, 2, 3]"), read_u32);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::uint32_t>{1, 2, 3}));
    expect_error(read_list(parsed("null"), read_u32), ErrorKind::WrongType,
                 "invalid type: null, expected an array", "null");
    // The first failing element ends the reading.
    expect_error(read_list(parsed("[1, -2, 3.5]"), read_u32), ErrorKind::BadValue,
                 "invalid value: integer `-2`, expected an unsigned 32-bit integer", "[1,-2,3.5]");
    // An empty array is a success with no elements, unlike null, which was refused above.
    EXPECT_TRUE(read_list(parsed("[]"), read_u32)->empty());
}

TEST(JsonReaders, Optionals) {
    // The Result tells whether reading went well, and the optional inside it whether there was a
    // value. Null is a success without one. Any other value goes to the given reader, whose error
    // is passed on, so a wrong type is not taken for an absent value.
    EXPECT_EQ(read_optional(parsed("null"), read_u64).value(), std::nullopt);
    EXPECT_EQ(read_optional(parsed("7"), read_u64).value(), std::optional<std::uint64_t>(7));
    expect_error(read_optional(parsed("\"7\""), read_u64), ErrorKind::WrongType,
                 "invalid type: string \"7\", expected an unsigned 64-bit integer", "\"7\"");
    // Null is also what the reader takes for absent, so an empty optional comes back as one.
    EXPECT_EQ(write_optional(std::optional<std::uint64_t>{}, [](auto n) { return Value(n); }),
              Value(nullptr));
}

enum class Shape { Linear, EqualPower, SCurve };
// The names stand in the order of the enumerators, and that order alone ties a text to its value:
// `SCurve` is entry 2 here and enumerator 2 above. A new enumerator needs its name at the same
// position.
constexpr std::array<std::string_view, 3> SHAPE_NAMES{"Linear", "EqualPower", "SCurve"};

TEST(JsonReaders, Enumerations) {
    // A variant without payload may be written as a bare name or as an object with that name as
    // its only key and null under it. Both give the same value.
    expect_read(read_enum<Shape>(parsed(R"("SCurve")"), SHAPE_NAMES), Shape::SCurve, "name");
    expect_read(read_enum<Shape>(parsed(R"({"SCurve": null})"), SHAPE_NAMES), Shape::SCurve,
                "object with null");
    const std::string_view all = "expected one of `Linear`, `EqualPower`, `SCurve`";
    struct Case {
        std::string_view text;
        ErrorKind kind;
        std::string message;
    };
    // Names are matched with their case, so `scurve` is unknown in either spelling. A known name
    // with something other than null under it is a wrong type. An object needs exactly one key:
    // none and two are refused with the same message.
    const Case cases[] = {
        {R"("scurve")", ErrorKind::UnknownName, fmt::format("unknown variant `scurve`, {}", all)},
        {R"({"scurve": null})", ErrorKind::UnknownName,
         fmt::format("unknown variant `scurve`, {}", all)},
        {R"({"SCurve": 1})", ErrorKind::WrongType,
         "invalid type: integer `1`, expected unit variant"},
        {R"({})", ErrorKind::BadValue,
         "invalid value: object, expected an object with a single key"},
        {R"({"SCurve": null, "Linear": null})", ErrorKind::BadValue,
         "invalid value: object, expected an object with a single key"},
        {"4", ErrorKind::WrongType,
         "invalid type: integer `4`, expected a name or an object with a single key"},
        {"null", ErrorKind::WrongType,
         "invalid type: null, expected a name or an object with a single key"},
    };
    for (const auto& [text, kind, message] : cases) {
        expect_error(read_enum<Shape>(parsed(text), SHAPE_NAMES), kind, message, text);
    }
    // Writing uses the shorter of the two spellings, the bare name.
    EXPECT_EQ(write_enum(Shape::EqualPower, SHAPE_NAMES), Value("EqualPower"));
}

TEST(JsonReaders, VariantWithPayload) {
    // The trees are kept in named variables, so they outlive the variants read from them, whose
    // payload is reached by dereferencing.
    Value bus_value = parsed(R"({"Bus": 3})");
    auto bus = read_variant(bus_value);
    ASSERT_TRUE(bus.has_value());
    EXPECT_EQ(bus->name, "Bus");
    EXPECT_EQ(*bus->payload, Value(3));
    Value master_value = parsed(R"("Master")");
    auto master = read_variant(master_value);
    ASSERT_TRUE(master.has_value());
    // A bare name still has a payload that can be dereferenced, and it is null. A caller can treat
    // it like an object with null under the name.
    EXPECT_TRUE(master->payload->is_null());
}

// --- records ---------------------------------------------------------------

constexpr std::array<std::string_view, 3> MARKER_KEYS{"name", "start", "length"};
// The order of the keys is also the order of the values in the array form, so `["a", 5, 2]` is a
// name, a start and a length. Two values are required and the third may be left out. A key put in
// between would change the meaning of arrays already written.
constexpr RecordForm MARKER_FORM{
    .name = "Marker", .keys = MARKER_KEYS, .array_form = ArrayForm{.required_values = 2}};
constexpr std::array<std::string_view, 2> CLIP_KEYS{"id", "gain_db"};
// Without an array form, this record is read from an object only.
constexpr RecordForm CLIP_FORM{.name = "Clip", .keys = CLIP_KEYS, .array_form = std::nullopt};

struct Marker {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    bool operator==(const Marker&) const = default;
};

// Settles first whether the value has the form of the record at all, then reads the fields in key
// order. The first error is returned unchanged, so an empty object is reported as lacking `name`
// and not `start`. Members under other names cause no error; they are simply not asked for.
Result<Marker> read_marker(const Value& value) {
    auto fields = Fields::take(value, MARKER_FORM);
    if (!fields) {
        return std::unexpected(fields.error());
    }
    auto name = fields->required("name", read_string);
    if (!name) {
        return std::unexpected(name.error());
    }
    auto start = fields->required("start", read_u64);
    if (!start) {
        return std::unexpected(start.error());
    }
    // The zero stands in only when the member is absent. A `length` that is there but null goes to
    // the reader and fails as a wrong type.
    auto length = fields->optional("length", read_u64, 0);
    if (!length) {
        return std::unexpected(length.error());
    }
    return Marker{*name, *start, *length};
}

TEST(JsonRecords, ObjectAndArrayForms) {
    struct Case {
        std::string_view text;
        Marker marker;
    };
    // Key order makes no difference in an object, while in an array the position decides. The two
    // rows with two fields each, one object and one array, both end up with a length of 0.
    const Case cases[] = {
        {R"({"name": "a", "start": 5, "length": 2})", {"a", 5, 2}},
        {R"({"length": 2, "start": 5, "name": "a"})", {"a", 5, 2}},
        {R"({"name": "a", "start": 5})", {"a", 5, 0}},
        {R"({"name": "a", "start": 5, "colour": "red"})", {"a", 5, 0}},
        {R"(["a", 5, 2])", {"a", 5, 2}},
        {R"(["a", 5])", {"a", 5, 0}},
    };
    for (const auto& [text, marker] : cases) {
        expect_read(read_marker(parsed(text)), marker, text);
    }
}

TEST(JsonRecords, RefusedForms) {
    struct Case {
        std::string_view text;
        ErrorKind kind;
        std::string_view message;
    };
    // An array of the wrong size is reported by its length and names no field, while an object is
    // reported by the first required key it lacks. Once the form is right, errors come from the
    // field readers, as for the null length and for the integer in the place of the name.
    const Case cases[] = {
        {R"({"start": 5})", ErrorKind::MissingKey, "missing field `name`"},
        {R"({})", ErrorKind::MissingKey, "missing field `name`"},
        {R"({"name": "a"})", ErrorKind::MissingKey, "missing field `start`"},
        {R"(["a"])", ErrorKind::WrongLength, "invalid length 1, expected 2 to 3 values"},
        {R"(["a", 1, 2, 3])", ErrorKind::WrongLength, "invalid length 4, expected 2 to 3 values"},
        {R"([])", ErrorKind::WrongLength, "invalid length 0, expected 2 to 3 values"},
        {R"("a")", ErrorKind::WrongType,
         "invalid type: string \"a\", expected a Marker object or array"},
        {R"(null)", ErrorKind::WrongType, "invalid type: null, expected a Marker object or array"},
        {R"({"name": "a", "start": 5, "length": null})", ErrorKind::WrongType,
         "invalid type: null, expected an unsigned 64-bit integer"},
        {R"([1, 5])", ErrorKind::WrongType, "invalid type: integer `1`, expected a string"},
    };
    for (const auto& [text, kind, message] : cases) {
        expect_error(read_marker(parsed(text)), kind, message, text);
    }
}

TEST(JsonRecords, ObjectOnlyForm) {
    // The array has two values, just as many as the record has keys, so it is the form that is
    // refused and not the length. The message accordingly speaks of an object alone.
    Value array = parsed("[1, 2]");
    expect_error(Fields::take(array, CLIP_FORM), ErrorKind::WrongType,
                 "invalid type: array, expected a Clip object", "array");
}

TEST(JsonRecords, RepeatedKeyInATreeBuiltOtherwise) {
    // Parsed text never repeats a key, but a tree can be built with one.
    Value object = Value::object();
    // Going through the underlying container appends members without a look at the names already
    // there. Insertion through the object itself would not add a second `id`.
    auto& members = static_cast<Value::object_t::Container&>(object.get_ref<Value::object_t&>());
    members.emplace_back("id", Value(1));
    members.emplace_back("other", Value(2));
    members.emplace_back("id", Value(3));
    expect_error(Fields::take(object, CLIP_FORM), ErrorKind::RepeatedKey, "duplicate field `id`",
                 "repeated id");
    // An unknown key may repeat; it is not read.
    members.pop_back();
    members.emplace_back("other", Value(4));
    EXPECT_TRUE(Fields::take(object, CLIP_FORM).has_value());
}

TEST(JsonRecords, UnknownMembersKeepTheirOrder) {
    // Known and unknown members take turns here, so the leftover object has to close the gaps and
    // still list `z`, `a` and `m` in that order.
    Value object = parsed(R"({"z": 1, "id": 2, "a": [3], "gain_db": 0.5, "m": null})");
    auto fields = Fields::take(object, CLIP_FORM);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(to_text(fields->unknown_members()), R"({"z":1,"a":[3],"m":null})");
    // The values of an array have no names, so there can be no unknown members and the result is
    // empty.
    Value array = parsed(R"(["a", 1])");
    auto from_array = Fields::take(array, MARKER_FORM);
    ASSERT_TRUE(from_array.has_value());
    EXPECT_TRUE(from_array->unknown_members().empty());
}

}  // namespace
}  // namespace base::json
