/*
 * Checks how a TOML model list is read and which lists are refused. Most tests take one valid
 * text, change a single piece of it and compare the resulting message, so a wording or an order of
 * checks that changes shows up here. Parsing goes in steps: size, then syntax, then keys and value
 * types with their place in the text, then the rules on the values, where the first broken one is
 * reported. The last part covers the list a program loads for itself, which a file named in the
 * environment can replace.
 */
#include "app/speech/manifest.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "base/testing/environment/environment.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Must stay above VALID and the other constants built from it: objects at this level are
// initialised from top to bottom.
const std::string DIGEST(64, 'a');

// Valid, yet at several limits: a size of 4294967296 is the largest allowed, quality 255 the
// highest, empty licence, project and source texts pass, one file name appears twice with
// different platforms, and a model needs one listed later. The text is a format string, so a
// literal brace added to it must be doubled. Other tests count its lines and search for its
// pieces, so a change here can move their results.
const std::string VALID = fmt::format(R"(format = 1
base_url = "https://models.example/v1"

[[model]]
id = "speech-base"
name = "base"
version = "1.0"
kind = "speech"
needs = "runtime"
licence = "MIT"
weights_licence = "MIT"
project = "https://example.org/base"
source = "example"

[[model.file]]
name = "model.bin"
size = 10
sha256 = "{0}"

[[model.file]]
name = "model.bin"
platform = "linux-x86_64"
size = 4294967296
sha256 = "{0}"
archive_sha256 = "{0}"

[[model]]
id = "runtime"
name = "runtime_2"
version = "2"
kind = "runtime"
quality = 255
licence = ""
weights_licence = "Apache-2.0"
project = ""
source = ""

[[model.file]]
name = "lib.so"
size = 1
sha256 = "{0}"
)",
                                      DIGEST);

// Changes the first match only, which matters for pieces such as name = "model.bin" that occur
// twice. A piece that is not found fails the test with its text, and the replace call then throws
// std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Gives "parsed" for a good list, so that success and failure can be compared as plain strings.
std::string error_of(const std::string& text) {
    auto list = ml::ModelList::parse(text);
    return list ? std::string("parsed") : list.error().display();
}

TEST(ModelList, ReadsAValidListAsWritten) {
    auto list = ml::ModelList::parse(VALID);
    ASSERT_TRUE(list) << list.error().display();
    EXPECT_EQ(list->format, 1U);
    EXPECT_EQ(list->base_url, "https://models.example/v1");
    ASSERT_EQ(list->model.size(), 2U);
    const ml::Model& base = list->model[0];
    EXPECT_EQ(base.id, "speech-base");
    EXPECT_EQ(base.version, "1.0");
    EXPECT_EQ(base.kind, ml::Kind::Speech);
    // The first model leaves quality out, and 0 is what it then gets.
    EXPECT_EQ(base.quality, 0);
    EXPECT_EQ(base.needs, "runtime");
    ASSERT_EQ(base.file.size(), 2U);
    EXPECT_EQ(base.file[0].platform, std::nullopt);
    EXPECT_EQ(base.file[1].platform, "linux-x86_64");
    // 2 to the power of 32, one more than a 32-bit number can hold, so the size must be read and
    // kept in 64 bits.
    EXPECT_EQ(base.file[1].size, 4'294'967'296ULL);
    EXPECT_EQ(base.file[1].archive_sha256, DIGEST);
    EXPECT_EQ(list->model[1].kind, ml::Kind::Runtime);
    EXPECT_EQ(list->model[1].quality, 255);
    EXPECT_EQ(list->model[1].licence, "");
}

TEST(ModelList, ByteOrderMarkIsSkipped) {
    // The three bytes are the UTF-8 byte order mark, and the whole results are compared, not just
    // their success.
    EXPECT_EQ(ml::ModelList::parse("\xEF\xBB\xBF" + VALID), ml::ModelList::parse(VALID));
}

TEST(ModelList, SizeLimitIsExact) {
    // Padding with a TOML comment keeps the text valid.
    std::string at_limit = VALID + "#";
    // VALID ends with a line break, so the # starts a comment line of its own and the padding up
    // to the limit stays inside it. One byte more must fail on size alone.
    at_limit.resize(ml::MAX_MANIFEST_BYTES, 'x');
    EXPECT_EQ(error_of(at_limit), "parsed");
    EXPECT_EQ(error_of(at_limit + "x"), "the model list is damaged: too large");
}

// One change to VALID and the rule it breaks. The label becomes part of the test's name, so it
// must be unique in its suite and hold only letters, digits and underscores.
struct Case {
    const char* label;
    std::string from;
    std::string to;
    std::string message;  // after "the model list is damaged: "
};

class Malformed : public ::testing::TestWithParam<Case> {};

// The whole message is compared, so a list that breaks two rules also fixes which one is checked
// first.
TEST_P(Malformed, FailsWithTheFirstBrokenRule) {
    const Case& c = GetParam();
    EXPECT_EQ(error_of(replaced(VALID, c.from, c.to)), "the model list is damaged: " + c.message);
}

// Pieces of VALID that replaced looks for; they must match its text exactly, line break included.
const std::string BASE_MODEL = "id = \"speech-base\"";
// The size belongs to the piece: in the second model.bin entry a platform line follows the name,
// so only the first entry matches.
const std::string FIRST_FILE = "name = \"model.bin\"\nsize = 10";

// format_wins breaks two rules and expects the format to be reported before the base url.
// same_name repeats a name, not an id, but the message gives the later model's id. needs_chain
// makes the runtime need speech-base in turn: a needed model may not need another, and the first
// model is blamed. file_size_over is one byte past the limit of 4294967296. same_platform drops
// the only platform line, leaving two model.bin entries that nothing tells apart.
INSTANTIATE_TEST_SUITE_P(
    Rules, Malformed,
    ::testing::Values(
        Case{"format", "format = 1", "format = 2", "format 2"},
        Case{"format_wins", "format = 1\nbase_url = \"https://models.example/v1\"",
             "format = 2\nbase_url = \"http://models.example\"", "format 2"},
        Case{"plain_http", "https://models.example/v1", "http://models.example/v1",
             "base url http://models.example/v1"},
        Case{"trailing_slash", "https://models.example/v1", "https://models.example/v1/",
             "base url https://models.example/v1/"},
        Case{"capital_scheme", "https://models.example/v1", "HTTPS://models.example/v1",
             "base url HTTPS://models.example/v1"},
        Case{"scheme_alone", "https://models.example/v1", "https://", "base url https://"},
        Case{"same_name", "name = \"runtime_2\"", "name = \"base\"", "runtime twice"},
        Case{"id_49", BASE_MODEL, "id = \"" + std::string(49, 'a') + "\"",
             "names of " + std::string(49, 'a')},
        Case{"id_upper", BASE_MODEL, "id = \"Speech\"", "names of Speech"},
        Case{"id_underscore", BASE_MODEL, "id = \"speech_base\"", "names of speech_base"},
        Case{"id_empty", BASE_MODEL, "id = \"\"", "names of "},
        Case{"name_dot", "name = \"base\"", "name = \".base\"", "names of speech-base"},
        Case{"name_dots_only", "name = \"base\"", "name = \"..\"", "names of speech-base"},
        Case{"name_slash", "name = \"base\"", "name = \"a/b\"", "names of speech-base"},
        Case{"name_space", "name = \"base\"", "name = \"a b\"", "names of speech-base"},
        Case{"name_non_ascii", "name = \"base\"", "name = \"bäse\"", "names of speech-base"},
        Case{"name_97", "name = \"base\"", "name = \"" + std::string(97, 'b') + "\"",
             "names of speech-base"},
        Case{"version_dot", "version = \"1.0\"", "version = \".1\"", "names of speech-base"},
        Case{"needs_self", "needs = \"runtime\"", "needs = \"speech-base\"",
             "speech-base needs speech-base"},
        Case{"needs_missing", "needs = \"runtime\"", "needs = \"nothing\"",
             "speech-base needs nothing"},
        Case{"needs_empty", "needs = \"runtime\"", "needs = \"\"", "speech-base needs "},
        Case{"needs_chain", "kind = \"runtime\"", "kind = \"runtime\"\nneeds = \"speech-base\"",
             "speech-base needs runtime"},
        Case{"file_size_0", FIRST_FILE, "name = \"model.bin\"\nsize = 0",
             "model.bin in speech-base"},
        Case{"file_size_over", FIRST_FILE, "name = \"model.bin\"\nsize = 4294967297",
             "model.bin in speech-base"},
        Case{"file_name", FIRST_FILE, "name = \"..\"\nsize = 10", ".. in speech-base"},
        Case{"sha_upper", "size = 1\nsha256 = \"" + DIGEST + "\"",
             "size = 1\nsha256 = \"" + std::string(64, 'A') + "\"", "lib.so in runtime"},
        Case{"sha_63", "size = 1\nsha256 = \"" + DIGEST + "\"",
             "size = 1\nsha256 = \"" + std::string(63, 'a') + "\"", "lib.so in runtime"},
        Case{"sha_65", "size = 1\nsha256 = \"" + DIGEST + "\"",
             "size = 1\nsha256 = \"" + std::string(65, 'a') + "\"", "lib.so in runtime"},
        Case{"archive_sha", "archive_sha256 = \"" + DIGEST + "\"",
             "archive_sha256 = \"" + std::string(64, 'g') + "\"", "model.bin in speech-base"},
        Case{"same_platform", "platform = \"linux-x86_64\"\n", "", "model.bin in speech-base"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ModelList, PlatformsKeepFilesOfOneNameApart) {
    // Same name with another platform passes; so does the same name in another model.
    EXPECT_EQ(
        error_of(replaced(VALID, "platform = \"linux-x86_64\"", "platform = \"windows-x86_64\"")),
        "parsed");
    EXPECT_EQ(error_of(replaced(VALID, "name = \"lib.so\"", "name = \"model.bin\"")), "parsed");
    // Giving the first entry the platform of the second makes the pair equal in both name and
    // platform, and that is refused.
    const std::string both =
        replaced(VALID, FIRST_FILE, "name = \"model.bin\"\nplatform = \"linux-x86_64\"\nsize = 10");
    EXPECT_EQ(error_of(both), "the model list is damaged: model.bin in speech-base");
}

// needs is looked up in the whole list, not just in the models above it.
TEST(ModelList, NeedsMayNameALaterModel) {
    EXPECT_EQ(error_of(VALID), "parsed");  // speech-base needs the later runtime
}

// Builds a block with ids m0, m1 and so on, and files f0, f1 and so on, so that blocks and files
// do not clash unless a test makes them. The model's own keys come before its files because in
// TOML a key after [[model.file]] would belong to that file. Without files the block has nine
// lines, which a test on line numbers relies on.
std::string model_block(int index, int files = 1) {
    std::string text = fmt::format(
        "[[model]]\nid = \"m{0}\"\nname = \"m{0}\"\nversion = \"1\"\nkind = \"speech\"\n"
        "licence = \"\"\nweights_licence = \"\"\nproject = \"\"\nsource = \"\"\n",
        index);
    for (int file = 0; file < files; ++file) {
        text += fmt::format("[[model.file]]\nname = \"f{}\"\nsize = 1\nsha256 = \"{}\"\n", file,
                            DIGEST);
    }
    return text;
}

// Two header lines, then the blocks; with 0 models the text has no model key at all.
std::string list_of(int models, int files = 1) {
    std::string text = "format = 1\nbase_url = \"https://m.example\"\n";
    for (int index = 0; index < models; ++index) {
        text += model_block(index, files);
    }
    return text;
}

// The rules are run model by model in list order. With m0 twice the second model fails as a
// repeat; with M twice the first already fails on its form, so the repeat is not reached.
TEST(ModelList, ALaterModelWithAnEarlierIdFailsAsTwice) {
    EXPECT_EQ(error_of(replaced(list_of(2), "id = \"m1\"", "id = \"m0\"")),
              "the model list is damaged: m0 twice");
    // The same id is found before its form is checked.
    EXPECT_EQ(error_of(replaced(replaced(list_of(2), "id = \"m0\"", "id = \"M\""), "id = \"m1\"",
                                "id = \"M\"")),
              "the model list is damaged: names of M");
}

TEST(ModelList, CountsOfModelsAndFiles) {
    // Both ends of each range: 1 to 64 models in a list, and 1 to 16 files in a model.
    EXPECT_EQ(error_of(list_of(64)), "parsed");
    EXPECT_EQ(error_of(list_of(65)), "the model list is damaged: model count");
    // An empty array is well-formed and gets as far as the count rule, unlike a list with no model
    // key, which fails as a missing key.
    EXPECT_EQ(error_of("format = 1\nbase_url = \"https://m.example\"\nmodel = []\n"),
              "the model list is damaged: model count");
    EXPECT_EQ(error_of(list_of(1, 16)), "parsed");
    EXPECT_EQ(error_of(list_of(1, 17)), "the model list is damaged: files of m0");
    EXPECT_EQ(
        error_of(replaced(list_of(1),
                          "[[model.file]]\nname = \"f0\"\nsize = 1\nsha256 = \"" + DIGEST + "\"\n",
                          "file = []\n")),
        "the model list is damaged: files of m0");
    EXPECT_THAT(
        error_of(replaced(list_of(1),
                          "[[model.file]]\nname = \"f0\"\nsize = 1\nsha256 = \"" + DIGEST + "\"\n",
                          "file = 3\n")),
        StartsWith("the model list is damaged: 'file' must be an array of tables at line 12"));
    // 48 characters is the longest id that passes; the id_49 case above is one over.
    EXPECT_EQ(
        error_of(replaced(list_of(1), "id = \"m0\"", "id = \"" + std::string(48, 'a') + "\"")),
        "parsed");
}

// Failures of the TOML step: the reader's (or our walk's) text with the place.
struct TomlCase {
    const char* label;
    std::string from;
    std::string to;
    // Only the start, since the place in the text follows it.
    std::string message_start;
};

// Kept apart from Malformed because these messages carry a line, which the rules on values do not
// give.
class TomlStep : public ::testing::TestWithParam<TomlCase> {};

TEST_P(TomlStep, FailsInTheReadingStep) {
    const TomlCase& c = GetParam();
    const std::string message = error_of(replaced(VALID, c.from, c.to));
    EXPECT_THAT(message, StartsWith("the model list is damaged: " + c.message_start));
    EXPECT_THAT(message, HasSubstr("line "));
}

// The ranges here are those of the fields: 256 is one past the top of quality, and 4294967296 is
// too large for format to be read at all, while format = 2 reads well and is refused later by a
// rule. Unknown keys are refused at each of the three levels, and names of kinds are matched with
// their case.
INSTANTIATE_TEST_SUITE_P(
    Keys, TomlStep,
    ::testing::Values(
        TomlCase{"unknown_top", "format = 1", "format = 1\ncolour = 3",
                 "unknown key 'colour' in the model list"},
        TomlCase{"unknown_model", BASE_MODEL, BASE_MODEL + "\ncolour = 3",
                 "unknown key 'colour' in a model"},
        TomlCase{"unknown_file", FIRST_FILE, FIRST_FILE + "\ncolour = 3",
                 "unknown key 'colour' in a file"},
        TomlCase{"missing_top", "base_url = \"https://models.example/v1\"\n", "",
                 "missing key 'base_url' in the model list"},
        TomlCase{"missing_model", "source = \"example\"\n", "", "missing key 'source' in a model"},
        TomlCase{"missing_file", "size = 10\n", "", "missing key 'size' in a file"},
        TomlCase{"kind_capital", "kind = \"speech\"", "kind = \"Speech\"",
                 "'kind' must be one of speech, subject, people, language, translate, runtime"},
        TomlCase{"quality_256", "quality = 255", "quality = 256",
                 "'quality' is out of range (256)"},
        TomlCase{"size_negative", "size = 10", "size = -1", "'size' is out of range (-1)"},
        TomlCase{"format_huge", "format = 1", "format = 4294967296",
                 "'format' is out of range (4294967296)"},
        TomlCase{"size_text", "size = 10", "size = \"10\"", "'size' must be an integer"},
        TomlCase{"id_number", BASE_MODEL, "id = 7", "'id' must be a string"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ModelList, SyntaxErrorsComeFirstAndGiveThePlace) {
    // The key given twice is a syntax error even though a rule fails before it.
    const std::string twice =
        replaced(replaced(VALID, "format = 1", "format = 2"), "source = \"example\"",
                 "source = \"example\"\nsource = \"x\"");
    const std::string message = error_of(twice);
    EXPECT_THAT(message, StartsWith("the model list is damaged: "));
    EXPECT_THAT(message, HasSubstr("cannot redefine existing string 'source' at line 14"));
    EXPECT_THAT(error_of("format = = 1"), HasSubstr("line 1"));
    // Leaving model out is an error of its own and is not read as an empty list.
    EXPECT_THAT(error_of("format = 1\nbase_url = \"https://m.example\"\n"),
                HasSubstr("missing key 'model'"));
}

// The TOML reader puts the whole key in its own message, so the cut has to cover texts made by the
// library as well.
TEST(ModelList, TheReadersMessagesAreCutToo) {
    const std::string key(5000, 'k');
    const std::string twice = key + " = 1\n" + key + " = 2\n";
    const std::string message = error_of(twice);
    EXPECT_THAT(message, HasSubstr("…"));
    EXPECT_LT(message.size(), 300U);
}

TEST(ModelList, QuotedValuesAreCut) {
    // Both copies, 200,000 bytes together, have to fit under MAX_MANIFEST_BYTES, or the message
    // would be "too large" and the cut would not be tested.
    const std::string id(100'000, 'a');
    const std::string twice = replaced(replaced(list_of(2), "id = \"m0\"", "id = \"" + id + "\""),
                                       "id = \"m1\"", "id = \"" + id + "\"");
    const std::string message = error_of(twice);
    // The first model's id breaks the form rule before the second repeats it.
    EXPECT_THAT(message, StartsWith("the model list is damaged: names of aaaa"));
    EXPECT_THAT(message, HasSubstr("…"));
    EXPECT_LT(message.size(), 300U);
}

// Here the key is quoted in the message for an unknown key, which is cut more tightly than the 300
// bytes allowed above.
TEST(ModelList, QuotedKeysAreCut) {
    const std::string key(5000, 'k');
    const std::string message =
        error_of(replaced(VALID, "format = 1", "format = 1\n" + key + " = 1"));
    EXPECT_LT(message.size(), 200U);
}

// The checks below expect to run on linux-x86_64, the platform named in VALID.
TEST(ModelList, UsableHereFollowsPlatformsAndNeeds) {
    auto list = ml::ModelList::parse(VALID);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->is_usable_here(list->model[0]));
    // A copy, so the list itself stays whole for the checks that follow.
    ml::Model elsewhere = list->model[1];
    elsewhere.file[0].platform = "Linux-x86_64";  // another platform: case matters
    EXPECT_FALSE(list->is_usable_here(elsewhere));
    ml::Model orphan = list->model[0];
    // The model's own files fit this computer, but what it needs is not in the list, so it cannot
    // be used.
    orphan.needs = "gone";
    EXPECT_FALSE(list->is_usable_here(orphan));
    // The file without a platform fits every computer and the other names this one, so both count.
    EXPECT_EQ(list->model[0].files_for_this_computer().size(), 2U);
    // Both files of speech-base plus the one byte of the runtime it needs: 4294967307 in all,
    // again more than 32 bits hold.
    EXPECT_EQ(list->model[0].download_size(*list), 10 + 4'294'967'296ULL + 1);
    // The result points into the list itself, so it is only good while the list lives and its
    // models are not moved.
    EXPECT_EQ(ml::find_model(*list, "runtime"), &list->model[1]);
    EXPECT_EQ(ml::find_model(*list, "Runtime"), nullptr);
}

// Equal addresses show that the threads got one shared object and not equal copies.
TEST(ModelList, BuiltinLoadsOnceForEveryThread) {
    // Sized in advance, so each thread writes to a slot of its own that does not move; the slots
    // are read only after the joins.
    std::vector<const ml::ModelList*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = &ml::ModelList::builtin(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto* list : seen) {
        EXPECT_EQ(list, seen.front());
    }
}

}  // namespace

namespace {

// Covers the file that VANTRO_MODEL_MANIFEST names in place of the built-in text. The tests call
// load_builtin and not builtin, because builtin keeps its first result for the whole process and
// would hide a later change of the variable.
class NamedManifest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                fmt::format("speech-manifest-{}.toml", ::getpid());
        // A value set in the surrounding shell would otherwise decide what these tests load.
        environment.unset("VANTRO_MODEL_MANIFEST");
    }
    void TearDown() override { std::filesystem::remove(path_); }
    // The stream is a temporary, closed before the variable is set, so a load sees the complete
    // text. Calling it again replaces the earlier text.
    void name_file(const std::string& text) {
        std::ofstream(path_, std::ios::binary) << text;
        environment.set("VANTRO_MODEL_MANIFEST", path_);
    }
    std::filesystem::path path_;
    base::testing_support::EnvironmentChanges environment;
};

// With no file named, the list has no models, and that is an ordinary result here, not an error.
TEST_F(NamedManifest, ThisBuildShipsNoList) {
    EXPECT_TRUE(ml::ModelList::load_builtin().empty());
}

TEST_F(NamedManifest, ANamedFileReplacesTheBuiltInText) {
    name_file(VALID);
    EXPECT_EQ(ml::ModelList::load_builtin(), *ml::ModelList::parse(VALID));
}

// Three ways to fail: a broken rule, bytes that are not UTF-8 and a file that does not exist. Each
// gives an empty list, so a caller gets no error from load_builtin and the log is where the reason
// is found.
TEST_F(NamedManifest, ANamedFileThatFailsGivesNoModels) {
    base::testing_support::start_capturing_log();
    name_file(replaced(VALID, "format = 1", "format = 2"));
    EXPECT_TRUE(ml::ModelList::load_builtin().empty());
    // Taken after the first failure only, so the single record expected belongs to the broken
    // rule.
    const auto records = base::testing_support::take_captured_log();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, base::log::Level::Error);
    EXPECT_EQ(records[0].target, "shell::ml");
    EXPECT_EQ(records[0].message, fmt::format("the model list {} is not used: the model list is "
                                              "damaged: format 2",
                                              path_.string()));
    // The byte 0xff does not occur in UTF-8, so this cannot be read as TOML text.
    name_file("\xff\xfe not text");
    EXPECT_TRUE(ml::ModelList::load_builtin().empty());
    environment.set("VANTRO_MODEL_MANIFEST", "/nonexistent/models.toml");
    EXPECT_TRUE(ml::ModelList::load_builtin().empty());
}

}  // namespace
