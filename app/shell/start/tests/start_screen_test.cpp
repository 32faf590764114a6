/*
 * Drives the start screen through a simulated window and a fake host, and checks what it shows,
 * what it asks of the host and what it stores in the preferences. The fixture opens a fresh screen
 * per window; tests click, type and drop files by element id, then read the host's log, which gets
 * an entry for each request. The app's clock and background work are under the tests' control, so
 * a derived fixture can hold jobs back and check the order in which file probes and pictures
 * arrive.
 */
#include "app/shell/start/start_screen.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/i18n/language.hpp"
#include "app/preferences/choices.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/start/tests/fake_host.hpp"
#include "app/shell/start/tests/pictures.hpp"
#include "app/shell/start/texts.hpp"
#include "app/shell/start/thumbnail.hpp"
#include "app/ui/chrome/toast/toast.hpp"
#include "app/ui/testing/data_home.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "framework/view/window_frame.hpp"
#include "sound/project/tests/raw_zip.hpp"

namespace shell::home {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeHost;
using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

// The three widths fit the screen width less 328, held between 240 and 1000: 1200 gives 872, 400
// would give 72 and is raised to 240, 2000 would give 1672 and is cut to 1000. The column counts
// change exactly at 520 and 760, and the width at the limit already belongs to the wider layout.
TEST(ContentWidth, PlansColumnsFromTheScreenWidth) {
    EXPECT_EQ(content_width(400), 240);
    EXPECT_EQ(content_width(2000), 1000);
    EXPECT_EQ(content_width(1200), 872);
    struct Case {
        float width;
        std::uint16_t cards, tiles, samples;
    };
    for (const Case& c :
         std::vector<Case>{{759.9f, 3, 4, 2}, {760, 4, 5, 3}, {520, 3, 4, 2}, {519.9f, 2, 2, 2}}) {
        EXPECT_EQ(card_columns(c.width), c.cards) << c.width;
        EXPECT_EQ(tile_columns(c.width), c.tiles) << c.width;
        EXPECT_EQ(sample_columns(c.width), c.samples) << c.width;
    }
}

// Owns the app, the fake host and the screen under test. The screen exists only once open() has
// run, so host content that the first frame needs is set before that call.
class StartScreenView : public ::testing::Test {
protected:
    StartScreenView() : StartScreenView(fw::testing::BackgroundMode::Inline) {}
    // Lets a derived fixture choose how background jobs run; everything else is the same for both
    // modes.
    explicit StartScreenView(fw::testing::BackgroundMode mode) : app_(mode), harness_(app_) {
        // The first start's welcome sheet has been seen, unless a test asks
        // for it.
        set_welcomed(true);
    }
    // Starts from default Preferences each time, so a call also puts the mode, appearance and
    // language settings back, not just the welcomed flag.
    void set_welcomed(bool welcomed) {
        Preferences preferences;
        preferences.shell.welcomed = welcomed;
        app_.set_global(settings::PreferencesGlobal{settings::persisted(preferences)});
    }
    ::Preferences preferences() { return settings::app_part(app_); }

    // `above`: the height of a bar over the screen, as the main window's
    // title bar stands over it.
    ViewWindow open(fw::Size size = {1200, 800}, float above = 0) {
        // A second call replaces screen_, so screen() then means the newest one; the earlier
        // window keeps its own through the copy its callback captured.
        screen_ = view::StartScreen::create(app_, host_);
        // The bar never shrinks, and min_h(0) lets the area below be smaller than its content, so
        // the screen gets exactly the height the bar leaves and scrolls within it.
        return harness_.open(size, [screen = *screen_, above](fw::Window&, fw::App&) {
            return fw::div()
                .size_full()
                .flex_col()
                .child(fw::div().h(above).flex_shrink_0())
                .child(fw::div().flex_1().min_h(0).flex().child(screen));
        });
    }
    // Gives tests write access to the view's fields, such as the scroll offset. It needs an
    // earlier open(), as screen_ is empty until then. A write made this way goes round update(),
    // so there is no Context to notify with.
    view::StartScreen& screen() { return *const_cast<view::StartScreen*>(&screen_->read(app_)); }
    fs::path file(const std::string& name, const std::vector<std::byte>& bytes = {}) {
        // Creates the file or overwrites one of the same name, which a later test uses to save a
        // project again. The temporary stream closes at the end of its statement, so the bytes are
        // written out before the path is returned. Without bytes the file is empty but present.
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The fake editor's record of requests, in the order they came. Comparing the whole list also
    // proves that nothing else was asked for.
    std::vector<std::string>& log() { return host_->editor->log; }

    // First: what the preferences save goes into the test's own data home,
    // which holds the test's files too.
    ui::testing::DataHome home_;
    // Initialised from home_, so it has to stay declared after it.
    const fs::path folder_ = home_.path();
    fw::testing::TestApp app_;
    // Built on app_, so app_ must be declared before it and is destroyed after it.
    ViewHarness harness_;
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
    std::optional<fw::Entity<view::StartScreen>> screen_;
};

// The flag is set before open(), so the very first frame is already drawn without content.
TEST_F(StartScreenView, WithoutProductContentItIsEmpty) {
    host_->has_content = false;
    auto window = open();
    EXPECT_FALSE(window.try_find({"start-screen"}));
}

TEST_F(StartScreenView, TakingTheFocusPutsItOnTheScreenInItsNextFrame) {
    auto window = open();
    EXPECT_FALSE(window.find({"start-screen"}).focused());
    // The tests of keyboard shortcuts below begin with this same update and draw, so that the keys
    // they send start from the screen.
    screen_->update(
        app_, [](view::StartScreen& s, fw::Context<view::StartScreen>& cx) { s.take_focus(cx); });
    window.draw();
    EXPECT_TRUE(window.find({"start-screen"}).focused());
}

TEST_F(StartScreenView, SideBarTasksAndTheNewRow) {
    auto window = open();
    EXPECT_TRUE(window.try_find({"nav-Home"}));
    EXPECT_TRUE(window.try_find({"nav-Templates"}));
    // The badge carries the number of samples, the same six that the samples tab lists.
    EXPECT_NE(window.find({"nav-Samples"}).text().find('6'), std::string::npos);
    EXPECT_FALSE(window.try_find({"nav-Learn"}));  // no guides from the host
    EXPECT_TRUE(window.try_find({"nav-settings"}));
    // The window is 1200 wide, so the content is 872 and card_columns gives 4: eight cards make
    // two full rows. The ninth appears only after "See all".
    EXPECT_EQ(window.find({"start-tasks"}).children().size(), 8u);
    EXPECT_EQ(window.find({"see-all"}).text(), "See all");
    window.click(window.find({"see-all"}).point(0.5, 0.5));
    EXPECT_EQ(window.find({"start-tasks"}).children().size(), 9u);
    EXPECT_EQ(window.find({"see-all"}).text(), "Show fewer");
    EXPECT_EQ(window.find({"start-new"}).children().size(), 4u);
    EXPECT_NE(window.find({"preset-custom"}).text().find("Your own sample rate and channels"),
              std::string::npos);
    EXPECT_EQ(screen().search_placeholder(), "Search tasks, templates and files");

    window.click(window.find({"nav-settings"}).point(0.5, 0.5));
    // The whole log is one entry, so the clicks before it, on "See all", asked nothing of the
    // host.
    EXPECT_EQ(log(), std::vector<std::string>{"settings"});
}

TEST_F(StartScreenView, TheSamplesTabOpensASampleOnClickAndOnEnterOnce) {
    auto window = open();
    window.click(window.find({"nav-Samples"}).point(0.5, 0.5));
    const char* ids[] = {"two-voices", "podcast", "voiceover", "lecture", "piano", "birds"};
    for (const char* id : ids) {
        EXPECT_TRUE(window.try_find({fmt::format("sample-{}", id)})) << id;
    }
    EXPECT_NE(window.find({"sample-birds"}).text().find("Field recording, 0:36"),
              std::string::npos);
    ASSERT_EQ(screen().sample_thumbnails.size(), 6u);
    for (const auto& [id, picture] : screen().sample_thumbnails) {
        EXPECT_TRUE(picture.has_value()) << id;
    }
    // The serial tells one made picture from another. Equal serials at the end mean the picture
    // was kept, where equal pixels could also come from making it twice.
    const std::uint64_t serial = screen().sample_thumbnails.at("piano")->serial();

    window.click(window.find({"sample-piano"}).point(0.5, 0.5));
    // Work still waiting is run before the log is read, so a second opening left in the queue
    // would show up as a second entry.
    app_.run_until_parked();
    EXPECT_EQ(log(), std::vector<std::string>{"sample piano"});
    EXPECT_FALSE(window.find({"sample-piano"}).focused()) << "a click moves no focus";
    // The limit of 40 turns a card that Tab cannot reach into a failed assertion below instead of
    // an endless loop.
    for (int i = 0; i < 40 && !window.find({"sample-lecture"}).focused(); ++i) {
        window.key("tab");
    }
    ASSERT_TRUE(window.find({"sample-lecture"}).focused());
    window.key("enter");
    app_.run_until_parked();
    EXPECT_EQ(log(), (std::vector<std::string>{"sample piano", "sample lecture"}));

    // Another tab and back: the pictures are not made again.
    window.click(window.find({"nav-Home"}).point(0.5, 0.5));
    // Leaving the tab and returning draws the cards anew, which is when a picture not kept would
    // have to be made again.
    window.click(window.find({"nav-Samples"}).point(0.5, 0.5));
    EXPECT_EQ(screen().sample_thumbnails.at("piano")->serial(), serial);
}

TEST_F(StartScreenView, ACardRunsItsActionOnClickAndOnEnterOnce) {
    auto window = open();
    window.click(window.find({"task-noise"}).point(0.5, 0.5));
    // "task 4" is what the fake editor logs for the noise card; the search test further down
    // expects the same entry from the matching hit.
    EXPECT_EQ(log(), std::vector<std::string>{"task 4"});
    EXPECT_FALSE(window.find({"task-noise"}).focused()) << "a click moves no focus";
    for (int i = 0; i < 40 && !window.find({"task-voiceover"}).focused(); ++i) {
        window.key("tab");
    }
    ASSERT_TRUE(window.find({"task-voiceover"}).focused());
    // Enter and Space count only without modifiers. Both keys go to the focused card, and the log
    // must stay at its single entry from the click.
    window.key("shift-enter");
    window.key("ctrl-space");
    EXPECT_EQ(log().size(), 1u);
    window.key("enter");
    EXPECT_EQ(log().back(), "task 1");
    // Checks the count as well as the last entry, since a card that ran twice would leave the same
    // text at the end.
    EXPECT_EQ(log().size(), 2u);
}

// From a known stop one Tab reaches the next card and one Shift+Tab the
// one before, in the order the cards show.
TEST_F(StartScreenView, TabGoesToTheNextCardAndShiftTabToTheOneBefore) {
    struct Step {
        const char* from;
        const char* key;
        const char* reached;
    };
    // Together the steps fix the order clean-podcast, voiceover, interview, ringtone, each
    // neighbour checked with the key that leads to it.
    const Step steps[] = {
        {"task-voiceover", "tab", "task-interview"},
        {"task-voiceover", "shift-tab", "task-clean-podcast"},
        {"task-interview", "tab", "task-ringtone"},
        {"task-interview", "shift-tab", "task-voiceover"},
    };
    auto window = open();
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.from) + " " + step.key);
        // One window serves all steps, so focus starts where the last step left it. After the
        // first step it is on task-interview, past the task-voiceover the second needs, so Tab has
        // to go round the whole screen. The limit must therefore stay above the number of stops.
        for (int i = 0; i < 40 && !window.find({step.from}).focused(); ++i) {
            window.key("tab");
        }
        ASSERT_TRUE(window.find({step.from}).focused());
        window.key(step.key);
        EXPECT_TRUE(window.find({step.reached}).focused());
    }
}

TEST_F(StartScreenView, ASearchSelectsNoTabAndChoosingOneClearsIt) {
    auto window = open();
    // An element that reports no selected state counts as not selected.
    auto selected = [&](const char* id) {
        return window.find({id}).a11y()->selected.value_or(false);
    };
    EXPECT_TRUE(selected("nav-Home"));
    window.click(window.find({"start-search"}).point(0.5, 0.5));
    window.type_text("   ");
    EXPECT_TRUE(selected("nav-Home")) << "white space is no search";
    // Added to the three spaces already typed, so the field now holds "   noise" and the leading
    // blanks must not stop the search.
    window.type_text("noise");
    EXPECT_FALSE(selected("nav-Home"));
    EXPECT_FALSE(window.try_find({"start-tasks"}));
    // Choosing a tab does two things at once: it empties the field and shows that tab in place of
    // the hits.
    window.click(window.find({"nav-Templates"}).point(0.5, 0.5));
    EXPECT_TRUE(screen().search.read(app_).text().empty());
    EXPECT_TRUE(selected("nav-Templates"));
    EXPECT_NE(window.find({"start-main"}).text().find("Start from a template"), std::string::npos);
    window.click(window.find({"preset-template-podcast"}).point(0.5, 0.5));
    EXPECT_EQ(log(), std::vector<std::string>{"template session"});
}

TEST_F(StartScreenView, RecentCardsOpenTheirFileAndDropsOpenWhatTheProductTakes) {
    host_->editor->recent = {file("take.wav"), file("notes.wav")};
    // The window is 1400 tall so that the recent cards can be clicked where they stand, without
    // scrolling first.
    auto window = open({1200, 1400});
    window.click(window.find({fw::ElementId{"recent", 1}}).point(0.5, 0.5));
    EXPECT_EQ(log(), std::vector<std::string>{"open notes.wav"});
    // A mixed drop opens what can be opened and leaves out the rest: the entry names loop.flac
    // alone. Neither file was ever created, so the choice is made without needing them on disk.
    window.drop_paths(window.find({"start-main"}).point(0.5, 0.5),
                      {folder_ / "readme.txt", folder_ / "loop.flac"});
    EXPECT_EQ(log().back(), "open loop.flac");
    window.drop_paths(window.find({"start-main"}).point(0.5, 0.5), {folder_ / "readme.txt"});
    // Still two entries, the click and the first drop; a drop with nothing to open must not reach
    // the editor, not even with an empty list.
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(StartScreenView, ARecentProjectShowsItsThumbnail) {
    // The pixels are of no interest here, only that the archive holds a picture that can be
    // decoded.
    const auto picture = testing::png_of(16, 10, testing::solid(16, 10, {200, 40, 40, 255}));
    const std::string png(reinterpret_cast<const char*>(picture.data()), picture.size());
    using project::testing::RawEntry;
    // Only the project carries a thumbnail. The wav is an empty file, so its card has to do with
    // the format's name and the date.
    host_->editor->recent = {
        file("show.zsound", project::testing::RawZip(
                                {RawEntry::stored("mimetype", "application/x-suite-sound+zip"),
                                 RawEntry::deflated("thumbnail.png", png)})
                                .build()),
        file("take.wav")};
    auto window = open();
    // A picture needs the file's status first and is made after that, so one more frame is drawn
    // before the images are counted.
    window.draw();
    const fw::ElementId project{"recent", 0};
    const fw::ElementId audio{"recent", 1};
    EXPECT_EQ(window.scene().images_in({project}).size(), 1u);
    EXPECT_TRUE(window.scene().images_in({audio}).empty());
    EXPECT_NE(window.find({audio}).text().find("WAV"), std::string::npos);
    // The file was written moments ago, so its card shows the day as a word instead of a date.
    EXPECT_NE(window.find({audio}).text().find("Today, "), std::string::npos);
}

TEST_F(StartScreenView, ARecentCardsMenuOpensShowsAndRemovesWithoutAsking) {
    host_->editor->recent = {file("a.wav"), file("b.wav")};
    auto window = open({1200, 1400});
    // Right-clicks the card near its top to open its menu, then clicks an item by position: 0
    // opens the file, 1 shows it in its folder, 2 takes it off the list.
    auto menu_item = [&](std::size_t card, std::uint64_t item) {
        window.click(window.find({fw::ElementId{"recent", card}}).point(0.5, 0.2),
                     fw::MouseButton::Right);
        window.click(window.find({fw::ElementId{"menu-item", item}}).point(0.5, 0.5));
    };
    // Showing a file goes through the app and not the editor, which is why the log checked after
    // the next step holds only the "forget" entry.
    menu_item(1, 1);
    EXPECT_EQ(app_.revealed_paths(), std::vector<fs::path>{folder_ / "b.wav"});
    menu_item(0, 2);
    EXPECT_EQ(log(), std::vector<std::string>{"forget a.wav"});
    EXPECT_EQ(window.find({"start-recent"}).children().size(), 1u);
    // With a.wav gone, b.wav has moved up to card 0. The same index now means another file, so the
    // order of these three calls matters.
    menu_item(0, 0);
    EXPECT_EQ(log().back(), "open b.wav");
}

TEST_F(StartScreenView, ChoosingTheCurrentTabClearsTheSearchAndKeepsTheScroll) {
    auto window = open({1200, 600});
    // Set directly on the view, before the search replaces the page, to see that neither the
    // search nor the click on the current tab resets it.
    screen().content_scroll.set_offset({0, 120});
    window.click(window.find({"start-search"}).point(0.5, 0.5));
    window.type_text("tone");
    window.click(window.find({"nav-Home"}).point(0.5, 0.5));
    EXPECT_TRUE(screen().search.read(app_).text().empty());
    EXPECT_EQ(screen().content_scroll.offset().y, 120);
    EXPECT_TRUE(window.try_find({"start-tasks"}));
}

TEST_F(StartScreenView, TheLearnTabShowsThePanelWithItsSearchUnlessAGuideIsOpen) {
    // The Learn entry is shown only when the host has guides, so this has to be set before the
    // window opens.
    host_->guides = true;
    auto window = open({400, 700});
    window.click(window.find({"nav-Learn"}).point(0.5, 0.5));
    // The host's panel is given the planned content width; for a 400 wide window that is the lower
    // limit of 240.
    EXPECT_EQ(host_->learn_width, 240);
    EXPECT_NE(window.find({"start-main"}).text().find("Learn Vantro"), std::string::npos);
    EXPECT_TRUE(window.try_find({"guide-list"}));
    // The panel brings its own search, so the screen's field steps aside on this tab.
    EXPECT_FALSE(window.try_find({"start-search"}));
    host_->guide_open = true;
    // Changing a field of the host tells the screen nothing, so a redraw is asked for by hand.
    app_.refresh_windows();
    window.draw();
    EXPECT_EQ(window.find({"start-main"}).text().find("Learn Vantro"), std::string::npos);
    EXPECT_TRUE(window.try_find({"guide-list"}));
}

TEST_F(StartScreenView, ABadgeShowsItsCountInPlainDigits) {
    // Opens plain navigation rows and no start screen, so screen_ is empty here and screen() must
    // not be called.
    auto window = harness_.open({300, 200}, [](fw::Window& w, fw::App& a) {
        NavContext nav{.current = Tab::Home,
                       .searching = false,
                       .switch_to = [](Tab, fw::Window&, fw::App&) {},
                       .look = current_look(a)};
        return fw::div()
            .flex_col()
            .child(nav_item(nav, Tab::Samples, "icons/package.svg", "Samples", 0, w))
            .child(nav_item(nav, Tab::Templates, "icons/package.svg", "Many", 1234, w))
            .child(nav_item(nav, Tab::Learn, "icons/package.svg", "None", std::nullopt, w));
    });
    // A count of zero is still a badge, and only nullopt leaves it out. 1234 has no thousands
    // separator. The second row is found as "nav-Many" although its tab is Templates, so the
    // element id follows the label and not the tab.
    EXPECT_EQ(window.find({"nav-Samples"}).text(), "Samples 0");
    EXPECT_EQ(window.find({"nav-Many"}).text(), "Many 1234");
    EXPECT_EQ(window.find({"nav-None"}).text(), "None");
    // A long count must not make the row taller.
    EXPECT_EQ(window.find({"nav-Many"}).bounds().size.height, 36);
}

TEST_F(StartScreenView, ClearEmptiesTheRecentListAndShowsItsEmptyState) {
    auto window = open({1200, 1400});
    EXPECT_FALSE(window.try_find({"clear-recent"})) << "nothing to clear";
    EXPECT_TRUE(window.try_find({"recent-empty"}));
    // Filled after the window opened: the screen reads the host's list when it draws, and the
    // notify below is what brings that next frame about.
    host_->editor->recent = {file("take.wav"), file("notes.wav")};
    screen_->update(app_,
                    [](view::StartScreen&, fw::Context<view::StartScreen>& cx) { cx.notify(); });
    window.draw();
    ASSERT_TRUE(window.try_find({"clear-recent"}));
    EXPECT_EQ(window.find({"clear-recent"}).text(), "Clear");
    window.click(window.find({"clear-recent"}).point(0.5, 0.5));
    // The screen asks the editor to clear its list, and the empty state then follows from the
    // list, not from a flag in the screen.
    EXPECT_EQ(log(), std::vector<std::string>{"clear recent"});
    window.draw();
    EXPECT_TRUE(window.try_find({"recent-empty"}));
    EXPECT_FALSE(window.try_find({"clear-recent"}));
    EXPECT_TRUE(window.try_find({"open-file"}));
}

// The search keys find the field again and keep what was typed; the
// navigation starts afresh.
TEST_F(StartScreenView, SearchKeysKeepTheTypedQuery) {
    auto window = open();
    screen_->update(
        app_, [](view::StartScreen& s, fw::Context<view::StartScreen>& cx) { s.take_focus(cx); });
    window.draw();
    window.key("ctrl-f");
    window.type_text("noise");
    // By now the field has the focus and holds text, so each key is pressed in the state where
    // clearing or retyping would be noticed.
    for (const char* key : {"ctrl-k", "ctrl-f"}) {
        window.key(key);
        EXPECT_EQ(screen().search.read(app_).text(), "noise") << key;
        EXPECT_TRUE(screen().search.read(app_).focus_handle().is_focused(window.window()));
    }
    window.click(window.find({"nav-Templates"}).point(0.5, 0.5));
    EXPECT_EQ(screen().search.read(app_).text(), "") << "the navigation clears it";
}

TEST_F(StartScreenView, KeysFindOpenAndClearTheSearch) {
    auto window = open();
    screen_->update(
        app_, [](view::StartScreen& s, fw::Context<view::StartScreen>& cx) { s.take_focus(cx); });
    window.draw();
    window.click(window.find({"nav-Templates"}).point(0.5, 0.5));
    // An extra Shift makes it another shortcut: the tab stays on Templates. Ctrl+K below does both
    // steps, going to the Home tab and focusing the field.
    window.key("ctrl-shift-f");
    EXPECT_EQ(screen().tab, Tab::Templates);
    window.key("ctrl-k");
    EXPECT_EQ(screen().tab, Tab::Home);
    EXPECT_TRUE(screen().search.read(app_).focus_handle().is_focused(window.window()));
    // Two blanks are no search, yet they are still text to clear. Escape with Shift leaves them
    // alone; plain Escape empties the field.
    window.type_text("  ");
    window.key("shift-escape");
    EXPECT_EQ(screen().search.read(app_).text(), "  ");
    window.key("escape");
    EXPECT_EQ(screen().search.read(app_).text(), "");

    window.key("ctrl-o");
    auto& dialog = app_.prompts().expect_open_paths();
    EXPECT_TRUE(dialog.request().multiple);
    EXPECT_FALSE(dialog.request().directories);
    // The files go to the editor in one request and in the order chosen, not sorted: one log entry
    // with b.wav first.
    dialog.choose({folder_ / "b.wav", folder_ / "a.wav", folder_ / "c.flac"});
    EXPECT_EQ(log(), std::vector<std::string>{"open b.wav a.wav c.flac"});
    window.key("ctrl-o");
    app_.prompts().expect_open_paths().cancel();
    // Cancelling the dialog leaves the log at the one entry from before, so no request with an
    // empty list is made.
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(StartScreenView, ADropOfNothingItOpensSaysSo) {
    auto window = open();
    window.drop_paths(window.find({"start-main"}).point(0.5, 0.5),
                      {folder_ / "readme.txt", folder_ / "notes.pdf"});
    EXPECT_TRUE(log().empty());
    // The toast layer is an app-wide global, and the pointer is null if none was set, so both it
    // and its current toast are checked before the text is read.
    const auto* toasts = app_.try_global<ui::chrome::toast::ToastLayer>();
    ASSERT_TRUE(toasts && toasts->current);
    EXPECT_EQ(*toasts->current->text, "This app cannot open that kind of file.");
}

TEST_F(StartScreenView, TheWelcomeSheetRecordsItsChoiceOnStartOnly) {
    set_welcomed(false);
    auto window = open();
    ASSERT_TRUE(window.try_find({"welcome"}));
    // One of the two cards is chosen from the start, so Start can be pressed without choosing and
    // still yields a mode.
    EXPECT_TRUE(window.find({"new"}).a11y()->selected.value_or(false));
    window.click(window.find({"pro"}).point(0.5, 0.5));
    EXPECT_TRUE(window.find({"pro"}).a11y()->selected.value_or(false));
    EXPECT_EQ(preferences().shell.mode, settings::Mode::Simple) << "a card alone stores nothing";
    window.click(window.find({"task-noise"}).point(0.5, 0.5));
    EXPECT_TRUE(log().empty()) << "the screen under the sheet takes no click";
    // Nor is it there for a screen reader: the sheet is a named dialog, and
    // what it covers is left out of the tree.
    const std::vector<fw::AccessNode> tree = fw::frame_of(window.window()).access_tree();
    // Holds pointers into `tree`, which therefore has to stay alive and unchanged until the last
    // check on the nodes.
    std::vector<const fw::AccessNode*> nodes;
    // Flattens the tree, parents before their children. The lambda takes itself as an argument
    // because it cannot name itself inside its own body.
    auto gather = [&](auto& self, const std::vector<fw::AccessNode>& level) -> void {
        for (const fw::AccessNode& node : level) {
            nodes.push_back(&node);
            self(self, node.children);
        }
    };
    gather(gather, tree);
    const auto dialog = std::ranges::find_if(
        nodes, [](const fw::AccessNode* n) { return n->a11y.role == fw::Role::Dialog; });
    ASSERT_NE(dialog, nodes.end());
    EXPECT_FALSE((*dialog)->a11y.name.empty());
    EXPECT_TRUE(std::ranges::none_of(nodes, [](const fw::AccessNode* n) {
        return !n->path.empty() && n->path.back() == fw::ElementId("task-noise");
    }));

    // Clicks at nine tenths of the control's width, which lands on its last choice, Dark. Unlike
    // the mode, the appearance is stored at once, before Start is pressed.
    window.click(window.find({"welcome-appearance"}).point(0.9, 0.5));
    EXPECT_EQ(preferences().shell.appearance, settings::Appearance::Dark);
    window.click(window.find({"welcome-start"}).point(0.5, 0.5));
    EXPECT_FALSE(window.try_find({"welcome"}));
    EXPECT_TRUE(preferences().shell.welcomed);
    EXPECT_EQ(preferences().shell.mode, settings::Mode::Advanced);
    // With the sheet gone the focus goes back to the screen, so the keyboard works without a
    // click.
    EXPECT_TRUE(window.find({"start-screen"}).focused());

    // The file the preferences were saved to says the same.
    std::ifstream saved(folder_ / services::app().id / "preferences.json");
    // If nothing was saved the stream yields an empty string and the search below fails. The space
    // after the colon is part of what is looked for, so the layout of the file counts too.
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("\"welcomed\": true"), std::string::npos) << text;
}

TEST_F(StartScreenView, TheWelcomeLanguageAppliesAtOnceAndIsStored) {
    set_welcomed(false);
    auto window = open();
    const auto choices = language_choices();
    // The first row follows the system and the languages come after it. The row is therefore not
    // the stored value: "Deutsch" stands at row 2 and is stored as 1.
    ASSERT_EQ(choices.size(), 8u);
    EXPECT_EQ(choices[0].value, settings::FOLLOW_SYSTEM);
    EXPECT_EQ(choices[0].label,
              fmt::format("Same as system ({})", i18n::native_name(i18n::system_language())));
    EXPECT_EQ(choices[2].label, "Deutsch");
    EXPECT_EQ(choices[2].value, 1);
    EXPECT_EQ(window.find({"welcome-language"}).text(), choices[0].label);

    // Opens the language menu, checks that it hangs just under its field, at most 8 px below and 8
    // px to either side, and then picks the row with the given index.
    auto choose = [&](std::size_t index) {
        window.click(window.find({"welcome-language"}).point(0.5, 0.5));
        // The menu opens under its field, not at the window's corner.
        const fw::Bounds field = window.find({"welcome-language"}).bounds();
        const fw::Bounds menu = window.find({"popup"}).bounds();
        EXPECT_GE(menu.top(), field.bottom());
        EXPECT_LE(menu.top(), field.bottom() + 8);
        EXPECT_NEAR(menu.left(), field.left(), 8);
        window.click(window.find({"menu", fw::ElementId("menu-item", index)}).point(0.5, 0.5));
    };
    choose(2);
    EXPECT_EQ(preferences().shell.language, 1);
    EXPECT_EQ(i18n::language::current(), i18n::Language::German);
    EXPECT_NE(window.find({"welcome-sheet"}).text().find("Audiobearbeitung"), std::string::npos)
        << "the craft word follows at once";
    EXPECT_EQ(window.find({"welcome-language"}).text(), "Deutsch");
    EXPECT_TRUE(window.try_find({"welcome"})) << "a language choice does not close the sheet";
    EXPECT_NE(window.find({"start-search"})
                  .text()
                  .find(home::HomeTexts::of(i18n::Language::German).search_all),
              std::string::npos)
        << "the search field's placeholder follows at once";
    // Back to the system's language: the preference stores the marker for it and not the language
    // it stands for at present, while the texts in use change to that language.
    choose(0);
    EXPECT_EQ(preferences().shell.language, settings::FOLLOW_SYSTEM);
    EXPECT_EQ(i18n::language::current(), i18n::system_language());
    // The language in use is shared by the whole process, and the other tests compare with English
    // texts, so it is put back here.
    i18n::language::store(0);
}

TEST_F(StartScreenView, StartingSimplyRunsTheTourOverTheHomeTab) {
    set_welcomed(false);
    auto window = open();
    window.click(window.find({"nav-Templates"}).point(0.5, 0.5));
    // No mode card was clicked, so the preselected one counts and Simple is stored. That is the
    // mode whose start leads into the tour.
    window.click(window.find({"welcome-start"}).point(0.5, 0.5));
    EXPECT_EQ(preferences().shell.mode, settings::Mode::Simple);
    EXPECT_TRUE(preferences().shell.welcomed);
    EXPECT_EQ(screen().tab, Tab::Home);
    const auto& tour = screen().tour.read(app_);
    ASSERT_EQ(tour.steps.size(), 4u);
    EXPECT_EQ(tour.current, std::optional<std::size_t>(0));
    std::vector<std::string> anchors;
    for (const auto& step : tour.steps) {
        anchors.push_back(*step.anchor);
    }
    EXPECT_EQ(anchors, (std::vector<std::string>{"start-tasks", "start-new", "start-recent",
                                                 "start-search"}));
    // The anchors' places are known from drawing, so a frame is needed before the registry can be
    // asked for them.
    window.draw();
    const auto* registry = app_.try_global<ui::chrome::tour::TourAnchors>();
    ASSERT_TRUE(registry);
    for (const std::string& anchor : anchors) {
        // Places are kept per window, so the lookup takes the window's id along with the anchor's
        // name.
        const auto bounds = registry->find(window.window().id(), anchor);
        ASSERT_TRUE(bounds) << anchor;
        EXPECT_GT(bounds->size.width, 0) << anchor;
    }
    EXPECT_EQ(*registry->find(window.window().id(), "start-tasks"),
              window.find({"start-tasks"}).bounds());
}

// Under a bar, as in the main window: each step's ring sits around its
// element, 4 px out on every side.
TEST_F(StartScreenView, EveryTourStepRingsItsElement) {
    set_welcomed(false);
    // The bar moves the screen 38 px down. A ring placed by the screen's own coordinates instead
    // of the window's would be off by that much, which a window without a bar would hide.
    auto window = open({1200, 800}, 38);
    window.click(window.find({"welcome-start"}).point(0.5, 0.5));
    for (const char* anchor : {"start-tasks", "start-new", "start-recent", "start-search"}) {
        SCOPED_TRACE(anchor);
        window.draw();
        const fw::Bounds element = window.find({fw::ElementId(anchor)}).bounds();
        const fw::Bounds ring = window.find({"tour", "tour-ring"}).bounds();
        // An element at (100, 200) sized 300 by 80 needs a ring at (96, 196) sized 308 by 88: 4 px
        // out at the origin, and twice that in each dimension.
        EXPECT_EQ(ring, (fw::Bounds{element.origin - fw::Point{4, 4},
                                    {element.size.width + 8, element.size.height + 8}}));
        // Moves to the next step, whose ring is there after the draw at the top of the loop. On
        // the fourth step the same button ends the tour, which leaves no current step.
        window.click(window.find({"tour-next"}).point(0.5, 0.5));
    }
    EXPECT_FALSE(screen().tour.read(app_).current.has_value());
}

TEST_F(StartScreenView, SkipAndEscapeCloseTheWelcomeWithoutAMode) {
    for (const char* how : {"skip", "escape"}) {
        SCOPED_TRACE(how);
        // Needed in each round: closing the sheet in the first one stored that it was seen, and
        // the second window would open without it.
        set_welcomed(false);
        auto window = open();
        // Picks the mode that is not the default, so finding Simple afterwards shows that the
        // choice was dropped.
        window.click(window.find({"pro"}).point(0.5, 0.5));
        if (std::string_view(how) == "skip") {
            window.click(window.find({"welcome-skip"}).point(0.5, 0.5));
        } else {
            // A click moves no focus, so Tab has to bring it to the card before a key can reach
            // the sheet.
            for (int i = 0; i < 10 && !window.find({"pro"}).focused(); ++i) {
                window.key("tab");
            }
            ASSERT_TRUE(window.find({"pro"}).focused());
            // The sheet closes on Escape even with a modifier held, unlike the search field, which
            // ignores Shift+Escape.
            window.key("ctrl-escape");
        }
        EXPECT_FALSE(window.try_find({"welcome"}));
        EXPECT_TRUE(preferences().shell.welcomed);
        EXPECT_EQ(preferences().shell.mode, settings::Mode::Simple);
    }
}

TEST_F(StartScreenView, SearchResultsGroupByKindAndChooseLikeTheirCards) {
    // One name matches the query and the other does not, so just one file may be listed.
    host_->editor->recent = {file("noise take.wav"), file("other.wav")};
    auto window = open({1200, 1400});
    window.click(window.find({"start-search"}).point(0.5, 0.5));
    window.type_text("noise");
    const std::string page = window.find({"start-main"}).text();
    const auto tasks_at = page.find("Start with a task");
    const auto files_at = page.find("Your files");
    // These must be assertions: a missing heading gives npos, the largest value, and a missing
    // "Your files" would then pass the order check below.
    ASSERT_NE(tasks_at, std::string::npos);
    ASSERT_NE(files_at, std::string::npos);
    EXPECT_LT(tasks_at, files_at);
    EXPECT_LT(page.find("Remove background noise"), page.find("noise take.wav"));

    // The rows are numbered across the groups; the file comes last.
    std::size_t rows = 0;
    // Counts up to the first number without a row, so a gap in the numbering would end the count
    // early and make `last` the wrong row.
    while (window.try_find({fw::ElementId{"hit", rows}})) {
        ++rows;
    }
    ASSERT_GE(rows, 2u);
    const fw::ElementId last{"hit", rows - 1};
    // "noise take.wav" is 14 characters long; whatever the row shows after the name is left out of
    // the comparison.
    EXPECT_EQ(window.find({last}).text().substr(0, 14), "noise take.wav");
    for (int i = 0; i < 60 && !window.find({last}).focused(); ++i) {
        window.key("tab");
    }
    ASSERT_TRUE(window.find({last}).focused());
    window.key("enter");
    EXPECT_EQ(log(), std::vector<std::string>{"open noise take.wav"});

    // Opening a file leaves the hits in place, so the first row can still be clicked. It runs the
    // same task as the noise card.
    window.click(window.find({fw::ElementId{"hit", 0}}).point(0.5, 0.5));
    EXPECT_EQ(log().back(), "task 4");
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(StartScreenView, ASearchThatFindsNothingSaysSo) {
    auto window = open();
    window.click(window.find({"start-search"}).point(0.5, 0.5));
    window.type_text("zzzqqq");
    EXPECT_TRUE(window.try_find({"search-none"}));
    const std::string page = window.find({"start-main"}).text();
    EXPECT_NE(page.find("Nothing found"), std::string::npos);
    // Groups without hits leave out their headings too, so the message stands on a page of its
    // own.
    EXPECT_EQ(page.find("Start with a task"), std::string::npos);
    EXPECT_FALSE(window.try_find({fw::ElementId{"hit", 0}}));
}

// Keeps background jobs in a queue until a test runs them, which makes the states in between
// visible: a file not yet probed, a picture not yet made.
class HeldStartScreenView : public StartScreenView {
protected:
    HeldStartScreenView() : StartScreenView(fw::testing::BackgroundMode::Held) {}
};

TEST_F(HeldStartScreenView, MissingFilesLeaveAndStatusesAreAskedAtMostEvery2Seconds) {
    const fs::path kept = file("kept.wav");
    // Listed but never created, so its first probe already finds it missing.
    const fs::path gone = folder_ / "gone.wav";
    host_->editor->recent = {kept, gone};
    auto window = open();
    // Pending files stay listed until their probes answer.
    EXPECT_EQ(window.find({"start-recent"}).children().size(), 2u);
    // One probe for each listed file; no picture is asked for until a file is known to be there.
    EXPECT_EQ(app_.queued_background_jobs(), 2u);
    app_.run_background(2);
    // The jobs have run, but their answers still have to be taken in by the app before the next
    // frame can use them.
    app_.run_until_parked();
    window.draw();
    EXPECT_EQ(window.find({"start-recent"}).children().size(), 1u);
    // The queue must be empty here, or the zero expected after the five frames below would count
    // old work too.
    while (app_.queued_background_jobs() > 0) {
        app_.run_background();  // the picture job of the file left
    }

    fs::remove(kept);
    // The clock stands still during these frames, so drawing often must not lead to probing often.
    for (int i = 0; i < 5; ++i) {
        app_.refresh_windows();
        window.draw();
    }
    EXPECT_EQ(app_.queued_background_jobs(), 0u) << "no refresh within 2 s";
    app_.advance_clock(2s);
    app_.refresh_windows();
    window.draw();
    // Two probes again, though only one card was showing: the missing file is hidden, not taken
    // off the host's list, and so it can come back if the file does.
    EXPECT_EQ(app_.queued_background_jobs(), 2u);
    app_.run_background(2);
    app_.run_until_parked();
    window.draw();
    EXPECT_TRUE(window.try_find({"recent-empty"}));
}

TEST_F(HeldStartScreenView, APictureMadeForAnOlderVersionOfTheFileIsDropped) {
    // The two pictures differ in size, so the width read at the end tells which of them is shown:
    // 8 for the older, 4 for the newer.
    const auto older = testing::png_of(8, 8, testing::solid(8, 8, {10, 10, 10, 255}));
    const auto newer = testing::png_of(4, 4, testing::solid(4, 4, {250, 250, 250, 255}));
    auto project_of = [](const std::vector<std::byte>& png) {
        using project::testing::RawEntry;
        return project::testing::RawZip(
                   {RawEntry::stored("mimetype", "application/x-suite-sound+zip"),
                    RawEntry::deflated(
                        "thumbnail.png",
                        std::string(reinterpret_cast<const char*>(png.data()), png.size()))})
            .build();
    };
    const fs::path show = file("show.zsound", project_of(older));
    host_->editor->recent = {show};
    auto window = open();
    window.draw();
    app_.run_background();  // the status: present, so the first picture job starts
    window.draw();
    ASSERT_EQ(app_.queued_background_jobs(), 1u);

    // Saved again while that job waits: a newer status, a second job.
    file("show.zsound", project_of(newer));
    // The time is moved on by hand because two writes in quick succession could carry the same
    // one, and the change would go unnoticed.
    fs::last_write_time(show, fs::last_write_time(show) + std::chrono::seconds(10));
    // The last probe was just made, so without these 2 seconds the next frame would not ask again.
    app_.advance_clock(2s);
    app_.refresh_windows();
    window.draw();
    // A copy of the status the first picture was asked for, taken before the probe replaces it;
    // the late answer below is sent with it.
    const FileStatus first = screen().recent_thumbnails.at(show).status;
    app_.run_background(2);  // the first picture job, then the probe that sees the change
    window.draw();
    const fw::ElementId card{"recent", 0};
    // The frame that saw the change still shows the old picture; the next
    // ones the placeholder until the new picture is made.
    EXPECT_EQ(window.scene().images_in({card}).size(), 1u);
    app_.refresh_windows();
    window.draw();
    EXPECT_TRUE(window.scene().images_in({card}).empty());
    // The new status has asked for one new picture, and with the queue held it stays unmade during
    // the next check.
    ASSERT_EQ(app_.queued_background_jobs(), 1u);

    // A late answer for the old version is dropped.
    screen_->update(app_, [&](view::StartScreen& s, fw::Context<view::StartScreen>& cx) {
        // Calls the handler directly with the outdated status, as a slow job would. The entry has
        // to stay Pending: an accepted picture would show the old version and pass for the new
        // one.
        s.store_thumbnail(show, first, make_thumbnail(older), cx);
    });
    EXPECT_EQ(screen().recent_thumbnails.at(show).state, RecentThumbnail::State::Pending);

    app_.run_background();
    window.draw();
    ASSERT_EQ(window.scene().images_in({card}).size(), 1u);
    EXPECT_EQ(screen().recent_thumbnails.at(show).picture->width(), 4u);
}

}  // namespace
}  // namespace shell::home
