/*
 * Drives the learn panel through a headless window and checks what the reader sees: the layout for
 * a given width, the browse list, search, the guide view and its links. Most tests create a panel,
 * host it in a window, then click, type or call the fixture helpers and look elements up by id.
 * Opening a guide changes both the view and the stored list of read guides, so several tests check
 * the two together. Panel widths are set directly on the panel, independent of the window's size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/learn/catalogue.hpp"
#include "app/shell/learn/learned.hpp"
#include "app/shell/learn/tests/panel_fixture.hpp"

namespace shell::learn::testing {
namespace {

// Pins both sides of the layout's limits. Two columns start somewhere above 611 and at or below
// 620. Compactness follows the room per card, not the total: 620 split in two is compact, while
// 611 in a single column is not. The largest float stands for an unbounded width.
TEST(ListLayout, ColumnsAndCompactCards) {
    struct Row {
        bool large;
        float width;
        std::uint16_t columns;
        bool compact;
    };
    const Row rows[] = {
        {true, std::numeric_limits<float>::max(), 2, false},
        {true, 620, 2, true},
        {true, 700, 2, false},
        {true, 250, 1, true},
        {true, 611, 1, false},
        {false, 1000, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        const ListLayout layout = list_layout(row.large, row.width);
        EXPECT_EQ(layout.columns, row.columns);
        EXPECT_EQ(layout.compact, row.compact);
    }
    EXPECT_EQ(tile_columns(true, std::numeric_limits<float>::max(), 4), 4);
    EXPECT_EQ(tile_columns(true, 600, 4), 2);
    EXPECT_EQ(tile_columns(true, 400, 4), 1);
    // A single tile still gets two columns, so it doesn't stretch over the full width.
    EXPECT_EQ(tile_columns(true, std::numeric_limits<float>::max(), 1), 2);
    EXPECT_EQ(tile_columns(true, 1000, 3), 3);
    EXPECT_EQ(tile_columns(false, 1000, 4), 1);
}

// Reading time counts the words of the summary and all sections and rounds up to whole minutes. 10
// + 100 + 25 + 25 = 160 words still read as one minute; the word added later makes 161 and two
// minutes.
TEST(GuideMeta, ReadingTimeAndSteps) {
    DataFolder folder;
    // Joins n one-letter words with single spaces, so n is exactly the word count.
    const auto words = [](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += i == 0 ? "w" : " w";
        }
        return shared_text(text);
    };
    Guide guide;
    guide.summary = words(10);
    guide.sections = {{Section::Kind::Text, {words(100)}},
                      {Section::Kind::Steps, {words(25), words(25)}}};
    std::vector<MetaItem> meta = guide_meta(guide);
    ASSERT_EQ(meta.size(), 2u);
    EXPECT_EQ(meta[0].text, "1 min read");
    EXPECT_EQ(meta[0].icon, "icons/clock.svg");
    EXPECT_EQ(meta[1].text, "2 steps");
    guide.sections[1].texts.push_back(words(1));
    EXPECT_EQ(guide_meta(guide)[0].text, "2 min read");  // 161 words
    guide.sections = {{Section::Kind::Text, {shared_text("")}}};
    guide.summary = shared_text("");
    meta = guide_meta(guide);
    // Without steps the second item is left out instead of reading "0 steps", and zero words still
    // give one minute.
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta[0].text, "1 min read");
    // Keeps the built-in guides short: one that grows past 160 words fails here.
    for (const Guide& built_in : catalogue()) {
        EXPECT_EQ(guide_meta(built_in)[0].text, "1 min read") << *built_in.id;
    }
}

class PanelTest : public ::testing::Test {
protected:
    fw::App& app() { return harness.app(); }
    fw::Entity<LearnPanel> make(Presentation presentation) {
        return LearnPanel::create(app(), presentation);
    }

    // Declared before the harness, so the fresh folder is in place before the harness is built and
    // outlives it.
    DataFolder folder;
    ViewHarness harness;
};

// Two records are checked: the stored list takes every opened guide, while the progress line
// counts only the four under "Start here". "edit" is one of those four; "noise" is not.
TEST_F(PanelTest, OpeningAGuideMarksItReadAndCountsTowardsStartHere) {
    auto panel = make(Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {380, 900});
    EXPECT_EQ(text_of(window.find("learn-progress")), "0 of 4 read");
    for (std::string_view id : catalogue_ids()) {
        EXPECT_TRUE(window.try_find({fw::ElementId(std::string(id))})) << id;
    }
    // The side panel: one column of compact cards, "Start here" as cards.
    EXPECT_FALSE(window.try_find({"learn-read"}));
    window.click(window.find("edit").point(0.5f, 0.5f));
    EXPECT_EQ(text_of(window.find("learn-position")), "Guide 3 of 13");
    // The guide is stored as soon as it opens, before the reader goes back.
    EXPECT_EQ(folder.learned_file(), "[\n  \"edit\"\n]");
    window.click(window.find("learn-back").point(0.5f, 0.5f));
    EXPECT_EQ(text_of(window.find("learn-progress")), "1 of 4 read");
    EXPECT_TRUE(window.try_find({"edit", "learn-read"}));
    open_guide(app(), panel, "noise");
    window.click(window.find("learn-back").point(0.5f, 0.5f));
    // Still 1, though "noise" has been stored as well.
    EXPECT_EQ(text_of(window.find("learn-progress")), "1 of 4 read");
    EXPECT_EQ(folder.learned_file(), "[\n  \"edit\",\n  \"noise\"\n]");
}

TEST_F(PanelTest, SearchShowsRankedCardsOrTheEmptyState) {
    auto panel = make(Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {380, 900});
    // The click gives the field the focus, which the typed text needs to reach it.
    window.click(window.find("learn-search-input").point(0.5f, 0.5f));
    window.type_text("zzqx");
    EXPECT_TRUE(window.try_find({"learn-empty"}));
    EXPECT_NE(text_of(window.find("learn-empty")).find("No guide matches that word."),
              std::string::npos);
    // Blank input counts as no query, so the browse list returns and not the empty state.
    set_search(app(), panel, "   ");
    EXPECT_TRUE(window.try_find({"learn-browse"}));
    EXPECT_FALSE(window.try_find({"learn-empty"}));
    set_search(app(), panel, "NOISE");
    const auto results = window.find("learn-results").children();
    ASSERT_GE(results.size(), 2u);
    // The last part of an element's path is its own id, here that of the best match.
    EXPECT_EQ(results.front().path().back(), fw::ElementId("noise"));
    // The progress line belongs to the browse list and disappears while results are shown.
    EXPECT_FALSE(window.try_find({"learn-progress"}));
    set_search(app(), panel, "");
    EXPECT_TRUE(window.try_find({"learn-progress"}));
}

TEST_F(PanelTest, EnterOrSpaceWithoutModifiersOpensAFocusedCard) {
    auto panel = make(Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {380, 900});
    window.click(window.find("learn-search-input").point(0.5f, 0.5f));
    window.key("tab");
    // Proves that one Tab leads from the search field to the first card; otherwise the key presses
    // below would test nothing.
    ASSERT_TRUE(window.find("open").focused());
    window.key("shift-enter");
    window.key("ctrl-space");
    // Neither modified key may open the card; the same card then opens with plain Space.
    EXPECT_FALSE(window.try_find({"learn-article"}));
    window.key("space");
    EXPECT_EQ(text_of(window.find("learn-position")), "Guide 1 of 13");
}

TEST_F(PanelTest, BackControlTakesEnterWithoutModifiersOnly) {
    auto panel = make(Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {380, 900});
    open_guide(app(), panel, "play");
    window.draw();
    // The guide view replaces the search field.
    EXPECT_FALSE(window.try_find({"learn-search-input"}));
    window.key("tab");
    ASSERT_TRUE(window.find("learn-back").focused());
    // Ctrl+Enter must leave the guide open, so that only the plain key goes back.
    window.key("ctrl-enter");
    EXPECT_TRUE(window.try_find({"learn-article"}));
    window.key("enter");
    EXPECT_TRUE(window.try_find({"learn-browse"}));
}

// Walks the catalogue's order: the first guide has no previous link, the last has no next one, and
// the position counts from 1.
TEST_F(PanelTest, NeighbourLinksAndPosition) {
    auto panel = make(Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {520, 1400});
    open_guide(app(), panel, "open");
    window.draw();
    EXPECT_EQ(text_of(window.find("learn-position")), "Guide 1 of 13");
    EXPECT_FALSE(window.try_find({"learn-previous"}));
    EXPECT_NE(text_of(window.find("learn-next")).find("Listen and select"), std::string::npos);
    window.click(window.find("learn-next").point(0.5f, 0.5f));
    EXPECT_EQ(text_of(window.find("learn-position")), "Guide 2 of 13");
    // Following a link marks the guide as read, just like opening it from a card.
    EXPECT_TRUE(learned(app()).contains("play"));
    // Side by side from 420 px, one under the other below.
    for (float width : {420.0f, 419.0f}) {
        // 420 is the first width with the links side by side; 419 must already stack them.
        set_width(app(), panel, width);
        const fw::Bounds previous = window.find("learn-previous").bounds();
        const fw::Bounds next = window.find("learn-next").bounds();
        if (width >= 420) {
            EXPECT_FLOAT_EQ(previous.top(), next.top());
        } else {
            EXPECT_GE(next.top(), previous.bottom());
        }
    }
    open_guide(app(), panel, "ringtone");
    window.draw();
    EXPECT_EQ(text_of(window.find("learn-position")), "Guide 13 of 13");
    EXPECT_FALSE(window.try_find({"learn-next"}));
    EXPECT_TRUE(window.try_find({"learn-previous"}));
    // The compact view builds no group list.
    EXPECT_FALSE(window.try_find({"learn-group-list"}));
}

// The side column starts at a panel width of 760. At 759 the group list is still built, but below
// the guide's body.
TEST_F(PanelTest, LargeLayoutsAndTheGroupList) {
    auto panel = make(Presentation::Large);
    ViewWindow window = open_host(harness, panel, {1100, 1600});
    set_width(app(), panel, 759);
    open_guide(app(), panel, "noise");
    window.draw();
    EXPECT_FALSE(window.try_find({"learn-side"}));
    const fw::Bounds body = window.find("learn-body").bounds();
    EXPECT_GE(window.find("learn-group-list").bounds().top(), body.bottom());
    set_width(app(), panel, 760);
    EXPECT_TRUE(window.try_find({"learn-group-list"}));
    EXPECT_TRUE(window.try_find({"learn-side"}));
    const auto list = window.find("learn-group-list").children();
    // The list has two children, the heading and the container of rows, which are indexed below.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(text_of(list[0]), "Clean up");
    std::vector<std::string> ids;
    for (const auto& row : list[1].children()) {
        // Rows carry the guide's id behind "aside-", which keeps them apart from the cards that
        // use the plain id.
        ids.push_back(row.path().back().text());
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"aside-fix", "aside-noise", "aside-clicks", "aside-loud"}));
    // The open guide's row is set off from the others by its background.
    EXPECT_NE(window.find("aside-noise").style().background,
              window.find("aside-fix").style().background);
    window.click(window.find("aside-loud").point(0.5f, 0.5f));
    EXPECT_EQ(text_of(window.find("learn-position")), "Guide 8 of 13");
    open_guide(app(), panel, "export");
    window.draw();
    EXPECT_EQ(text_of(window.find("learn-group-list").children()[0]), "Start here");
    // The same four guides that the progress line counts.
    EXPECT_EQ(window.find("learn-group-list").children()[1].children().size(), 4u);
}

TEST_F(PanelTest, LargeBrowseUsesTilesAndWideCards) {
    auto panel = make(Presentation::Large);
    ViewWindow window = open_host(harness, panel, {1100, 2000});
    // Unbounded: four tiles in a row.
    const auto tiles = window.find("learn-start").children();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_FLOAT_EQ(tiles[0].bounds().top(), tiles[3].bounds().top());
    set_width(app(), panel, 600);
    // At 600 the four tiles fall into two columns: "open" and "play" share the first row and
    // "export" moves below.
    EXPECT_GT(window.find("export").bounds().top(), window.find("open").bounds().top());
    EXPECT_FLOAT_EQ(window.find("play").bounds().top(), window.find("open").bounds().top());
}

// The decode counter must stay at one attempt per guide, however often the views are rebuilt.
TEST_F(PanelTest, PicturesAreDecodedOncePerGuide) {
    auto panel = make(Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {380, 900});
    window.draw();
    // The headless codec decodes nothing: every card shows the placeholder.
    EXPECT_EQ(window.find_all({"learn-picture-placeholder"}).size(), 13u);
    const std::uint32_t decodes = panel.read(app()).decodes;
    EXPECT_EQ(decodes, 13u);
    set_search(app(), panel, "noise");
    set_search(app(), panel, "");
    open_guide(app(), panel, "fix");
    window.draw();
    EXPECT_FALSE(window.try_find({"learn-picture"}));
    // No attempt succeeded here, so an unchanged count also shows that failed pictures are not
    // tried again on each rebuild.
    EXPECT_EQ(panel.read(app()).decodes, decodes);
}

TEST_F(PanelTest, AnUnknownOpenGuideFallsBackToTheList) {
    auto panel = make(Presentation::Compact);
    ViewWindow window = open_host(harness, panel, {380, 900});
    open_guide(app(), panel, "no-such-guide");
    window.draw();
    EXPECT_TRUE(window.try_find({"learn-browse"}));
    // The id is stored without a check against the catalogue, so the list of read guides can hold
    // ids that no guide has.
    EXPECT_EQ(folder.learned_file(), "[\n  \"no-such-guide\"\n]");
}

}  // namespace
}  // namespace shell::learn::testing
