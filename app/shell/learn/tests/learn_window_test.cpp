// The learn panel in a real window on a display (Xvfb, started by the test
// command), beside a stand-in of the editor's area over the real editor
// entity: search, open a guide, "Show me" opens the practice file and the
// tour points at the editor's element; the mark survives a restart.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/learn/learned.hpp"
#include "app/shell/learn/panel.hpp"
#include "app/shell/learn/show_me.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/data_home.hpp"
#include "framework/pack/root.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/testing/real_window/real_window.hpp"

namespace shell::learn {
namespace {

using namespace std::chrono_literals;
using fw::testing::run_until;
using shell::learn::LearnPanel;
using shell::learn::Presentation;
using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;
using sound_app::editor::OpenDocument;
using ui::chrome::tour::Tour;
using ui::chrome::tour::TourAnchors;
namespace fake = sound_app::editor::testing;

// The editor's area as the main window lays it out: the elements a coach
// mark may point at, each recording its anchor; the compact learn panel in
// the side column; the tour over everything.
struct StandIn {
    // Both are handles to entities that Session creates and keeps, so a test can reach the same
    // panel and tour that the window shows.
    fw::Entity<LearnPanel> panel;
    fw::Entity<Tour> tour;

    fw::Div render(fw::Window& window, fw::Context<StandIn>& cx) {
        const ui::palette::Palette& p = ui::palette::current(cx.app());
        // Builds one of the editor's elements. The name is both the element id that a test looks
        // up and the anchor that a coach mark points at, so the two cannot drift apart.
        const auto area = [&](const char* name, float height) {
            return fw::div()
                .id(name)
                .h(height)
                .rounded(6)
                .bg(p.surface)
                .border(1)
                .border_color(p.border)
                .child(fw::canvas(
                           [name = std::string(name)](fw::Bounds b, fw::Window& w, fw::App& app) {
                               // The closure owns a copy of the name, because the canvas calls it
                               // after this lambda has returned.
                               TourAnchors::record(w.id(), name, b, app);
                           },
                           [](fw::Bounds, fw::Window&, fw::App&) {})
                           .size_full());
        };
        (void)window;
        return fw::div()
            .id("stand-in")
            .size_full()
            .relative()
            .flex()
            .flex_row()
            .bg(p.background)
            .child(fw::div()
                       .flex_1()
                       .p(16)
                       .flex_col()
                       .gap(12)
                       .child(fw::div().flex().flex_row().gap(12).child(area("export", 32).w(96)))
                       .child(fw::div()
                                  .flex()
                                  .flex_row()
                                  .gap(12)
                                  .flex_1()
                                  .child(area("browser", 300).w(160))
                                  .child(area("editor", 300).flex_1())
                                  .child(area("panel", 300).w(160)))
                       .child(area("transport", 48)))
            .child(fw::div()
                       .id("help-column")
                       .w(380)
                       .h_full()
                       .p(16)
                       .border_l(1)
                       .border_color(p.border)
                       .bg(p.surface)
                       .child(panel))
            .child(tour);
    }
};

// The data folder belongs to the fixture and not to a Session, so that a second Session in the
// same test finds the files the first one left.
class LearnWindow : public ::testing::Test {
protected:
    ui::testing::DataHome home;
};

// One run of the program's side: the app with the program's look, an
// editor, the stand-in window and its handles.
struct Session {
    // Declared first and so destroyed last: the entities, the window handle and the subscription
    // below are all released while the app still exists.
    fw::qt::QtApp qt;
    std::shared_ptr<fake::Log> log = std::make_shared<fake::Log>();
    // These are optional because they can only be created once the constructor body has set up the
    // window services and themes.
    std::optional<fw::Entity<Editor>> editor;
    std::optional<fw::WindowHandle<fw::pack::Root>> handle;
    std::optional<fw::Entity<LearnPanel>> panel;
    std::optional<fw::Entity<Tour>> tour;
    // Points to a window the platform holds; Session does not delete it.
    fw::qt::QtWindow* window = nullptr;
    // What the callbacks saw: the sample ids asked for and how each tour ended, in order.
    std::vector<std::string> samples;
    std::vector<ui::chrome::tour::Ending> endings;
    fw::Subscription finished;

    Session() {
        // Static, so that the assets outlive every Session whose platform was given a pointer to
        // them; a restarted Session uses the same object.
        static ui::assets::Assets assets;
        fw::qt::use_qt_window_services(qt.platform, &assets);
        fw::App& app = qt.app;
        if (auto installed = ui::theme::install_program_themes(app); !installed) {
            // Fatal assertions return from the function and cannot be used in a constructor, so
            // the failure is recorded and the setup goes on.
            ADD_FAILURE() << installed.error();
        }
        // A fixed appearance keeps the saved screenshot from depending on the user's setting.
        ui::appearance::set_appearance(settings::Appearance::Light, app);
        editor = Editor::create(app, fake::fake_services(app, log));
        // The global holds only a weak handle; the strong one in this Session is what keeps the
        // editor alive.
        app.set_global(EditorGlobal{editor->downgrade()});
        panel = LearnPanel::create(app, Presentation::Compact);
        tour = Tour::create(app);
        // What "Show me" calls on the program around it. The callbacks capture this Session, so it
        // has to stay at its address for as long as the app runs; the tests build it in place as a
        // local.
        app.set_global(Practice{
            .open_sample =
                [this](std::string_view id, fw::Window&, fw::App& a) {
                    samples.emplace_back(id);
                    // The copy opens in the editor a moment later, as the
                    // deferred open of the start screen does.
                    a.defer([this](fw::App& inner) { add_document(inner); });
                    // Returned before the document exists: the deferred call adds it only later.
                    // The code that waits for the practice file therefore really has something to
                    // wait for.
                    return true;
                },
            .new_voice_file = [this](fw::Window&, fw::App& a) { add_document(a); },
            .show_tour_step =
                [this](const ShowMe&, ui::chrome::tour::TourStep step, fw::Window& w, fw::App& a) {
                    // The panels are turned on before the tour starts, since the step may point at
                    // one of them.
                    editor->update(a,
                                   [](Editor& e, EditorContext&) { e.panels.panels_shown = true; });
                    // The tour gets a single step, so one Next is enough to complete it.
                    tour->update(a,
                                 [&](Tour& t, fw::Context<Tour>& cx) { t.start({step}, w, cx); });
                },
        });
        // Subscribing needs the context of some entity, and the editor lends its own. The result
        // is kept in a member, because the subscription lasts only as long as that object.
        finished = editor->update(app, [&](Editor&, EditorContext& cx) {
            return cx.template subscribe<ui::chrome::tour::TourFinished>(
                *tour, [this](Editor&, const ui::chrome::tour::TourFinished& e, EditorContext&) {
                    endings.push_back(e.ending);
                });
        });
        auto opened = fw::pack::open_window(
            app, {.title = "Learn", .size = {1180, 820}, .frameless = false, .app_id = "vantro"},
            [this](fw::Window&, fw::App& a) {
                return a.new_entity<StandIn>(
                    [&](fw::Context<StandIn>&) { return StandIn{*panel, *tour}; });
            });
        EXPECT_TRUE(opened.has_value());
        handle = *opened;
        window = qt.platform.window(handle->id());
        // Until a first frame has been presented there is no layout in which a test could find or
        // click an element.
        EXPECT_TRUE(run_until([&] { return window->frames_presented() > 0; }));
    }

    void add_document(fw::App& app) {
        // A short file without markers is enough: the test counts the document and does not look
        // into it.
        editor->update(app, [](Editor& e, EditorContext& cx) {
            e.push_document(
                cx,
                OpenDocument(fake::file_with_markers(fake::steady_audio(1, 480), {}), std::nullopt,
                             "practice", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
    }

    fw::testing::RealWindow real() const { return fw::testing::RealWindow(window); }
    // A path lists ids from the outside in, so the same id can be told apart in two places. The
    // result is empty if nothing matches.
    std::optional<fw::Bounds> bounds_of(std::initializer_list<fw::ElementId> path) const {
        return real().find(path);
    }
    bool shows(std::initializer_list<fw::ElementId> path) const { return real().shows(path); }
    void click(std::initializer_list<fw::ElementId> path) {
        // The message names the last id of the path, which is the element meant. A failed
        // assertion leaves only this function, and the test itself goes on.
        ASSERT_TRUE(real().click(path, 0ms)) << "no element " << std::rbegin(path)->text();
    }
    void type(std::string_view text) { real().type(text); }
    void press(Qt::Key key) { real().press(key); }
};

TEST_F(LearnWindow, SearchOpenShowMeAndTheMarkSurvivesARestart) {
    {
        // The inner block ends the first run completely before the second begins, so whatever the
        // second one knows has come from the disk.
        Session s;
        ASSERT_TRUE(s.shows({"learn-search-input"}));
        // The click gives the field the focus; the typed keys go to the window and would not reach
        // the field without it.
        s.click({"learn-search-input"});
        s.type("noise");
        ASSERT_TRUE(run_until([&] { return s.shows({"learn-results"}); }));
        // The path asks for the card inside the results, not the one of the same id in the full
        // list.
        ASSERT_TRUE(s.shows({"learn-results", "noise"}));
        s.click({"learn-results", "noise"});
        ASSERT_TRUE(run_until([&] { return s.shows({"learn-show-me"}); }));
        // Opening the guide is enough to mark it as read, so this holds before "Show me" is
        // clicked.
        EXPECT_TRUE(learned(s.qt.app).contains("noise"));
        s.click({"learn-show-me"});
        // Checked without waiting, because the callback runs while the click is handled. "lecture"
        // is the sample that the "noise" guide names.
        EXPECT_EQ(s.samples, (std::vector<std::string>{"lecture"}));
        // The coach mark comes once the practice file is open, well before
        // the five seconds the wait allows.
        ASSERT_TRUE(run_until([&] { return s.shows({"tour", "coach"}); }, 2000ms));
        // Exactly one document: the practice file was opened once.
        EXPECT_EQ(s.editor->read(s.qt.app).documents.size(), 1u);
        const fw::Bounds ring = *s.bounds_of({"tour", "coach"});
        const fw::Bounds panel_area = *s.bounds_of({"panel"});
        EXPECT_GT(ring.left(), 0);
        EXPECT_GT(panel_area.width(), 0);
        // Past the card's entry: no animation asks for frames any more.
        ASSERT_TRUE(run_until([&] { return !s.window->app_window()->wants_animation_frame(); }))
            << "the coach card's entry never ended";
        const QImage shot = s.window->screenshot();
        EXPECT_FALSE(shot.isNull());
        // QImage::save does not create folders, so the path has to exist first.
        std::filesystem::create_directories(VANTRO_RENDERS "/app_shell_learn");
        shot.save(QString::fromStdString(std::string(VANTRO_RENDERS) +
                                         "/app_shell_learn/window-show-me.png"));
        // The one step's Next finishes the tour.
        s.press(Qt::Key_Return);
        // The ending arrives through the subscription made in Session. The test waits for it first
        // and only then for the card to go.
        ASSERT_TRUE(run_until([&] { return !s.endings.empty(); }));
        EXPECT_EQ(s.endings.front(), ui::chrome::tour::Ending::Completed);
        EXPECT_TRUE(run_until([&] { return !s.shows({"tour", "coach"}); }));
        // The guide stays open in the panel.
        EXPECT_TRUE(s.shows({"learn-position"}));
    }
    // The first Session is gone by now, so the marks must have reached the file without help from
    // the next one.
    EXPECT_TRUE(std::filesystem::exists(home.path() / services::app().id / "learned.json"));
    Session restarted;
    ASSERT_TRUE(restarted.shows({"learn-list"}));
    // The mark is looked up inside each card: "noise" has it after the restart, while "fix", which
    // was never opened, must not.
    EXPECT_TRUE(restarted.shows({"noise", "learn-read"}));
    EXPECT_FALSE(restarted.shows({"fix", "learn-read"}));
}

}  // namespace
}  // namespace shell::learn
