// The main layout over a faked editor: which regions it builds for the
// editor's state, the tabs by position, the zoom buttons and the guide
// checklist through the real input path, and the recording overlay's bars.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/editor/view/layout/tests/layout_fixture.hpp"

namespace sound_app::editor::view::layout {
namespace {

using testing::LayoutFixture;
using ui::testing::ViewWindow;

std::vector<std::string> child_ids(const fw::testing::ElementRef& element) {
    std::vector<std::string> ids;
    for (const auto& child : element.children()) {
        const fw::ElementPath& path = child.path();
        ids.push_back(path.size() > element.path().size() ? path.back().text() : "");
    }
    return ids;
}

TEST(MainLayout, WithoutAnActiveDocumentTheColumnHoldsTheAreaAndTheTransportOnly) {
    LayoutFixture f;
    f.open_file("one");
    f.open_file("two");
    f.update([](Editor& e, EditorContext&) { e.active.reset(); });
    ViewWindow window = f.open();
    EXPECT_EQ(child_ids(window.find("main-column")),
              (std::vector<std::string>{"", "area", "transport", ""}));
    EXPECT_FALSE(window.try_find({"toolbar"}));
    EXPECT_FALSE(window.try_find({"status-bar"}));
    // The tabs still show, the first one selected.
    EXPECT_EQ(window.find("doc-tabs-doc-0").a11y()->selected, true);
}

TEST(MainLayout, OneDocumentHasNoTabsAndTheBodyRowIsTheOnlyChild) {
    LayoutFixture f;
    f.open_file("one");
    ViewWindow window = f.open();
    EXPECT_EQ(child_ids(window.find("editor-layout")), std::vector<std::string>{"body"});
    EXPECT_EQ(child_ids(window.find("body")),
              (std::vector<std::string>{"left-panel", "main-column", "right-panel"}));
    EXPECT_EQ(child_ids(window.find("main-column")),
              (std::vector<std::string>{"toolbar", "area", "transport", "status-bar"}));
    EXPECT_TRUE(window.try_find({"area", "wave"}));
    EXPECT_EQ(window.find("file-info").text(), "Stereo, 48 kHz, 0:01");
}

TEST(MainLayout, HiddenPanelsAreNotBuiltAndASessionShowsTheTimeline) {
    LayoutFixture f;
    f.open_session(editor::testing::session_of({{{0, 48000}}}));
    f.update([](Editor& e, EditorContext&) { e.panels.panels_shown = false; });
    ViewWindow window = f.open();
    EXPECT_EQ(child_ids(window.find("body")), std::vector<std::string>{"main-column"});
    EXPECT_FALSE(window.try_find({"left-panel"}));
    EXPECT_TRUE(window.try_find({"area", "mix"}));
    // A narrow window narrows the main column only.
    f.update([](Editor& e, EditorContext& cx) {
        e.panels.panels_shown = true;
        cx.notify();
    });
    window.resize({700, 500});
    EXPECT_EQ(window.find("left-panel").bounds().width(), 248);
    EXPECT_EQ(window.find("right-panel").bounds().width(), 336);
    EXPECT_EQ(window.find("main-column").bounds().width(), 700 - 248 - 336);
}

TEST(MainLayout, TabsGoByPositionAndAnUnsavedDocumentIsMarked) {
    LayoutFixture f;
    f.open_file("a");
    f.open_file("b");
    f.open_file("c");
    f.update([](Editor& e, EditorContext&) {
        e.documents[0].history.forget_saved();  // never saved: unsaved unedited
    });
    ViewWindow window = f.open();
    EXPECT_EQ(window.find("doc-tabs-doc-2").a11y()->selected, true);
    EXPECT_TRUE(is_unsaved(f.read().documents[0]));
    EXPECT_FALSE(is_unsaved(f.read().documents[1]));

    window.click(window.find("doc-tabs-doc-0").point(0.3f, 0.5f));
    EXPECT_EQ(f.read().active, 0u);
    f.update([](Editor& e, EditorContext& cx) { e.close_document(cx, 1); });
    window.draw();
    EXPECT_EQ(window.find({"doc-tabs-doc-1"}).text().find("c") != std::string::npos, true);
    EXPECT_FALSE(window.try_find({"doc-tabs-doc-2"}));
}

TEST(MainLayout, ClosingAnUnsavedTabAsksFirst) {
    LayoutFixture f;
    f.open_file("a");
    f.open_file("b");
    f.update([](Editor& e, EditorContext&) { e.documents[1].history.forget_saved(); });
    ViewWindow window = f.open();
    window.click(window.find({"doc-tabs-doc-1", "close"}).point(0.5f, 0.5f));
    EXPECT_EQ(f.read().documents.size(), 2u);
    ASSERT_EQ(f.prompter->asked.size(), 1u);
    window.click(window.find({"doc-tabs-doc-0", "close"}).point(0.5f, 0.5f));
    EXPECT_EQ(f.read().documents.size(), 1u);  // saved: closed at once
}

TEST(MainLayout, ZoomButtonsDispatchTheShellsActions) {
    LayoutFixture f;
    f.open_file("a");
    ViewWindow window = f.open();
    // Dispatched where the focus is, as a key binding would be.
    window.key("tab");
    for (const char* id : {"zoom-out", "zoom-in", "zoom-selection", "zoom-all"}) {
        window.click(window.find(id).point(0.5f, 0.5f));
    }
    EXPECT_EQ(f.actions,
              (std::vector<std::string>{"zoom out", "zoom in", "zoom selection", "zoom all"}));
    // The zoom buttons keep their place in a narrow toolbar, the summary
    // goes once it has less than 60 px.
    window.resize({820, 400});
    window.draw();
    EXPECT_FALSE(window.find("file-info").children().front().visible());
    EXPECT_LE(window.find("zoom-all").bounds().right(), window.find("toolbar").bounds().right());
}

TEST(MainLayout, TheGuideChecklistShowsTheFollowedGuideAndClosesIt) {
    LayoutFixture f;
    f.open_file("a");
    ViewWindow window = f.open();
    EXPECT_FALSE(window.try_find({"guide"}));
    guides::ActiveGuide guide{.id = std::make_shared<const std::string>("cut"),
                              .performed = {},
                              .title = "Cut a part",
                              .steps = {{"select", "Select"}, {"cut", "Cut"}}};
    guide.insert("select");
    f.app.set_global(guides::GuideState{.active = guide});
    f.app.refresh_windows();
    window.draw();
    const auto card = window.find({"area", "guide"});
    EXPECT_NE(card.text().find("Cut a part"), std::string::npos);
    EXPECT_NE(card.text().find("Select"), std::string::npos);
    const auto items = guide_checklist_items(guide);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text(), "Cut");
    EXPECT_TRUE(items[0].is_done());
    EXPECT_FALSE(items[1].is_done());
    const fw::Bounds area = window.find("area").bounds();
    EXPECT_EQ(card.bounds().top(), area.top() + 12);
    EXPECT_EQ(card.bounds().right(), area.right() - 12);
    window.click(window.find({"guide", "close"}).point(0.5f, 0.5f));
    EXPECT_FALSE(f.app.global<guides::GuideState>().active);
    EXPECT_FALSE(window.try_find({"guide"}));
}

TEST(MainLayout, TheSoundAreaIsTheSoundAreaKeyContext) {
    LayoutFixture f;
    f.open_file("a");
    ViewWindow window = f.open();
    const auto area = window.find("area");
    EXPECT_GT(area.bounds().height(), 0);
    EXPECT_EQ(area.bounds().top(), window.find("toolbar").bounds().bottom());
    EXPECT_EQ(window.find("transport").bounds().top(), area.bounds().bottom());
    EXPECT_EQ(window.find("status-bar").bounds().height(), 28);
}

TEST(RecordingOverlay, BarsFromMinusSixtyToZeroDecibelsNewestAtTheRight) {
    const fw::Bounds bounds{{10, 20}, {40, 100}};  // ten bars, reach 80 px
    const std::vector<float> peaks = {0.0f, -1.0f, 0.001f, 0.01f, 0.1f, 1.0f, 4.0f};
    const std::vector<fw::Bounds> bars = recording_overlay_bars(peaks, bounds);
    ASSERT_EQ(bars.size(), peaks.size());  // fewer peaks than bars: they start at the left
    const float heights[] = {2, 2, 2, 80.0f / 3, 80.0f * 2 / 3, 80, 80};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_FLOAT_EQ(bars[i].left(), 10 + 4.0f * i) << i;
        EXPECT_FLOAT_EQ(bars[i].width(), 3) << i;
        EXPECT_NEAR(bars[i].height(), heights[i], 1e-4) << i;
        EXPECT_NEAR(bars[i].top() + bars[i].height() / 2, 70, 1e-4) << i;
    }
    // More peaks than bars: the last ten.
    std::vector<float> many(25, 0.0f);
    many.back() = 1.0f;
    const std::vector<fw::Bounds> last = recording_overlay_bars(many, bounds);
    ASSERT_EQ(last.size(), 10u);
    EXPECT_FLOAT_EQ(last.back().height(), 80);
    // Under 4 px no bar; under 25 px high a full bar is 20 px.
    EXPECT_TRUE(recording_overlay_bars(many, {{0, 0}, {3.9f, 100}}).empty());
    EXPECT_FLOAT_EQ(recording_overlay_bars(many, {{0, 0}, {40, 10}}).back().height(), 20);
}

}  // namespace
}  // namespace sound_app::editor::view::layout
