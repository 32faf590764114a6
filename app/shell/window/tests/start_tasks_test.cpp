// What the start screen's tasks and a guide's "Show me" do in the editor:
// the document or sheet each task makes, its guide followed only while the
// preferences show guides, and the coach mark after the practice file.

#include <gtest/gtest.h>

#include "app/preferences/persisted.hpp"
#include "app/shell/learn/active_guide.hpp"
#include "app/shell/learn/show_me.hpp"
#include "app/shell/window/start_host.hpp"
#include "app/shell/window/tests/window_fixture.hpp"

namespace shell::window {
namespace {

namespace editor = sound_app::editor;
using testing::WindowFixture;

// Adds to the window fixture what a task needs in place before it starts: the editor as a global
// and preferences with guides switched on. A test that wants them off calls show_guides again
// before it starts a task.
struct StartTasks : WindowFixture {
    explicit StartTasks(testing::Shown shown = testing::Shown::LearnPanel) : WindowFixture(shown) {
        fx.app.set_global(editor::EditorGlobal{fx.editor->downgrade()});
        show_guides(true);
    }
    // Replaces the whole stored preferences with defaults plus this one flag, so any other
    // preference set earlier in a test is lost.
    void show_guides(bool on) {
        Preferences preferences;
        preferences.shell.show_guides = on;
        fx.app.set_global(settings::PreferencesGlobal{settings::persisted(preferences)});
    }
    // Runs the task inside an editor update, as start_task needs both the editor and its context.
    // The tests use 1 for the voiceover, 6 for music under speech and 8 for the tone file.
    void start(std::uint8_t task) {
        fx.update([&](editor::Editor& e, editor::EditorContext& cx) { start_task(e, cx, task); });
    }
    // Turns a missing guide into a plain string, so the tests can compare the result without a
    // null check.
    std::string followed() {
        const auto* guide = learn::active_guide(fx.app);
        return guide == nullptr ? "" : *guide->id;
    }
};

TEST(StartTasks, TheVoiceoverIsAnEmptyMonoRecordingWithItsGuide) {
    StartTasks t;
    t.start(1);
    const auto& made = t.document();
    EXPECT_EQ(made.display_name, "Recording");
    EXPECT_FALSE(made.path.has_value());
    EXPECT_EQ(made.history.length_frames(), 0u);
    // The recording has no frames yet, but its channel count is already settled as one.
    EXPECT_EQ(made.history.audio_file()->audio->channel_count(), 1u);
    EXPECT_EQ(t.followed(), "sound-voiceover");
    ASSERT_EQ(learn::active_guide(t.fx.app)->steps.size(), 4u);
}

TEST(StartTasks, MusicUnderSpeechKeepsTheVoiceAndMusicTracksOfTheEpisode) {
    StartTasks t;
    t.start(6);
    const auto& made = t.document();
    EXPECT_EQ(made.display_name, "Mix music under speech.zsound");
    // std::get throws if the task made a plain audio file instead of a session, which fails the
    // test at this point.
    const auto& session = std::get<session::Session>(made.history.current_state().content);
    std::vector<std::string> tracks;
    for (const auto& track : *session.tracks) {
        tracks.push_back(track->name);
    }
    EXPECT_EQ(tracks, (std::vector<std::string>{"Host", "Guest", "Music"}));
    // The count is asserted first because the next line reads the second marker by index.
    ASSERT_EQ(session.markers->size(), 2u);
    EXPECT_EQ((*session.markers)[1]->name, "Interview");
    EXPECT_EQ(t.followed(), "sound-music-under-speech");
}

TEST(StartTasks, TheTasksGuideShowsAsTheEditorsChecklistUntilItsClose) {
    StartTasks t;
    auto window = t.open();
    t.start(1);
    window.draw();
    // Looks the row up on each call, so after a redraw it reads the new row and not one from an
    // earlier frame.
    const auto first_step = [&] { return window.find({"guide", fw::ElementId("step", 0)}).text(); };
    EXPECT_NE(window.find("guide").text().find(learn::active_guide(t.fx.app)->title),
              std::string::npos);
    EXPECT_TRUE(first_step().starts_with("1")) << first_step();

    // Reporting the event by hand finishes the first step without a real recording; the next draw
    // then shows the row without its leading "1".
    editor::Editor::notify_guide(t.fx.app, "record");  // as the editor reports a take
    window.draw();
    EXPECT_FALSE(first_step().starts_with("1")) << "done: a check mark, no number";

    window.click(window.find({"guide", "close"}).point(0.5f, 0.5f));
    window.draw();
    // Closing ends the guide itself and does not merely hide its checklist.
    EXPECT_EQ(t.followed(), "");
    EXPECT_FALSE(window.try_find({"guide"}));
}

TEST(StartTasks, WithoutGuidesTheToneFileIsStillMade) {
    StartTasks t;
    // Switched off before the task starts. The stereo document is still made, and only the guide
    // is left out.
    t.show_guides(false);
    t.start(8);
    EXPECT_EQ(t.document().history.audio_file()->audio->channel_count(), 2u);
    EXPECT_FALSE(t.document().path.has_value());
    EXPECT_EQ(t.followed(), "");
}

TEST(StartTasks, ShowMePreparesThePanelAndShowsOneCoachMark) {
    StartTasks t(testing::Shown::AllChildViews);
    // The panels are hidden first, so finding them shown later proves that the preparation opened
    // them.
    t.fx.update([&](editor::Editor& e, editor::EditorContext&) { e.panels.panels_shown = false; });
    // The practice helper gets a weak handle to the tour view, the same view whose steps are read
    // at the end.
    install_practice(t.fx.app, t.child_views().tour->downgrade());
    auto window = t.open();
    auto* practice = t.fx.app.try_global<learn::Practice>();
    ASSERT_NE(practice, nullptr);
    // The coach texts are given as pointers to members of LearnTexts, not as finished strings.
    const learn::ShowMe markers{.prepare = learn::Prepare::MarkersTab,
                                .coach_title = &learn::LearnTexts::coach_markers,
                                .coach_body = &learn::LearnTexts::coach_markers_body,
                                .target = "panel",
                                .sample = "two-voices"};
    window.update([&](auto&, fw::Window& w, auto& cx) {
        // An unknown sample is refused with false, and the tour step that follows must still work.
        EXPECT_FALSE(practice->open_sample("no-such-sample", w, cx.app()));
        practice->show_tour_step(markers, learn::coach_step(markers), w, cx.app());
    });
    const auto& e = t.fx.read();
    EXPECT_TRUE(e.panels.panels_shown);
    EXPECT_EQ(e.panels.right_tab, editor::RightTab::Markers);
    const auto& tour = t.child_views().tour->read(t.fx.app);
    // Exactly one step, so the refused sample left none behind. Its anchor is the target given
    // above, and a current index of 0 means the mark is showing.
    ASSERT_EQ(tour.steps.size(), 1u);
    EXPECT_EQ(*tour.steps[0].anchor, "panel");
    EXPECT_EQ(tour.current, std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace shell::window
