/*
 * Pins down how the command line is read at start-up: which role the process takes, and which
 * arguments count as files to open. The role cases are a plain table; the file cases need real
 * files, folders and links, since the choice depends on what exists on disk.
 */
#include "app/services/startup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/tests/scratch_folder.hpp"

namespace {

using base::testing_support::ScratchFolder;
using services::Role;

struct RoleCase {
    std::vector<std::string> arguments;
    Role role;
    std::optional<std::string> report_path;
};

TEST(ChooseRole, FollowsTheCommandLineRules) {
    // The first element is the program name and is not read as an option. --mcp counts only
    // directly after it and then wins, while --selftest counts at any later place and takes the
    // next argument as its report path, an empty one meaning none. Spelling must match exactly,
    // including case and spaces.
    const RoleCase cases[] = {
        {{"vantro"}, Role::Editor, std::nullopt},
        {{}, Role::Editor, std::nullopt},
        {{"vantro", "--mcp"}, Role::Bridge, std::nullopt},
        {{"vantro", "--mcp", "--selftest", "r.txt"}, Role::Bridge, std::nullopt},
        {{"vantro", "a.wav", "--mcp"}, Role::Editor, std::nullopt},
        {{"vantro", "a.wav", "--mcp", "--selftest"}, Role::SelfTest, std::nullopt},
        {{"vantro", "--selftest"}, Role::SelfTest, std::nullopt},
        {{"vantro", "x", "--selftest", "report.txt", "y"}, Role::SelfTest, "report.txt"},
        {{"vantro", "--selftest", ""}, Role::SelfTest, std::nullopt},
        {{"vantro", "--SELFTEST", "--Mcp"}, Role::Editor, std::nullopt},
        {{"--selftest"}, Role::Editor, std::nullopt},
        {{"vantro", " --mcp"}, Role::Editor, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto command = services::choose_role(c.arguments);
        std::string shown;
        // The brackets make empty arguments and stray spaces visible in a failure message, as in
        // [vantro][ --mcp].
        for (const auto& argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        EXPECT_EQ(command.role, c.role) << shown;
        EXPECT_EQ(command.report_path, c.report_path) << shown;
    }
}

TEST(FileArguments, OnlyExistingEntriesOtherThanFoldersInOrder) {
    ScratchFolder scratch;
    base::testing_support::write_text(scratch / "b.wav", "");
    base::testing_support::write_text(scratch / "a.wav", "");
    std::filesystem::create_directory(scratch / "folder");
    // The link targets are relative, so they resolve inside the scratch folder, where "nowhere"
    // does not exist.
    ASSERT_EQ(::symlink("a.wav", (scratch / "to-file").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (scratch / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("folder", (scratch / "to-folder").c_str()), 0);
    const auto at = [&](const char* name) { return (scratch / name).string(); };
    const std::vector<std::string> arguments{
        "vantro",      at("b.wav"),    at("folder"),    at("missing.wav"), "--demo",
        at("to-file"), at("dangling"), at("to-folder"), at("a.wav"),       at("b.wav")};
    // Links are judged by their target but returned under their own path, and a file named twice
    // stays in the list twice.
    EXPECT_EQ(services::file_arguments(arguments),
              (services::inbox::Paths{at("b.wav"), at("to-file"), at("a.wav"), at("b.wav")}));
}

TEST(FileArguments, TheProgramPathIsNeverOne) {
    ScratchFolder scratch;
    // The file exists, so only its place as the first argument keeps it out.
    base::testing_support::write_text(scratch / "program", "");
    EXPECT_TRUE(
        services::file_arguments(std::vector<std::string>{(scratch / "program").string()}).empty());
}

}  // namespace
