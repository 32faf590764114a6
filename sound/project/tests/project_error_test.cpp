/*
 * Pins the readable text of ProjectError and its debug form, on one line and spread over several.
 * Each row of the table goes through text(), the fmt formatter and debug_text(), so the first two
 * cannot drift apart; two further tests cover the pretty form and an I/O error that has no text of
 * its own.
 */
#include "sound/project/project_error.hpp"

#include <gtest/gtest.h>

namespace project {
namespace {

TEST(ProjectError, DisplayAndDebugTexts) {
    struct Case {
        ProjectError error;
        std::string_view text;
        std::string_view debug;
    };
    // The second WrongFormat row holds a quote, a backslash and a line end, and both texts must
    // show them escaped. The expected strings are raw literals, so the \n there is a backslash and
    // the letter n.
    const Case cases[] = {
        {{ProjectError::Io{base::IoError::of(std::errc::is_a_directory, "the target is a folder")}},
         "the target is a folder",
         R"(Io("the target is a folder"))"},
        {{ProjectError::NotAContainer{}}, "not a project file", "NotAContainer"},
        {{ProjectError::WrongFormat{"other", "sound"}},
         R"(a project file of "other", not "sound")",
         R"(WrongFormat { found: "other", expected: "sound" })"},
        {{ProjectError::WrongFormat{"a\"b\\c\n", "sound"}},
         R"(a project file of "a\"b\\c\n", not "sound")",
         R"(WrongFormat { found: "a\"b\\c\n", expected: "sound" })"},
        {{ProjectError::TooNew{3}}, "needs a newer version (format 3)", "TooNew { needs: 3 }"},
        {{ProjectError::Damaged{"no manifest"}},
         "damaged: no manifest",
         R"(Damaged("no manifest"))"},
        {{ProjectError::Limit{"too many entries"}},
         "over a limit: too many entries",
         R"(Limit("too many entries"))"},
        {{ProjectError::Migration{1, "the document is not an object"}},
         "could not upgrade from format 1: the document is not an object",
         R"(Migration { from: 1, message: "the document is not an object" })"},
    };
    for (const auto& [error, text, debug] : cases) {
        EXPECT_EQ(error.text(), text);
        EXPECT_EQ(fmt::format("{}", error), text);
        EXPECT_EQ(error.debug_text(), debug);
    }
}

TEST(ProjectError, PrettyDebugFormPutsOneFieldALine) {
    // The outer parentheses keep the comma between 1 and "x" from splitting the macro's arguments,
    // since the preprocessor does not group by braces.
    EXPECT_EQ((ProjectError{ProjectError::Migration{1, "x"}}.debug_text(true)),
              "Migration {\n    from: 1,\n    message: \"x\",\n}");
    EXPECT_EQ((ProjectError{ProjectError::Damaged{"x"}}.debug_text(true)),
              "Damaged(\n    \"x\",\n)");
    EXPECT_EQ((ProjectError{ProjectError::NotAContainer{}}.debug_text(true)), "NotAContainer");
}

TEST(ProjectError, IoWithoutOwnTextUsesTheSystemText) {
    ProjectError error{ProjectError::Io{base::IoError::of(std::errc::no_such_file_or_directory)}};
    EXPECT_EQ(error.text(), "No such file or directory");
}

}  // namespace
}  // namespace project
