// Frames record only what changed: a view that nothing it read notified is
// neither rendered nor laid out again, and still paints, answers queries
// and takes input.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/element_window.hpp"
#include "framework/view/elements.hpp"

namespace fw {
namespace {

using testing::TestApp;

struct Source {
    std::string text;
};

// A panel of text; it may read a source entity and hold a panel inside.
struct Panel {
    std::string id;
    std::string text;
    std::optional<Entity<Source>> source;
    std::optional<Entity<Panel>> inner;
    int renders = 0;
    int clicks = 0;
    int kept = 0;  // what its element state counted

    Div render(Window& window, Context<Panel>& cx) {
        ++renders;
        kept = with_element_state<int>(window, "renders", [](std::optional<int>& n) {
            n = n.value_or(0) + 1;
            return *n;
        });
        std::string shown = text;
        if (source) {
            shown += source->read(cx.app()).text;
        }
        WeakEntity<Panel> self = cx.weak_self();
        return div()
            .id(ElementId(id))
            .bg(hex("#336699"))
            .on_click([self](const ClickEvent&, Window&, App& app) {
                (void)self.update(app, [](Panel& p, Context<Panel>&) { ++p.clicks; });
            })
            .child(shown)
            .when(inner.has_value(), [&](Div d) { return std::move(d).child(*inner); });
    }
};

Entity<Panel> panel(TestApp& app, std::string id, std::string text) {
    return app.new_entity<Panel>(
        [&](Context<Panel>&) { return Panel{std::move(id), std::move(text), {}, {}}; });
}

struct Fixture {
    TestApp app;
    Entity<Panel> top = panel(app, "top", "top");
    Entity<Panel> bottom = panel(app, "bottom", "bottom");
    testing::TestWindow<testing::ElementRoot> win = testing::open_element_window(
        app, {300, 200},
        [this](Window&, App&) { return div().w(120).flex_col().child(top).child(bottom); });
    int renders(const Entity<Panel>& p) { return p.read(app).renders; }
    // Changes the panel's text and draws the frame that follows.
    void set_text(const Entity<Panel>& p, std::string text) {
        p.update(app, [&](Panel& v, Context<Panel>& cx) {
            v.text = std::move(text);
            cx.notify();
        });
        win.draw();
    }
    Fixture() { win.draw(); }
};

TEST(ViewCache, AViewThatDidNotNotifyIsNotRenderedAgainYetPaintsAndTakesClicks) {
    Fixture f;
    const std::vector<Quad> before = f.win.scene().quads_in({"bottom"});
    f.set_text(f.top, "top again");
    EXPECT_EQ(f.win.find("top").text(), "top again");
    EXPECT_EQ(f.renders(f.top), 2);
    EXPECT_EQ(f.renders(f.bottom), 1);
    EXPECT_EQ(f.win.frame().views_reused(), 1u);
    EXPECT_EQ(f.win.find("bottom").text(), "bottom");
    EXPECT_EQ(f.win.scene().quads_in({"bottom"}).size(), before.size());
    f.win.click(f.win.find("bottom").point(0.5, 0.5));
    EXPECT_EQ(f.bottom.read(f.app).clicks, 1);
    // The element state it kept in render lives on while it is reused.
    f.set_text(f.bottom, "bottom again");
    EXPECT_EQ(f.renders(f.bottom), 2);
    EXPECT_EQ(f.bottom.read(f.app).kept, 2);
}

TEST(ViewCache, AViewRendersAgainWhenAnEntityItReadNotifies) {
    Fixture f;
    Entity<Source> source = f.app.new_entity<Source>([](Context<Source>&) { return Source{"!"}; });
    f.bottom.update(f.app, [&](Panel& p, Context<Panel>& cx) {
        p.source = source;
        cx.notify();
    });
    EXPECT_EQ(f.win.find("bottom").text(), "bottom!");
    source.update(f.app, [](Source& s, Context<Source>& cx) {
        s.text = "?";
        cx.notify();
    });
    // The source is no view: its notify does not draw the window, but the
    // next frame renders what read it.
    f.set_text(f.top, "top again");
    EXPECT_EQ(f.win.find("bottom").text(), "bottom?");
}

TEST(ViewCache, AReusedViewThatWouldMoveIsLaidOutAgain) {
    Fixture f;
    const float top_before = f.win.find("bottom").bounds().top();
    // Three lines in 120 px: the panel below moves down.
    f.set_text(f.top, "a long text that wraps over lines");
    const Bounds top = f.win.find("top").bounds();
    EXPECT_GT(top.height(), 20.0f);
    EXPECT_EQ(f.win.find("bottom").bounds().top(), top.bottom());
    EXPECT_GT(f.win.find("bottom").bounds().top(), top_before);
    EXPECT_EQ(f.win.find("bottom").text(), "bottom");
}

TEST(ViewCache, ANotifyInsideANestedViewRendersItAndTheViewsAroundItOnly) {
    Fixture f;
    Entity<Panel> inner = panel(f.app, "inner", "inner");
    f.bottom.update(f.app, [&](Panel& p, Context<Panel>& cx) {
        p.inner = inner;
        cx.notify();
    });
    f.win.draw();
    f.set_text(f.top, "top again");  // bottom and inner are reused
    EXPECT_EQ(f.renders(f.bottom), 2);
    EXPECT_EQ(f.renders(inner), 1);
    EXPECT_EQ(f.win.find("inner").text(), "inner");
    f.set_text(inner, "inner again");
    EXPECT_EQ(f.renders(inner), 2);
    EXPECT_EQ(f.renders(f.bottom), 3);  // it holds the inner view's output
    EXPECT_EQ(f.renders(f.top), 2);
    EXPECT_EQ(f.win.find("inner").text(), "inner again");
}

TEST(ViewCache, ARefreshOrANewSizeRendersEveryView) {
    Fixture f;
    f.win.window().refresh();
    f.win.draw();
    EXPECT_EQ(f.renders(f.bottom), 2);
    f.win.resize({320, 200});
    f.win.draw();
    EXPECT_EQ(f.renders(f.bottom), 3);
    EXPECT_EQ(f.renders(f.top), 3);
}

// Its rows are built and laid out in prepaint, over that frame's layout.
struct FileList {
    int renders = 0;

    Div render(Window&, Context<FileList>&) {
        ++renders;
        return div().h(100).child(
            uniform_list("files", 1000, 20, [](std::size_t i, Window&, App&) {
                return into_any_element(
                    div().id(ElementId{"file", i}).child("file " + std::to_string(i)));
            }).size_full());
    }
};

TEST(ViewCache, AViewThatLaysOutInPrepaintIsRenderedEveryFrame) {
    TestApp app;
    Entity<Panel> top = panel(app, "top", "top");
    Entity<FileList> files =
        app.new_entity<FileList>([](Context<FileList>&) { return FileList{}; });
    auto win = testing::open_element_window(
        app, {300, 200}, [&](Window&, App&) { return div().flex_col().child(top).child(files); });
    win.draw();
    const Bounds row = win.find(ElementId{"file", 2}).bounds();
    top.update(app, [](Panel& p, Context<Panel>& cx) {
        p.text = "top again";
        cx.notify();
    });
    win.draw();
    EXPECT_EQ(files.read(app).renders, 2);
    EXPECT_EQ(win.find(ElementId{"file", 2}).bounds(), row);
}

// A spinner: each render asks for the next animation frame, as a view
// whose animation runs does.
struct Spinner {
    int renders = 0;

    Div render(Window& window, Context<Spinner>&) {
        ++renders;
        window.request_animation_frame();
        return div().id("spinner").child("turn " + std::to_string(renders));
    }
};

// A frame that another view's notify draws is also the animating view's
// next frame: it renders again rather than showing its last turn.
TEST(ViewCache, AViewThatAskedForAnAnimationFrameRendersInAFrameAnotherViewsNotifyDraws) {
    TestApp app;
    Entity<Panel> top = panel(app, "top", "top");
    Entity<Spinner> spinner = app.new_entity<Spinner>([](Context<Spinner>&) { return Spinner{}; });
    auto win = testing::open_element_window(
        app, {300, 200}, [&](Window&, App&) { return div().flex_col().child(top).child(spinner); });
    win.draw();
    const int before = spinner.read(app).renders;
    top.update(app, [](Panel& p, Context<Panel>& cx) {
        p.text = "top again";
        cx.notify();
    });
    win.draw();
    EXPECT_EQ(spinner.read(app).renders, before + 1);
    EXPECT_EQ(win.find("spinner").text(), "turn " + std::to_string(before + 1));
    EXPECT_EQ(win.find("top").text(), "top again");
}

}  // namespace
}  // namespace fw
