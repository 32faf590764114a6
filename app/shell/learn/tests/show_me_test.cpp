// "Show me" over the editor core with its services faked, on the test
// app's virtual clock: the practice file asked for, the wait for it, and
// the coach mark.
#include "app/shell/learn/show_me.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/shell/learn/catalogue.hpp"
#include "app/shell/learn/tests/panel_fixture.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace shell::learn::testing {
namespace {

using namespace std::chrono_literals;
using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;
using sound_app::editor::OpenDocument;

// What one coach mark received, with the number of open documents at that moment, which shows
// whether it waited for the practice file.
struct Shown {
    std::string target;
    std::string title;
    std::string body;
    Prepare prepare;
    std::size_t documents;
};

// Replaces the practice services with fakes that note each call in asked or shown. The harness
// runs on the editor fixture's app, so one virtual clock drives both the window and the wait.
class ShowMeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only a downgraded handle is stored; fx keeps the editor itself.
        fx.app.set_global(EditorGlobal{fx.editor->downgrade()});
        fx.app.set_global(Practice{
            .open_sample =
                [this](std::string_view id, fw::Window&, fw::App&) {
                    // Noted before the outcome is decided, so refused samples appear in asked too.
                    asked.emplace_back(id);
                    // A refusal, in contrast to opens_at_once being false, where the request is
                    // accepted but no document ever arrives.
                    if (id == "no-such-sample") {
                        return false;
                    }
                    if (opens_at_once) {
                        add_document();
                    }
                    return true;
                },
            .new_voice_file =
                [this](fw::Window&, fw::App&) {
                    asked.emplace_back("new voice file");
                    add_document();
                },
            .show_tour_step =
                [this](const ShowMe& show_me, ui::chrome::tour::TourStep step, fw::Window&,
                       fw::App& app) {
                    shown.push_back({*step.anchor, *step.title, *step.body, show_me.prepare,
                                     fx.editor->read(app).documents.size()});
                },
        });
    }

    // Adds one document to the editor, the change that ends the wait early.
    void add_document() {
        fx.update([](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(sound_app::editor::testing::file_with_markers(
                                 sound_app::editor::testing::steady_audio(1, 480), {}),
                             std::nullopt, "practice", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
    }

    // The id must be in the catalogue, because the search result is dereferenced directly. The
    // reference points into guides and lives as long as the fixture.
    const Guide& guide(std::string_view id) {
        return *std::ranges::find_if(guides, [&](const Guide& g) { return *g.id == id; });
    }

    // Comes before the app, so the app is built with the fresh data folder in place.
    DataFolder folder;
    sound_app::editor::testing::EditorFixture fx;
    ViewHarness harness{fx.app};
    std::vector<Guide> guides = catalogue();
    std::vector<std::string> asked;
    std::vector<Shown> shown;
    // Set to false by tests that need the wait to run its full length.
    bool opens_at_once = true;
};

TEST_F(ShowMeTest, TheButtonOpensTheSampleAndPointsOnceItIsOpen) {
    auto panel = LearnPanel::create(fx.app, Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {380, 1200});
    open_guide(fx.app, panel, "fix");
    window.click(window.find("learn-show-me").point(0.5f, 0.5f));
    EXPECT_EQ(asked, (std::vector<std::string>{"two-voices"}));
    // The fake has already added the document, yet nothing is shown during the click: the editor
    // is first looked at one check interval later.
    EXPECT_TRUE(shown.empty());
    fx.app.advance_clock(PRACTICE_CHECK_EVERY);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].target, "panel");
    EXPECT_EQ(shown[0].title, "Fix my recording");
    EXPECT_EQ(shown[0].body, "One click for a cleaner, clearer voice at the loudness you chose.");
    EXPECT_EQ(shown[0].prepare, Prepare::FixesTab);
    // The document was there before the mark pointed into the editor.
    EXPECT_EQ(shown[0].documents, 1u);
    // The panel stays on the guide.
    EXPECT_EQ(text_of(window.find("learn-position")), "Guide 5 of 13");
}

// "record" has no recording to load, so it goes through new_voice_file and not open_sample. The
// wait afterwards is the same.
TEST_F(ShowMeTest, RecordMakesANewVoiceFileAndPointsAtTheTransport) {
    // An empty window is enough, as open_sample is called directly without a panel.
    ViewWindow window = harness.open({200, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    window.update([&](auto&, fw::Window& w, auto& cx) {
        open_sample(*guide("record").show_me, w, cx.app());
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"new voice file"}));
    fx.app.advance_clock(PRACTICE_CHECK_EVERY);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].target, "transport");
    EXPECT_EQ(shown[0].title, "Record");
}

// A sample that cannot be opened is logged once but doesn't cancel the coach mark; it only makes
// it come after the last check.
TEST_F(ShowMeTest, WithoutANewDocumentTheCoachMarkFollowsAfterFiveSeconds) {
    opens_at_once = false;
    ViewWindow window = harness.open({200, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    // A copy, so that the changed sample leaves the catalogue's guide as it was.
    ShowMe missing = *guide("ringtone").show_me;
    missing.sample = "no-such-sample";
    base::testing_support::start_capturing_log();
    window.update([&](auto&, fw::Window& w, auto& cx) { open_sample(missing, w, cx.app()); });
    const auto records = base::testing_support::take_captured_log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "shell::learn");
    EXPECT_EQ(records[0].message, "no sample no-such-sample");
    // The full wait is the interval times the number of checks. One millisecond before its end
    // nothing may show; the next one brings the mark.
    fx.app.advance_clock(PRACTICE_CHECK_EVERY * PRACTICE_CHECKS - 1ms);
    EXPECT_TRUE(shown.empty());
    fx.app.advance_clock(1ms);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].target, "editor");
    EXPECT_EQ(shown[0].title, "Select about 30 seconds");
    EXPECT_EQ(shown[0].documents, 0u);
}

TEST_F(ShowMeTest, TheCoachMarkSpeaksTheLanguageOfTheMomentItShows) {
    opens_at_once = false;
    ViewWindow window = harness.open({200, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    window.update(
        [&](auto&, fw::Window& w, auto& cx) { open_sample(*guide("play").show_me, w, cx.app()); });
    // The language changes after the request but before the mark. The German texts below prove
    // that the wording is looked up when the mark shows, not when the sample is asked for.
    i18n::language::store(1);
    fx.app.advance_clock(5s);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Abspielen");
    EXPECT_EQ(shown[0].body,
              "Spielt ab der Abspielposition oder die Auswahl. Erneut drücken zum Anhalten.");
}

// Covers two ways to lose the target: the window closes during the wait, or there is no editor to
// begin with.
TEST_F(ShowMeTest, AClosedWindowOrNoEditorShowsNothing) {
    opens_at_once = false;
    {
        ViewWindow window =
            harness.open({200, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
        window.update([&](auto&, fw::Window& w, auto& cx) {
            open_sample(*guide("fix").show_me, w, cx.app());
        });
        window.request_close();
    }
    // Six seconds go past the five-second limit, so a late mark would have shown by now.
    fx.app.advance_clock(6s);
    EXPECT_TRUE(shown.empty());
    // An empty handle means no editor, and then not even the sample is asked for.
    fx.app.set_global(EditorGlobal{});
    ViewWindow window = harness.open({200, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    // Drops the request made by the first half, so the check below sees only the second.
    asked.clear();
    window.update(
        [&](auto&, fw::Window& w, auto& cx) { open_sample(*guide("fix").show_me, w, cx.app()); });
    fx.app.advance_clock(6s);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace shell::learn::testing
