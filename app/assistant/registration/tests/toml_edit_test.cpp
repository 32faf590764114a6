/*
 * Checks edits of TOML settings to the byte: a text is parsed into a Document, one table is set or
 * removed, and the whole resulting text is compared, so a lost comment, blank line or line break
 * fails a test. The tests that set a table share one list of fields and the section text it must
 * print as. The rest cover lookups by key, the printed form of keys and values, and the refusal of
 * invalid text. No test leaves a Document to another, so their order is free.
 */
#include "app/assistant/registration/toml_edit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assistant::registration::toml_edit {
namespace {

const std::vector<Field> FIELDS{{"command", std::string("/bin/x")},
                                {"args", std::vector<std::string>{"--mcp"}},
                                {"n", std::int64_t{900}}};
// Must spell FIELDS exactly as the printer does, in the same order and with plain line feeds; a
// change to one needs the same change to the other.
constexpr std::string_view SECTION =
    "[servers.ours]\ncommand = \"/bin/x\"\nargs = [\"--mcp\"]\nn = 900\n";

// An empty `after` stands for the outcome where `before` stays whole and is followed by one blank
// line and SECTION. This holds only for a `before` that ends in a line break.
struct Case {
    const char* what;
    std::string before;
    std::string after;
};

// Texts that look like headers or keys without being them, and keys written
// in every form, must be told apart by the scanner.
TEST(TomlEdit, SetTableFindsItemsInEveryForm) {
    const std::vector<Case> cases{
        {"strings holding brackets and quotes",
         "a = \"x\\\"[servers.ours]\"\nb = '''\n[servers.ours]\n'''''\nc = \"\"\"q\\\"\"\"\"\"\n",
         ""},
        {"arrays over lines with comments and inline tables",
         "a = [ # c\n  { k = [1, 2] },\n  # [servers.ours]\n  {},\n]\n", ""},
        {"dates with a space and other scalars",
         "d = 1979-05-27 07:32:00.5-07:00\ne = 1e3\nf = inf\ng = true\n", ""},
        {"a header with spaces and quotes names our table",
         "[ servers . \"ours\" ]\nold = 1\n\n[next]\n", std::string(SECTION) + "\n[next]\n"},
        {"a quoted key with an escape names our table", "[servers]\n\"our\\u0073\" = 1\nkeep = 2\n",
         "[servers]\nkeep = 2\n\n" + std::string(SECTION)},
        {"an array of tables of our name", "[[servers.ours]]\nx = 1\n\n[[servers.ours]]\nx = 2\n",
         std::string(SECTION)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = Document::parse(c.before);
        ASSERT_TRUE(document.has_value()) << document.error();
        auto done = document->set_table("servers", "ours", FIELDS);
        ASSERT_TRUE(done.has_value()) << done.error();
        const std::string expected =
            c.after.empty() ? c.before + "\n" + std::string(SECTION) : c.after;
        EXPECT_EQ(document->text(), expected);
        EXPECT_EQ(document->string_at({"servers", "ours", "command"}), "/bin/x");
    }
}

TEST(TomlEdit, KeepsTheFilesLineBreaks) {
    auto document = Document::parse("# c\r\n[a]\r\nx = 1\r\n");
    ASSERT_TRUE(document && document->set_table("servers", "ours", FIELDS));
    EXPECT_EQ(document->text(),
              "# c\r\n[a]\r\nx = 1\r\n\r\n[servers.ours]\r\ncommand = \"/bin/x\"\r\nargs = "
              "[\"--mcp\"]\r\nn = 900\r\n");
}

// The table is spread over a dotted pair under its parent and a sub-table with its own header.
// Removing that section takes one of the two blank lines around it, so a single one still
// separates the neighbours.
TEST(TomlEdit, RemovesEveryPieceOfTheTable) {
    auto document = Document::parse(
        "keep = 0\n[servers]\nours.b = 2\nother = 3\n\n[servers.ours.sub]\nc = "
        "4\n\n"
        "[servers.other2]\nd = 5\n");
    ASSERT_TRUE(document.has_value());
    auto removed = document->remove("servers", "ours");
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_TRUE(*removed);
    EXPECT_EQ(document->text(), "keep = 0\n[servers]\nother = 3\n\n[servers.other2]\nd = 5\n");
    // Removing what is not there gives the value false, not an error, whether the name or its
    // parent is missing.
    EXPECT_EQ(document->remove("servers", "ours"), false);
    EXPECT_EQ(document->remove("nothing", "ours"), false);
}

TEST(TomlEdit, KindsOfTopLevelKeys) {
    auto document = Document::parse("s = 1\ni = {}\n[t.u]\n[[a]]\n");
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->kind_of("s"), Kind::Other);
    EXPECT_EQ(document->kind_of("i"), Kind::InlineTable);
    // `t` has no header of its own: `[t.u]` creates it implicitly, and that counts as a table.
    EXPECT_EQ(document->kind_of("t"), Kind::Table);
    EXPECT_EQ(document->kind_of("a"), Kind::Other);
    EXPECT_EQ(document->kind_of("none"), Kind::Absent);
    EXPECT_EQ(document->string_at({"s", "x"}), std::nullopt);
}

TEST(TomlEdit, DefaultFormsOfNewItems) {
    EXPECT_EQ(format_key("zelm-sound_2"), "zelm-sound_2");
    EXPECT_EQ(format_key("a b"), "\"a b\"");
    EXPECT_EQ(format_key(""), "\"\"");
    EXPECT_EQ(format_value(std::string("q\"\\\t\x01\x7f é")), "\"q\\\"\\\\\\t\\u0001\\u007F é\"");
    EXPECT_EQ(format_value(std::int64_t{-5}), "-5");
    EXPECT_EQ(format_value(std::vector<std::string>{"a", "b"}), "[\"a\", \"b\"]");
    EXPECT_EQ(format_value(std::vector<std::string>{}), "[]");
}

TEST(TomlEdit, RefusesTextThatIsNotToml) {
    for (const std::string text : {"a = ", "[a\n", "a = 1\na = 2\n", "a = \"\\x\"\n"}) {
        auto document = Document::parse(text);
        ASSERT_FALSE(document.has_value()) << text;
        EXPECT_NE(document.error().find(" at line "), std::string::npos) << document.error();
    }
}

}  // namespace
}  // namespace assistant::registration::toml_edit
