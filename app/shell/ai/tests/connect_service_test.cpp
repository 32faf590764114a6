/*
 * Checks the settings page through which a user turns the assistant connection on and registers
 * this program with an assistant. PageFixture points the environment at a scratch folder, installs
 * a session and takes the page from it. The tests then drive the page and compare its notice, its
 * state and the bytes of the configuration file. Two tests at the end call the text builder and
 * the temporary-place check directly, without a page.
 */
#include "app/shell/ai/connect_service.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/services/app_info.hpp"
#include "app/shell/ai/session.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/testing/test_app.hpp"

namespace shell::ai {
namespace {

// Reads in binary so that comparisons are byte for byte, with no newline translation. A file that
// can't be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The environment has to be in place before the session is installed and the page is fetched, so
// that neither can pick up the folders of the person running the tests.
struct PageFixture {
    PageFixture() {
        environment.set("XDG_DATA_HOME", scratch.path() / "share");
        environment.set("XDG_CONFIG_HOME", scratch.path() / "config");
        environment.set("CODEX_HOME", codex());
        environment.set("XDG_RUNTIME_DIR", scratch.path());
        // A temporary folder of the test's own, which holds no program: the
        // page refuses to set up a program that runs from the temporary
        // folder, and this test's own may lie there with its checkout.
        environment.set("TMPDIR", scratch.path() / "tmp");
        std::filesystem::create_directories(scratch.path() / "tmp");
        std::filesystem::create_directories(codex());
        services::set_app(services::APP_INFO);
        // The host reports no main window, so these tests cover a page that works without one.
        session = install_session(app, SessionHost{.main_window = [](fw::App&) {
                                      return std::optional<fw::AnyWindowHandle>();
                                  }});
        page = settings::ai_connect(app);
    }

    std::filesystem::path codex() const { return scratch.path() / "codex"; }
    std::filesystem::path codex_config() const { return codex() / "config.toml"; }
    // An absent notice reads as an empty string, which keeps the comparisons below plain string
    // checks.
    std::string notice() const { return page->state().notice.value_or(""); }

    // Members are destroyed in reverse order: the page, session and app go first, while the
    // scratch folder and the environment changes are still there.
    base::testing_support::EnvironmentChanges environment;
    base::testing_support::ScratchFolder scratch;
    fw::testing::TestApp app;
    std::optional<fw::Entity<Session>> session;
    std::shared_ptr<settings::AiConnect> page;
};

TEST(SetupPage, TheSessionServesThePage) {
    PageFixture f;
    ASSERT_NE(f.page, nullptr);
    EXPECT_FALSE(f.page->state().on);
    f.page->set_on(true, f.app);
    EXPECT_TRUE(f.page->state().on);
    // Sets the allowance on the session itself, as an approval for the session would, so that the
    // page has something to withdraw.
    f.session->update(f.app,
                      [](Session& s, fw::Context<Session>&) { s.allowed_for_session = true; });
    f.page->ask_every_time(f.app);
    EXPECT_FALSE(f.page->state().allowed_for_session);
    f.page->set_on(false, f.app);
    EXPECT_FALSE(f.page->state().on);
}

TEST(SetupPage, CodexSetUpThenRemoveLeavesTheRestAsItWas) {
    PageFixture f;
    const std::string others = "model = \"o3\"\n\n[mcp_servers.other]\ncommand = \"x\"\n";
    std::ofstream(f.codex_config()) << others;
    // Plants a kept status with the current time. The setup must discard it, since it was taken
    // before the file changed.
    f.page->kept_statuses() = settings::KeptStatuses{{}, f.app.now()};

    // The flag chooses the direction: true writes our entry, false takes it out.
    f.page->run_setup(assistant::registration::Assistant::Codex, true, f.app);
    EXPECT_EQ(f.notice(), "Done. Restart Codex to finish.");
    EXPECT_FALSE(f.page->kept_statuses().has_value());
    const std::string set_up = read_file(f.codex_config());
    EXPECT_NE(set_up.find("[mcp_servers.zelm-sound]"), std::string::npos) << set_up;
    // The other server's table has to survive the setup, because the file belongs to the user and
    // is edited, not replaced.
    EXPECT_NE(set_up.find("[mcp_servers.other]"), std::string::npos);

    f.page->run_setup(assistant::registration::Assistant::Codex, false, f.app);
    EXPECT_EQ(f.notice(), "Removed. Restart Codex to finish.");
    const std::string removed = read_file(f.codex_config());
    EXPECT_EQ(removed.find("zelm-sound"), std::string::npos) << removed;

    // Nothing of ours left: removing again leaves the file byte for byte.
    f.page->run_setup(assistant::registration::Assistant::Codex, false, f.app);
    EXPECT_EQ(read_file(f.codex_config()), removed);
    EXPECT_EQ(f.notice(), "Removed. Restart Codex to finish.");
}

TEST(SetupPage, RemovePassesOverLinksAndFolders) {
    PageFixture f;
    const auto real = f.scratch.path() / "elsewhere.toml";
    std::ofstream(real) << "[mcp_servers.zelm-sound]\ncommand = \"/x\"\n";
    // The configuration path is now a link to a file elsewhere that does hold our entry. Removal
    // must not follow the link and edit that file, yet it still ends with the usual notice.
    std::filesystem::create_symlink(real, f.codex_config());
    f.page->run_setup(assistant::registration::Assistant::Codex, false, f.app);
    EXPECT_EQ(f.notice(), "Removed. Restart Codex to finish.");
    EXPECT_NE(read_file(real).find("zelm-sound"), std::string::npos);
}

TEST(SetupPage, AFileThatCannotBeChangedIsReported) {
    PageFixture f;
    // The doubled equals sign makes this invalid TOML. Setup can't add a table to a file it can't
    // parse, so it reports the failure and leaves the content alone instead of writing a new file
    // over it.
    std::ofstream(f.codex_config()) << "this is = = not toml\n";
    f.page->run_setup(assistant::registration::Assistant::Codex, true, f.app);
    EXPECT_EQ(f.notice(),
              "The settings of Codex could not be changed. They were left as they were.");
    EXPECT_EQ(read_file(f.codex_config()), "this is = = not toml\n");
}

TEST(SetupPage, CopySettingsFillsTheClipboard) {
    PageFixture f;
    f.page->copy_settings(f.app);
    EXPECT_EQ(f.notice(), "Copied");
    const std::string text = f.app.clipboard_text().value_or("");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the JSON block must come first in the copied text.
    EXPECT_EQ(text.rfind("{\n  \"mcpServers\": {\n    \"zelm-sound\": {\n      \"command\": ", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\n\nClaude Code:\nclaude mcp add zelm-sound -- \""), std::string::npos);
    EXPECT_NE(text.find("\" --mcp\n\nCodex, in ~/.codex/config.toml:\n[mcp_servers.zelm-sound]"),
              std::string::npos)
        << text;
}

TEST(SetupPage, BackslashesAreDoubledOnlyInTheJson) {
    // The C++ literal holds one backslash. JSON needs it escaped, so the first search is for two,
    // written as four; the command line shows the path with its single one.
    const std::string text =
        settings_text(assistant::registration::ServerEntry{"zelm-sound", "/opt/odd\\dir/vantro"});
    EXPECT_NE(text.find("\"command\": \"/opt/odd\\\\dir/vantro\""), std::string::npos) << text;
    EXPECT_NE(text.find("-- \"/opt/odd\\dir/vantro\" --mcp"), std::string::npos) << text;
}

TEST(SetupPage, TemporaryPlaces) {
    struct Case {
        const char* program;
        bool temporary;
    };
    // AppTranslocation is the folder from which macOS runs some downloaded apps, and it counts
    // wherever it stands in the path. "/TMP/Downloads" against "/tmp" shows that the comparison
    // ignores case.
    for (const Case& c :
         {Case{"/Volumes/x/AppTranslocation/y/vantro", true}, Case{"/TMP/Downloads/vantro", true},
          Case{"/tmp/vantro", true}, Case{"/usr/bin/vantro", false}}) {
        EXPECT_EQ(runs_from_temporary_place(
                      assistant::registration::ServerEntry{"zelm-sound", c.program}, "/tmp"),
                  c.temporary)
            << c.program;
    }
    // With no server entry there is no program path to judge, and the answer is false.
    EXPECT_FALSE(runs_from_temporary_place(std::nullopt, "/tmp"));
}

}  // namespace
}  // namespace shell::ai
