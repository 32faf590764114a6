#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/element_window.hpp"
#include "framework/view/elements.hpp"

namespace fw {
namespace {

using testing::TestApp;

TEST(ElementId, TextForms) {
    EXPECT_EQ(ElementId("sheet-ok").text(), "sheet-ok");
    EXPECT_EQ(ElementId(3).text(), "3");
    EXPECT_EQ(ElementId("marker-flag", 2).text(), "marker-flag-2");
    // The same text from different parts is a different id: hand-built
    // texts stay what they are.
    EXPECT_NE(ElementId("doc-0"), ElementId("doc", 0));
    EXPECT_EQ(ElementId("doc", 0), ElementId("doc", 0));
}

// Counts its renders in element state under its id.
struct Counter {
    ElementId id;
    std::vector<int>* seen;

    Div render(Window& window, App&) && {
        int count = with_element_state<int>(window, id, [](std::optional<int>& state) {
            state = state.value_or(0) + 1;
            return *state;
        });
        seen->push_back(count);
        return div();
    }
};

// `e = std::move(e).step(…)` moves an element onto itself, as a chain in a
// loop or under a condition does: what it held stays.
TEST(Elements, MovedOntoThemselvesTheyStayWhole) {
    TestApp app;
    int painted = 0;
    const Image picture = Image::from_pixels(4, 4, PixelFormat::Bgra8Premultiplied,
                                             std::vector<std::uint8_t>(4 * 4 * 4, 255));
    auto win = testing::open_element_window(app, {300, 300}, [&](Window&, App&) {
        Div row = div().id("row").flex();
        row = std::move(row).child(div().id("first").size(10));
        row = std::move(row).child(div().id("second").size(10));
        Img image = img(picture).id("image");
        image = std::move(image).size(12);
        Svg icon = svg("icons/check.svg").id("icon");
        icon = std::move(icon).size(14);
        CanvasElement canvas = fw::canvas([&](Bounds, Window&, App&) { ++painted; }, {});
        canvas = std::move(canvas).id("canvas");
        canvas = std::move(canvas).size(20);
        UniformList list = uniform_list("list", 3, 20, [](std::size_t i, Window&, App&) {
            return into_any_element(div().id(ElementId("row", i)).h(20));
        });
        list = std::move(list).h(100);
        Anchored pinned = anchored().position({200, 200});
        pinned = std::move(pinned).child(div().id("pinned").size(10));
        pinned = std::move(pinned).offset({4, 4});
        return div()
            .child(std::move(row))
            .child(std::move(image))
            .child(std::move(icon))
            .child(std::move(canvas))
            .child(std::move(list))
            .child(std::move(pinned));
    });
    EXPECT_TRUE(win.try_find({"row", "first"}));
    EXPECT_TRUE(win.try_find({"row", "second"}));
    ASSERT_TRUE(win.try_find({"image"}));
    EXPECT_EQ(win.find("image").bounds().size, (Size{12, 12}));
    EXPECT_EQ(win.scene().images_in({"image"}).size(), 1u);
    const auto icon = win.try_find({"icon"});
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->bounds().size, (Size{14, 14}));
    ASSERT_TRUE(win.try_find({"canvas"}));
    EXPECT_EQ(win.find("canvas").bounds().size, (Size{20, 20}));
    EXPECT_GE(painted, 1);
    EXPECT_TRUE(win.try_find({ElementId("row", 2)}));
    ASSERT_TRUE(win.try_find({"pinned"}));
    EXPECT_EQ(win.find("pinned").bounds().origin, (Point{204, 204}));
}

TEST(ElementState, LivesWhileRenderedInConsecutiveFramesAndStartsAfreshAfterAGap) {
    TestApp app;
    bool shown = true;
    std::vector<int> left;
    std::vector<int> right;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
        return div()
            .child(div().id("left").when(
                shown, [&](Div d) { return std::move(d).child(Counter{"n", &left}); }))
            .child(div().id("right").child(Counter{"n", &right}));
    });
    auto frame = [&] {
        win.window().refresh();
        win.draw();
    };
    frame();
    frame();
    shown = false;
    frame();  // the gap: "left" is not rendered in this frame
    shown = true;
    frame();
    frame();
    EXPECT_EQ(left, (std::vector<int>{1, 2, 1, 2}));
    // The same id under another parent is other state, kept all along.
    EXPECT_EQ(right, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ElementState, IsKeyedByTypeToo) {
    TestApp app;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window& w, App&) {
        with_element_state<int>(w, "k", [&](std::optional<int>& n) {
            n = 7;
            with_element_state<std::string>(w, "k",
                                            [](std::optional<std::string>& s) { s = "other"; });
        });
        int kept = with_element_state<int>(w, "k", [](std::optional<int>& n) { return *n; });
        return div().id("out").child(std::to_string(kept));
    });
    EXPECT_EQ(win.find("out").text(), "7");
}

TEST(ElementState, MayOwnAnEntityThatGoesWithTheState) {
    TestApp app;
    bool shown = true;
    WeakEntity<int> held;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window& w, App& a) {
        if (shown) {
            with_element_state<Entity<int>>(
                w, "slider-state", [&](std::optional<Entity<int>>& state) {
                    if (!state) {
                        state = a.new_entity<int>([](Context<int>&) { return 0; });
                    }
                    held = state->downgrade();
                });
        }
        return div();
    });
    win.draw();
    EXPECT_TRUE(held.upgrade(app));
    shown = false;
    win.window().refresh();
    win.draw();
    EXPECT_FALSE(held.upgrade(app));
}

TEST(ElementStateDeathTest, ReentrantCallForTheSameTypeAndIdAborts) {
    EXPECT_DEATH(
        {
            TestApp app;
            auto win = testing::open_element_window(app, {100, 100}, [&](Window& w, App&) {
                with_element_state<int>(w, "k", [&](std::optional<int>&) {
                    with_element_state<int>(w, "k", [](std::optional<int>&) {});
                });
                return div();
            });
            win.draw();
        },
        "reentrant call to with_element_state for the same state type and element id");
}

TEST(ElementIdDeathTest, EqualSiblingIdsAreAProgrammingError) {
    EXPECT_DEATH(
        {
            TestApp app;
            auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
                return div().id("list").child(div().id("row")).child(div().id("row"));
            });
            win.draw();
        },
        "two elements have the id path view-[0-9]+/list/row");
}

// Paths that differ only in order, in how an id is written or in an empty
// name must not be taken for the same path: two such siblings would stop
// the program as duplicates.
TEST(ElementIdTest, FingerprintsTellNearPathsApart) {
    const std::vector<std::pair<ElementPath, ElementPath>> near = {
        {{"a", "b"}, {"b", "a"}},
        {{ElementId("row", 1)}, {ElementId("row-1")}},
        {{ElementId(1)}, {ElementId("1")}},
        {{}, {ElementId("")}},
        {{"a"}, {"a", "a"}},
        {{ElementId("row", 1), "x"}, {ElementId("row", 2), "x"}},
    };
    for (const auto& [one, other] : near) {
        EXPECT_NE(PathFingerprint::of(one), PathFingerprint::of(other))
            << path_text(one) << " against " << path_text(other);
        EXPECT_EQ(PathFingerprint::of(one), PathFingerprint::of(ElementPath(one)));
    }
}

// Fingerprints alike in their first hash (the one a probe starts from) or
// in their second are still told apart, and an equal one is found again.
TEST(FingerprintSetTest, TellsApartWhatDiffersInEitherHash) {
    struct Case {
        PathFingerprint inserted;
        bool is_new;
    };
    const std::vector<Case> cases = {
        {{7, 1}, true},  {{7, 2}, true}, {{8, 1}, true},      {{7, 1}, false},
        {{7, 2}, false}, {{0, 0}, true}, {{0, 0}, false},     {{~0ULL, 1}, true},
        {{8, 1}, false}, {{1, 7}, true}, {{~0ULL, 1}, false},
    };
    FingerprintSet set;
    std::size_t distinct = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(set.insert(c.inserted), c.is_new) << c.inserted.first << "/" << c.inserted.second;
        distinct += c.is_new ? 1 : 0;
    }
    EXPECT_EQ(set.size(), distinct);
}

// Past many growths, with many fingerprints on one probe chain, every one
// is kept; a clear forgets them all, again and again, with its room kept.
TEST(FingerprintSetTest, KeepsEveryFingerprintAsItGrowsAndForgetsThemWhenCleared) {
    FingerprintSet set;
    for (int round = 0; round < 3; ++round) {
        for (std::uint64_t i = 0; i < 5000; ++i) {
            ASSERT_TRUE(set.insert({i % 3 == 0 ? 42 : i * 0x1000, i})) << round << ":" << i;
        }
        for (std::uint64_t i = 0; i < 5000; ++i) {
            ASSERT_FALSE(set.insert({i % 3 == 0 ? 42 : i * 0x1000, i})) << round << ":" << i;
        }
        EXPECT_EQ(set.size(), 5000u);
        set.clear();
        EXPECT_EQ(set.size(), 0u);
    }
}

TEST(FindDeathTest, NoMatchListsTheCandidates) {
    EXPECT_DEATH(
        {
            TestApp app;
            auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
                return div().id("sheet").child(div().id("ok")).child(div().id("cancel"));
            });
            win.find("apply");
        },
        "0 elements match apply; the ids are:\n  sheet\n  sheet/ok\n  sheet/cancel");
}

TEST(Builders, ADivBuiltUpInALoopKeepsEveryChild) {
    TestApp app;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
        Div list = div().id("list");
        for (std::uint64_t i = 0; i < 3; ++i) {
            list = std::move(list).child(div().id(ElementId{"row", i}));
        }
        return list;
    });
    EXPECT_EQ(win.find("list").children().size(), 3u);
}

TEST(Find, MatchesTheTailOfIdPaths) {
    TestApp app;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div()
            .child(div().id("gain").child(div().id("track").h(18)))
            .child(div().id("pan").child(div().id("track").h(18)))
            .child(div().id("wave").child(div().id(ElementId{"marker-flag", 2}).h(5)));
    });
    EXPECT_EQ(win.find({"gain", "track"}).bounds().top(), 0);
    EXPECT_EQ(win.find({"pan", "track"}).bounds().top(), 18);
    EXPECT_EQ(win.find({"wave", ElementId{"marker-flag", 2}}).path(),
              (ElementPath{"wave", ElementId{"marker-flag", 2}}));
    EXPECT_EQ(win.find_all({"track"}).size(), 2u);
    EXPECT_FALSE(win.try_find({"track"}));
}

struct Label {
    std::string text;
    int renders = 0;

    Div render(Window&, Context<Label>&) {
        ++renders;
        return div().id("label").child(text);
    }
};

TEST(Views, RenderInsideAnUpdateAndRedrawWhenNotified) {
    TestApp app;
    Entity<Label> label = app.new_entity<Label>([](Context<Label>&) { return Label{"first"}; });
    auto win = testing::open_element_window(app, {200, 50},
                                            [&](Window&, App&) { return div().child(label); });
    EXPECT_EQ(win.find("label").text(), "first");
    label.update(app, [](Label& l, Context<Label>& cx) {
        l.text = "second";
        cx.notify();
    });
    EXPECT_TRUE(win.window().is_dirty());
    EXPECT_EQ(win.find("label").text(), "second");
    EXPECT_EQ(label.read(app).renders, 2);
    win.draw();  // nothing changed: no frame
    EXPECT_EQ(label.read(app).renders, 2);
}

TEST(Views, AWindowsRootViewDrawsAndAnswersQueries) {
    TestApp app;
    auto win = app.open_window({200, 50}, testing::builds_root(Label{"root"}));
    EXPECT_EQ(win.find("label").text(), "root");
    EXPECT_EQ(win.find("label").bounds(),
              (Bounds{{0, 0}, {200, 17.5f}}));  // 14 px text, 1.25 lines
    EXPECT_FALSE(win.window().is_dirty());
}

TEST(Views, ANotifyOfAnEntityTheFrameDidNotRenderLeavesTheWindowClean) {
    TestApp app;
    Entity<Label> shown = app.new_entity<Label>([](Context<Label>&) { return Label{"shown"}; });
    Entity<Label> other = app.new_entity<Label>([](Context<Label>&) { return Label{"other"}; });
    auto win = testing::open_element_window(app, {200, 50},
                                            [&](Window&, App&) { return div().child(shown); });
    win.draw();
    other.update(app, [](Label&, Context<Label>& cx) { cx.notify(); });
    EXPECT_FALSE(win.window().is_dirty());
}

// A frame is an update of its own: what a render queues runs once the draw
// is done, even when the frame is drawn between updates, as a platform's
// frame callback does.
TEST(Frames, EffectsQueuedByARenderRunAfterTheDraw) {
    TestApp app;
    std::vector<bool> drawing_when_deferred;
    Window* drawn = nullptr;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window& w, App& a) {
        drawn = &w;
        a.defer([&](App&) { drawing_when_deferred.push_back(drawn->is_drawing()); });
        return div();
    });
    win.window().refresh();
    win.window().draw();  // between updates
    EXPECT_EQ(drawing_when_deferred, (std::vector<bool>{false}));
}

TEST(Frames, ARenderThatClosesItsWindowLetsTheDrawEndFirst) {
    TestApp app;
    bool close = false;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window& w, App&) {
        if (close) {
            w.remove_window();
        }
        return div().id("body").child("closing");
    });
    close = true;
    win.window().refresh();
    win.window().draw();  // between updates: the window goes after the frame
    EXPECT_FALSE(win.is_open());
    EXPECT_TRUE(app.windows().empty());
}

struct Header {
    std::string title;
    Div render(Window& window, Context<Header>&) {
        int frames = with_element_state<int>(window, "count", [](std::optional<int>& n) {
            n = n.value_or(0) + 1;
            return *n;
        });
        return div().id("header").child(title + " " + std::to_string(frames));
    }
};

// Two views of one type may use the same ids: each view's ids (and element
// state) are under its entity.
TEST(Views, ScopeTheIdsOfTheirElementsByTheirEntity) {
    TestApp app;
    auto left = app.new_entity<Header>([](Context<Header>&) { return Header{"left"}; });
    auto right = app.new_entity<Header>([](Context<Header>&) { return Header{"right"}; });
    auto win = testing::open_element_window(
        app, {200, 100}, [&](Window&, App&) { return div().id("panes").child(left).child(right); });
    for (int frame = 0; frame < 2; ++frame) {
        win.window().refresh();
        win.draw();
    }
    std::vector<std::string> texts;
    for (const testing::ElementRef& header : win.find_all({"header"})) {
        texts.push_back(header.text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"left 2", "right 2"}));
}

// A canvas that, like a view measuring itself, stores its bounds in
// prepaint and asks for another frame when they change.
TEST(Frames, PrepaintCanAskForTheNextFrame) {
    TestApp app;
    std::optional<Bounds> measured;
    std::vector<float> rendered_widths;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        rendered_widths.push_back(measured ? measured->width() : 800);
        return div().size_full().child(canvas(
                                           [&](Bounds bounds, Window& w, App&) {
                                               if (measured != bounds) {
                                                   measured = bounds;
                                                   w.refresh();
                                               }
                                           },
                                           nullptr)
                                           .size_full());
    });
    win.draw();
    EXPECT_EQ(rendered_widths, (std::vector<float>{800, 300}));
    win.resize({500, 100});
    win.draw();
    EXPECT_EQ(rendered_widths, (std::vector<float>{800, 300, 300, 500}));
}

TEST(Components, RenderWithinTheEnclosingIdPath) {
    TestApp app;
    std::vector<int> seen;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
        return div().id("outer").child(Counter{"inner", &seen});
    });
    win.draw();
    bool found = false;
    // The component's state is under (root view)/outer/inner: reading it
    // from there finds the count.
    WindowFrame& frame = frame_of(win.window());
    frame.push_id({"view", static_cast<std::uint64_t>(win.handle().root_view(app)->id())});
    frame.push_id("outer");
    frame.with_element_state<int>("inner", [&](std::optional<int>& n) { found = n == 1; });
    frame.pop_id();
    frame.pop_id();
    EXPECT_TRUE(found);
}

TEST(Deferred, PaintsAfterTheMainTreeByPriorityKeepingItsIdPath) {
    TestApp app;
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        return div()
            .id("root")
            .child(deferred(div().id("high").size(10).bg(rgb(0x0000ff))).priority(2))
            .child(deferred(div().id("low").size(10).bg(rgb(0x00ff00))).priority(1))
            .child(div().id("main").size(10).bg(rgb(0xff0000)));
    });
    const Scene& scene = win.scene().scene();
    ASSERT_EQ(scene.primitives.size(), 3u);
    std::vector<std::string> order;
    for (const Primitive& p : scene.primitives) {
        order.push_back(path_text(win.frame().path_of(p.element)));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"root/main", "root/low", "root/high"}));
    // Laid out where they stand.
    EXPECT_EQ(win.find({"root", "low"}).bounds().top(), 10);
}

TEST(Anchored, StaysInsideTheWindowAndFlipsWhenAsked) {
    TestApp app;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div()
            .child(anchored().position({190, 50}).child(div().id("snapped").w(40).h(20)))
            .child(anchored()
                       .position({190, 90})
                       .fit(AnchoredFit::SwitchAnchor)
                       .child(div().id("flipped").w(40).h(20)))
            .child(anchored()
                       .position({30, 30})
                       .anchor(Corner::BottomRight)
                       .child(div().id("corner").w(20).h(10)));
    });
    EXPECT_EQ(win.find("snapped").bounds(), (Bounds{{160, 50}, {40, 20}}));
    EXPECT_EQ(win.find("flipped").bounds(), (Bounds{{150, 70}, {40, 20}}));
    EXPECT_EQ(win.find("corner").bounds(), (Bounds{{10, 20}, {20, 10}}));
}

// What is anchored places itself in the window, so it takes its size from
// the window too, not from the narrow element it stands in.
TEST(Anchored, TakesItsWidthFromTheWindowNotFromItsParent) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div().flex().child(div().id("narrow").relative().w(20).child(
            anchored().position({10, 10}).child(div().id("card").child("two words"))));
    });
    // "two words" at the test font's 7 px a character (14 px text): one line.
    EXPECT_EQ(win.find("card").bounds().size, (Size{63, 17.5f}));
}

TEST(Accessibility, TreeNestsRolesUnderTheNearestEnclosingRole) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div()
            .id("gain")
            .role(Role::Group)
            .a11y_name("Gain")
            .child(div().child(div().id("reset").role(Role::Button).a11y_name("Reset").size(22)))
            .child(div()
                       .id("track")
                       .role(Role::Slider)
                       .a11y_name("Gain")
                       .a11y_value_text("50 %")
                       .a11y_value(50, 0, 100)
                       .h(18));
    });
    std::vector<AccessNode> tree = win.a11y_tree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].a11y.role, Role::Group);
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[0].a11y.name, "Reset");
    const AccessNode& slider = tree[0].children[1];
    EXPECT_EQ(slider.path, (ElementPath{"gain", "track"}));
    EXPECT_EQ(slider.a11y.value_text, "50 %");
    EXPECT_EQ(slider.a11y.value, (NumericValue{50, 0, 100}));
    EXPECT_EQ(slider.bounds, (Bounds{{0, 22}, {300, 18}}));
    EXPECT_EQ(win.find("track").a11y()->role, Role::Slider);
}

// Texts are static text by themselves; a button without a name is named by
// the text inside, a dialog by its first text (its title); a uniform list is
// a list of the rows it built.
TEST(Accessibility, TextsListsAndNamesFromContent) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 160}, [&](Window&, App&) {
        return div()
            .flex_col()
            .child(div().id("save").role(Role::Button).child(text("Save")).child(text("all")))
            .child(uniform_list("files", 1000, 20,
                                [](std::size_t i, Window&, App&) {
                                    return into_any_element(
                                        div()
                                            .role(Role::ListItem)
                                            .h(20)
                                            .child(text("take " + std::to_string(i))));
                                })
                       .a11y_name("Files")
                       .h(40))
            .child(div()
                       .id("sheet")
                       .role(Role::Dialog)
                       .child(div().child(text("Export")))
                       .child(text("Choose a format")))
            .child(div().id("named").role(Role::Dialog).a11y_name("Mix").child(text("Level")));
    });
    std::vector<AccessNode> tree = win.a11y_tree();
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[2].a11y.name, "Export");
    EXPECT_EQ(tree[3].a11y.name, "Mix");
    EXPECT_EQ(tree[0].a11y.name, "Save all");
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[1].a11y.role, Role::StaticText);
    EXPECT_EQ(tree[0].children[1].a11y.name, "all");
    EXPECT_NE(tree[0].children[0].ordinal, tree[0].children[1].ordinal);  // one path, two nodes
    const AccessNode& list = tree[1];
    EXPECT_EQ(list.a11y.role, Role::List);
    EXPECT_EQ(list.a11y.name, "Files");
    ASSERT_EQ(list.children.size(), 2u);  // the rows in view
    EXPECT_EQ(list.children[1].a11y.name, "take 1");
}

// The shaping cache drops, after each frame, what neither that frame nor
// the one before asked for; it never empties all at once.
TEST(TextCache, EvictsWhatTwoFramesInARowDidNotUse) {
    testing::FixedTextSystem texts;
    const Font font;
    texts.shape_line("kept", font, 13);
    texts.shape_line("dropped", font, 13);
    texts.trim_cache();  // a frame that used both
    texts.shape_line("kept", font, 13);
    texts.trim_cache();  // the next used one: the other is kept a frame longer
    EXPECT_EQ(texts.cache_size(), 2u);
    texts.shape_line("kept", font, 13);
    texts.trim_cache();
    EXPECT_EQ(texts.cache_size(), 1u);
    EXPECT_EQ(texts.shape_line("kept", font, 13).width, 26);
}

// Counts what the back end is asked to shape: what the cache failed to find.
class CountingTextSystem final : public TextSystem {
public:
    int shaped = 0;

protected:
    ShapedLine shape(std::string_view text, const Font&, float size) override {
        ++shaped;
        return {static_cast<float>(text.size()) * size, size, 0, {}};
    }
};

TEST(TextCache, FindsEveryLineAfterGrowingAndKeepsTheirAddresses) {
    CountingTextSystem texts;
    const Font font;
    const ShapedLine* first = &texts.shape_line("line 0", font, 10);
    constexpr int count = 5000;  // several times what the cache starts with
    for (int i = 1; i < count; ++i) {
        texts.shape_line("line " + std::to_string(i), font, 10);
    }
    for (int i = 0; i < count; ++i) {
        texts.shape_line("line " + std::to_string(i), font, 10);
    }
    EXPECT_EQ(texts.shaped, count);
    EXPECT_EQ(texts.cache_size(), static_cast<std::size_t>(count));
    EXPECT_EQ(&texts.shape_line("line 0", font, 10), first);
    EXPECT_EQ(first->width, 60);
    // The size, the weight and the family are part of the key.
    texts.shape_line("line 0", font, 11);
    texts.shape_line("line 0", Font{font.family, 700}, 10);
    texts.shape_line("line 0", Font{"Mono", 400}, 10);
    EXPECT_EQ(texts.shaped, count + 3);
    texts.trim_cache();
    texts.trim_cache();
    texts.trim_cache();
    EXPECT_EQ(texts.cache_size(), 0u);
    texts.shape_line("line 7", font, 10);
    EXPECT_EQ(texts.shaped, count + 4);
}

TEST(Style, CopiesItsOutOfLinePartsAndReadsDefaultsForUnsetOnes) {
    Style plain;
    EXPECT_FALSE(plain.rare_layout.is_set());
    EXPECT_EQ(plain.rare_layout->margin, Edges<Length>::all(px(0)));
    EXPECT_TRUE(plain.rare_looks->shadows.empty());
    EXPECT_TRUE(plain.text->empty());
    EXPECT_FALSE(plain.rare_layout.is_set());  // reading allocated nothing

    Style original = div().m(4).shadow({BoxShadow{black(), {0, 1}, 2, 0}}).text_size(12).style();
    Style copy = original;
    copy.rare_layout.mut().margin.left = px(9);
    copy.rare_looks.mut().shadows.clear();
    copy.text.mut().size = px(20);
    EXPECT_EQ(original.rare_layout->margin, Edges<Length>::all(px(4)));
    EXPECT_EQ(original.rare_looks->shadows.size(), 1u);
    EXPECT_EQ(original.text->size, px(12));
    original = copy;
    EXPECT_EQ(original.rare_layout->margin.left, px(9));
    EXPECT_EQ(original.text->size, px(20));
}

// Parts are made in the memory of parts freed before: each new one starts
// at the defaults, whatever the freed one held, and a copy holds its own.
TEST(Style, PartsMadeAfterOthersWereFreedStartAtTheirDefaults) {
    for (int round = 0; round < 3; ++round) {
        std::vector<Style> styles;
        for (int i = 0; i < 100; ++i) {
            styles.push_back(div()
                                 .m(static_cast<float>(i + 1))
                                 .shadow({BoxShadow{black(), {0, 1}, 2, 0}})
                                 .text_size(12)
                                 .style());
        }
        styles.clear();
        for (int i = 0; i < 100; ++i) {
            Style fresh;
            fresh.rare_layout.mut();
            fresh.rare_looks.mut();
            fresh.text.mut();
            EXPECT_EQ(fresh.rare_layout->margin, Edges<Length>::all(px(0))) << i;
            EXPECT_TRUE(fresh.rare_looks->shadows.empty()) << i;
            EXPECT_TRUE(fresh.text->empty()) << i;
            Style copy = fresh;
            copy.rare_layout.mut().margin.left = px(3);
            EXPECT_EQ(fresh.rare_layout->margin.left, px(0)) << i;
            styles.push_back(std::move(copy));
        }
    }
}

TEST(TextStyle, IsInheritedAndRefinedPartByPart) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div()
            .text_size(13)
            .text_color(rgb(0x112233))
            .font_family("Cascadia Mono")
            .child(div().id("inner").font_weight(600).child("Export"));
    });
    TextStyle style = win.find("inner").text_style();
    EXPECT_EQ(style.size, 13);
    EXPECT_EQ(style.weight, 600);
    EXPECT_EQ(style.family, "Cascadia Mono");
    EXPECT_EQ(style.color, rgb(0x112233));
    // "Export" at 13 px with the fixed measurer.
    EXPECT_EQ(win.text_system().line_width("Export", style), 39);
    std::vector<GlyphRun> runs = win.scene().text_in({"inner"});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].font, (Font{"Cascadia Mono", 600}));
    EXPECT_EQ(runs[0].color, rgb(0x112233));
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// A view places a marker under a label that flex layout puts where it fits,
// by the label's bounds: from the first frame shown on, and after a resize.
TEST(LastBounds, AViewReadsWhereItsElementWasLaidOutAndCatchesUpWhenItMoves) {
    testing::TestApp app;
    int renders = 0;
    std::vector<std::optional<Bounds>> seen;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window& w, App&) {
        ++renders;
        std::optional<Bounds> label = last_bounds(w, ElementPath{"row", "label"});
        seen.push_back(label);
        return div()
            .relative()
            .size_full()
            .child(
                div().id("row").flex().child(div().flex_1()).child(div().id("label").w(40).h(20)))
            .child(div()
                       .id("marker")
                       .absolute()
                       .top(30)
                       .left(label ? label->left() : 0)
                       .w(label ? label->width() : 0)
                       .h(2));
    });
    EXPECT_EQ(win.find("marker").bounds(), (Bounds{{260, 30}, {40, 2}}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::nullopt);  // nothing was drawn before
    const int settled = renders;
    win.window().refresh();
    win.draw();
    EXPECT_EQ(renders, settled + 1);  // unmoved: one frame, no more
    win.resize({200, 100});
    EXPECT_EQ(win.find("marker").bounds(), (Bounds{{160, 30}, {40, 2}}));
}

// What a component rendered inside an id'd parent gets for `below`.
struct BoundsAsker {
    ElementPath below;
    std::optional<Bounds>* seen;
    AnyElement render(Window& window, App&) && {
        *seen = last_bounds(window, below);
        return into_any_element(div());
    }
};

// A component rendered at once (a dropdown built by a view's own code) asks
// for its trigger before the view places it inside parents with ids: the
// trigger is still found there, the element at the very path asked comes
// first, and nothing outside the asking path answers.
TEST(LastBounds, FindsTheElementUnderParentsWithIdsEnteredAfterTheAsk) {
    testing::TestApp app;
    std::optional<Bounds> field;
    std::optional<Bounds> label;
    std::optional<Bounds> outside;
    auto win = testing::open_element_window(app, {300, 200}, [&](Window& w, App&) {
        field = last_bounds(w, ElementId("field"));
        label = last_bounds(w, ElementId("label"));
        return div()
            .flex_col()
            .size_full()
            .child(div().id("sheet").p(10).child(
                div().id("row").pl(20).child(div().id("field").w(50).h(10))))
            .child(div().id("list").child(div().id("label").w(10).h(10)))  // laid out first
            .child(div().id("label").w(30).h(10))
            .child(div().id("left").child(BoundsAsker{{"x"}, &outside}))
            .child(div().id("right").child(div().id("x").w(5).h(5)));
    });
    win.draw();  // the frame the first one's bounds ask for
    EXPECT_EQ(field, (Bounds{{30, 10}, {50, 10}}));
    EXPECT_EQ(field, win.find("field").bounds());
    EXPECT_EQ(label, (Bounds{{0, 40}, {30, 10}}));
    EXPECT_EQ(outside, std::nullopt);
}

}  // namespace
}  // namespace fw
