// Every component drawn by the Qt back end, offscreen, in the light and
// dark themes at scale 1 and 2: PNGs under the build folder (renders/),
// checked at chosen pixels.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "framework/pack/controls.hpp"
#include "framework/pack/menu.hpp"
#include "framework/pack/tests/pack_window.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/pack/theme.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/qt/qt_text_system.hpp"
#include "framework/qt/scene_painter.hpp"

namespace fw::pack {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;

// Builds windows of sample components, puts them into a chosen state and compares the painted
// result with the theme. A test opens one window of this logical size and reuses it for all the
// variants: it sets theme mode and scale first, sends input where needed, then calls shoot, which
// paints the scene into an image kept by the fixture. The colour and ink checks read that kept
// image at logical positions taken from the window's elements, so they are valid only after shoot
// and until the theme, scale or layout changes.
constexpr Size GALLERY_SIZE{640, 480};

// One combination of theme and scale to draw. Its name becomes part of the PNG's file name and of
// the failure trace.
struct Variant {
    ThemeMode mode;
    float scale;
    // The scale is cut to a whole number, so dark at 2 gives "dark@2x". A scale of 1.5 would give
    // "1x" and overwrite the picture for scale 1.
    std::string name() const {
        return std::string(mode == ThemeMode::Dark ? "dark" : "light") + "@" +
               std::to_string(static_cast<int>(scale)) + "x";
    }
};

const Variant VARIANTS[] = {
    {ThemeMode::Light, 1}, {ThemeMode::Light, 2}, {ThemeMode::Dark, 1}, {ThemeMode::Dark, 2}};

// The scene at `scale` device pixels per logical pixel.
QImage render(const Scene& scene, float scale) {
    // Rounds up so that a fractional size keeps its last partly covered row and column. At scale 2
    // a 640 by 480 scene gives 1280 by 960 pixels.
    QImage image(static_cast<int>(std::ceil(scene.viewport.width * scale)),
                 static_cast<int>(std::ceil(scene.viewport.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // At the device's pixel ratio, as a window paints: a painter that
    // scales would draw the painter's kept images (rounded boxes) at scale 1
    // and stretch them.
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined contents, so it must be cleared before painting.
    image.fill(Qt::transparent);
    // Created after the pixel ratio is set, so that the painter takes logical coordinates and maps
    // them to device pixels itself.
    QPainter painter(&image);
    qt::paint_scene(scene, painter);
    return image;
}

class Gallery : public ::testing::Test {
protected:
    // Prepares Qt and the window services. Qt reads the platform name when the application object
    // is created, so the variable has to be set before ensure_gui_app. A value already in the
    // environment wins.
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qt::ensure_gui_app();
        // Static, because the app is given plain pointers to these three: they outlive each
        // fixture's app and are shared by the tests that follow in the same process. They are
        // built after the Qt application exists.
        static qt::QtTextSystem texts;
        static qt::QtSvgRenderer svg;
        static PackAssets assets;
        app.set_global(WindowServices{&texts, &assets, &svg});
        QDir().mkpath(FW_PACK_RENDERS);
    }

    // Draws the window at the variant's scale, saves it and keeps it for
    // the pixel checks.
    void shoot(testing::TestWindow<Root>& win, const std::string& scene, const Variant& v) {
        win.draw();
        // The image and its scale are stored together, since the later checks use the scale to
        // turn logical points into pixels of this image.
        scale_ = v.scale;
        image_ = render(win.frame().scene(), v.scale);
        std::string path = std::string(FW_PACK_RENDERS) + "/" + scene + "-" + v.name() + ".png";
        // A failed ASSERT here leaves only this helper, not the test that called it, so the test's
        // own checks still run on the image in memory.
        ASSERT_TRUE(image_.save(QString::fromStdString(path), "PNG")) << path;
        QImage back(QString::fromStdString(path));  // read back as a PNG reader sees it
        ASSERT_EQ(back.size(), image_.size());
        // Catches a window whose viewport is not the gallery's size: at scale 2 the PNG must be
        // 1280 pixels wide.
        ASSERT_EQ(back.width(), static_cast<int>(GALLERY_SIZE.width * v.scale));
    }

    // Takes a logical point and cuts to the device pixel that holds it: (2, 470) at scale 2 reads
    // pixel (4, 940). The point must lie inside the image.
    QColor at(Point p) const {
        return image_.pixelColor(static_cast<int>(p.x * scale_), static_cast<int>(p.y * scale_));
    }
    // Compares red, green and blue separately, with the tolerance in steps of 0 to 255. The alpha
    // of `want` is ignored, so a translucent colour must be blended with over() first.
    void expect_color(Point p, Hsla want, const std::string& what, int tolerance = 8) const {
        Rgba w = want.to_rgba();
        QColor got = at(p);
        EXPECT_NEAR(got.red(), w.r * 255, tolerance) << what;
        EXPECT_NEAR(got.green(), w.g * 255, tolerance) << what;
        EXPECT_NEAR(got.blue(), w.b * 255, tolerance) << what;
    }
    // `want` at alpha a over `under`, as painted.
    static Hsla over(Hsla want, Hsla under) {
        // Plain alpha blending per channel, with `under` taken as opaque. Black at alpha 0.5 over
        // white gives 0 * 0.5 + 1 * 0.5 = 0.5, a mid grey with alpha 1.
        Rgba w = want.to_rgba();
        Rgba u = under.to_rgba();
        return Hsla::from_rgba({w.r * w.a + u.r * (1 - w.a), w.g * w.a + u.g * (1 - w.a),
                                w.b * w.a + u.b * (1 - w.a), 1});
    }
    // Pixels in the bounds that differ clearly from `ground`: ink.
    int ink(const Bounds& b, Hsla ground) const {
        Rgba g = ground.to_rgba();
        int count = 0;
        for (int y = static_cast<int>(b.top() * scale_); y < static_cast<int>(b.bottom() * scale_);
             ++y) {
            for (int x = static_cast<int>(b.left() * scale_);
                 x < static_cast<int>(b.right() * scale_); ++x) {
                QColor c = image_.pixelColor(x, y);
                // The distance is the sum over three channels. A pixel off by 40 in each reaches
                // 120 and is not counted, while 41 in each gives 123 and is, which leaves out the
                // faint edges of antialiased shapes.
                int d = std::abs(c.red() - static_cast<int>(g.r * 255)) +
                        std::abs(c.green() - static_cast<int>(g.g * 255)) +
                        std::abs(c.blue() - static_cast<int>(g.b * 255));
                count += d > 120 ? 1 : 0;
            }
        }
        return count;
    }
    // Looks the colour up through the app at the time of the call, so it must run while the mode
    // used for the shot is still set.
    Hsla theme(std::string_view key) { return theme_color(app, key); }

    TestApp app;
    QImage image_;
    float scale_ = 1;
};

AnyElement controls(Window&, App&, Entity<TextInputState> scripts, Entity<TextInputState> empty,
                    Entity<TextInputState> selected) {
    // Shared layout for the horizontal groups below.
    auto row = [] { return div().flex().items_center().gap(10); };
    std::vector<Div> rows;
    for (int i = 0; i < 3; ++i) {
        // Only row 1 gets a tint. Row 0 stays plain, and the test relies on that when it expects
        // the window background there.
        rows.push_back(list_row(ElementId("row", static_cast<std::uint64_t>(i)))
                           .when(i == 1, [](Div d) { return std::move(d).bg(hex("#3b82f633")); })
                           .child(icon(i == 0 ? IconName::FolderOpen : IconName::Mail))
                           .child(text("Row " + std::to_string(i))));
    }
    // The ids are the names by which the test finds the elements, so renaming one breaks its
    // lookup. The dropdown's item list is empty because this scene never opens it.
    return into_any_element(
        div()
            .flex_col()
            .gap(14)
            .p(16)
            .child(row()
                       .child(button("primary").label("Save").variant(ButtonVariant::Primary))
                       .child(button("secondary").label("Cancel"))
                       .child(button("ghost").label("Ghost").variant(ButtonVariant::Ghost))
                       .child(button("danger").label("Delete").variant(ButtonVariant::Danger))
                       .child(button("disabled").label("Disabled").disabled(true))
                       .child(button("copy").icon(IconName::Copy).tooltip({"Copy", "", nullptr}))
                       .child(button("minimize")
                                  .icon(IconName::WindowMinimize)
                                  .variant(ButtonVariant::Ghost)))
            .child(row()
                       .child(Checkbox{"checked", "Checked", true, false, {}})
                       .child(Checkbox{"unchecked", "Unchecked", false, false, {}})
                       .child(Switch{"on", "On", true, false, {}})
                       .child(Switch{"off", "Off", false, false, {}}))
            .child(text_input("scripts", scripts).width(380))
            .child(row()
                       .child(text_input("empty", empty).width(180).placeholder("Search…"))
                       .child(text_input("selected", selected).width(180)))
            .child(row().child(Dropdown{"format", "WAV 24-bit",
                                        [](Window&, App&) { return std::vector<MenuItem>{}; },
                                        160.0f}))
            .child(div().id("list").w(240).flex_col().children(std::move(rows))));
}

// The input states are created outside the view builder, so their text does not depend on how
// often the view is built.
TEST_F(Gallery, Controls) {
    auto scripts = TextInputState::create(app);
    auto empty = TextInputState::create(app);
    auto selected = TextInputState::create(app);
    // Greek, Arabic and Chinese in one line: the text mixes writing directions and needs glyphs
    // that a single font often lacks.
    scripts.update(app, [](TextInputState& s, Context<TextInputState>& cx) {
        s.set_text("Καλημέρα · مرحبا · 你好世界", cx);
    });
    // The same word is written out again in the width check further down; change both together.
    selected.update(
        app, [](TextInputState& s, Context<TextInputState>& cx) { s.set_text("selected", cx); });
    // The lambda holds the three entities by reference, so they are declared before the window,
    // which is then destroyed first.
    auto win = testing::open_pack_window(app, GALLERY_SIZE, [&](Window& w, App& a) {
        return controls(w, a, scripts, empty, selected);
    });
    for (const Variant& v : VARIANTS) {
        Theme::set_mode(app, v.mode);
        win.set_scale_factor(v.scale);
        // Focus the last input with all selected; show the copy button's tooltip.
        win.click(win.find("selected").point(0.5, 0.5));
        // Goes to the focused input, so it must follow the click.
        win.key("ctrl-a");
        // Comes after the click, which would otherwise leave the pointer on the input and no
        // tooltip to draw.
        win.hover(win.find("copy").point(0.5, 0.5));
        // Lets the hover last long enough for the tooltip to show; it has to pass before the shot.
        app.advance_clock(600ms);
        shoot(win, "controls", v);
        SCOPED_TRACE(v.name());

        // Left of the 16 wide padding, where no component is drawn.
        expect_color({2, 470}, theme("background"), "window background");
        // Button fills are sampled close to the left edge at half height: before the label starts
        // and away from the corners.
        expect_color(win.find("primary").point(0.05f, 0.5f), theme("primary.background"),
                     "primary");
        expect_color(win.find("danger").point(0.05f, 0.5f), theme("button.danger.background"),
                     "danger");
        expect_color(win.find("secondary").point(0.05f, 0.5f), theme("secondary.background"),
                     "secondary");
        EXPECT_GT(ink(win.find("primary").bounds(), theme("primary.background")), 10) << "label";
        // Near the lower right corner of the box, clear of the check mark, which the ink count
        // below looks for separately.
        expect_color(win.find({"checked", "box"}).point(0.85f, 0.85f), theme("primary.background"),
                     "checked box");
        EXPECT_GT(ink(win.find({"checked", "box"}).bounds(), theme("primary.background")), 4)
            << "check mark";
        expect_color(win.find({"unchecked", "box"}).point(0.5f, 0.5f), theme("background"),
                     "unchecked box");
        // Each track is sampled at the end away from its thumb: the left for on, the right for
        // off.
        expect_color(win.find({"on", "track"}).point(0.15f, 0.5f), theme("primary.background"),
                     "switch on");
        expect_color(win.find({"off", "track"}).point(0.85f, 0.5f), theme("switch.background"),
                     "switch off");
        // Text of three scripts is drawn inside the input.
        EXPECT_GT(ink(win.find("scripts").bounds(), theme("input.background")), 60) << "scripts";
        // The focused input: ring border, its text selected.
        expect_color(win.find("selected").point(0.5f, 0.0f), theme("ring"), "focus ring", 40);
        // The selection colour can be translucent, so the expected value is that colour blended
        // over the input's background.
        testing::ElementRef field = win.find("selected");
        // Above the x-height of the "s" that starts it: no ink, only the selection.
        expect_color({field.bounds().left() + 11, field.bounds().top() + 10},
                     over(theme("selection.background"), theme("input.background")), "selection",
                     12);
        // The caret stands where Qt's shaping of the drawn text ends.
        std::vector<GlyphRun> runs = win.scene().text_in({"selected"});
        // The checks below index the first run, so anything but one run must stop the test here.
        ASSERT_EQ(runs.size(), 1u);
        std::vector<Quad> quads = win.scene().quads_in({"selected"});
        // The caret is expected to be the last quad painted in the input. With a run starting at x
        // 20 and 50 wide, its left edge must be at 70, within 0.01.
        EXPECT_NEAR(quads.back().bounds.left(), runs[0].origin.x + runs[0].width, 0.01);
        // Measuring the same word in the same style must agree with the drawn run, or clicks and
        // carets computed from measurements would drift from the glyphs.
        EXPECT_NEAR(
            runs[0].width,
            text_system(win.window()).line_width("selected", win.find("selected").text_style()),
            0.01);
        // The tooltip on the popover background, below the button.
        testing::ElementRef copy = win.find("copy");
        expect_color({copy.point(0.5f, 0).x + 6, copy.bounds().bottom() + 10},
                     theme("popover.background"), "tooltip", 12);
        // At scale 2 the icon's 2 px stroke covers whole device pixels: full colour.
        testing::ElementRef minimize = win.find("minimize");
        if (v.scale == 2) {
            expect_color(minimize.point(0.5f, 0.5f), theme("foreground"), "sharp icon", 24);
        }
        // Far to the right of the short label, on the row without a tint.
        expect_color(win.find(ElementId("row", 0)).point(0.9f, 0.5f), theme("background"), "row");
    }
}

TEST_F(Gallery, MenusAndPopovers) {
    auto win = testing::open_pack_window(app, GALLERY_SIZE, [&](Window&, App&) {
        return div().p(16).flex().gap(16).child(Dropdown{
            "format", "WAV 24-bit",
            [](Window&, App&) {
                // The position in this list is the number in the element id, and the separator
                // counts: WAV is 0, FLAC 1, the separator 2, Disabled 3 and More formats 4.
                // Inserting an item shifts the ids used below.
                return std::vector<MenuItem>{
                    MenuItem::for_callback("WAV 24-bit", [](Window&, App&) {}).with_check(true),
                    MenuItem::for_callback("FLAC", [](Window&, App&) {}).with_icon(IconName::Bot),
                    MenuItem::separator(),
                    MenuItem::for_callback("Disabled", [](Window&, App&) {}).with_disabled(true),
                    MenuItem::submenu("More formats",
                                      {MenuItem::for_callback("Opus", [](Window&, App&) {}),
                                       MenuItem::for_callback("MP3", [](Window&, App&) {})}),
                };
            },
            180.0f});
    });
    for (const Variant& v : VARIANTS) {
        Theme::set_mode(app, v.mode);
        win.set_scale_factor(v.scale);
        // The previous variant leaves a menu and its submenu open, two levels to close, so that
        // the click below starts from a closed menu. In the first pass nothing is open yet.
        win.key("escape");
        win.key("escape");
        win.click(win.find("format").point(0.5f, 0.5f));
        // Hovering the submenu's row opens the nested menu. The row exists only once the click has
        // opened the first menu.
        win.hover(win.find({"menu", ElementId("menu-item", 4)}).point(0.5f, 0.5f));
        shoot(win, "menus", v);
        SCOPED_TRACE(v.name());
        testing::ElementRef card = win.find({"format", "popup"});
        // A point in the card's margin, under the last row, so that it shows the card's own fill
        // and no row highlight.
        expect_color({card.bounds().left() + 6, card.bounds().bottom() - 3},
                     theme("popover.background"), "menu card");
        testing::ElementRef more = win.find({"menu", ElementId("menu-item", 4)});
        // High up at the right end of the row, clear of what is centred vertically in it.
        expect_color(more.point(0.97f, 0.2f), theme("accent.background"), "highlighted row");
        testing::ElementRef nested = win.find({"submenu", ElementId("menu-item", 0)});
        // The nested menu must start at or beyond the right edge of its parent row, without
        // covering it.
        EXPECT_GE(nested.bounds().left(), more.bounds().right());
        EXPECT_GT(ink(nested.bounds(), theme("popover.background")), 10) << "submenu label";
        EXPECT_GT(ink(win.find({"menu", ElementId("menu-item", 0)}).bounds(),
                      theme("popover.background")),
                  20)
            << "check and label";
    }
}

// The content builder copies the query handle instead of referring to the local variable, so it
// does not depend on the enclosing scope.
TEST_F(Gallery, PopoverWithAFieldAndAButton) {
    auto query = TextInputState::create(app);
    auto win = testing::open_pack_window(app, GALLERY_SIZE, [&](Window&, App&) {
        return div().p(16).child(popover(
            "find",
            [](bool open, Window&, App&) {
                // The label, and with it the button's width, changes with the open state; the test
                // finds the button by id, which stays the same.
                return button("find-button")
                    .label(open ? "Find (open)" : "Find")
                    .icon(IconName::Search);
            },
            [query](PopoverHandle, Window&, App&) {
                return div()
                    .id("find-content")
                    .w(240)
                    .p(8)
                    .flex_col()
                    .gap(8)
                    .child(text_input("query", query).placeholder("Search…"))
                    .child(button("go").label("Go").variant(ButtonVariant::Primary));
            }));
    });
    for (const Variant& v : VARIANTS) {
        Theme::set_mode(app, v.mode);
        win.set_scale_factor(v.scale);
        // One level is enough here, since only the popover can be open from the previous variant.
        win.key("escape");
        win.click(win.find("find-button").point(0.5f, 0.5f));
        shoot(win, "popover", v);
        SCOPED_TRACE(v.name());
        testing::ElementRef content = win.find("find-content");
        EXPECT_GT(content.bounds().top(), win.find("find-button").bounds().bottom());
        // Within the content's padding of 8, before any child begins. The content sets no
        // background itself, so the popover's own card shows through.
        expect_color({content.bounds().left() + 4, content.bounds().top() + 4},
                     theme("popover.background"), "popover card");
        expect_color(win.find("go").point(0.05f, 0.5f), theme("primary.background"),
                     "button inside");
    }
}

// Body of the sheet. It keeps a handle to an input state created by the test, so the text lives
// apart from this view.
struct SheetView {
    Entity<TextInputState> name;
    AnyElement render(Window&, Context<SheetView>&) {
        return into_any_element(
            div()
                .flex_col()
                .gap(12)
                .child(div().text_size(18).line_height(24).child(text("Rename")))
                .child(text_input("sheet-name", name))
                .child(
                    div()
                        .flex()
                        .justify_end()
                        .gap(8)
                        .child(button("sheet-cancel").label("Cancel").variant(ButtonVariant::Ghost))
                        .child(
                            button("sheet-ok").label("Rename").variant(ButtonVariant::Primary))));
    }
};

// Sheet and dialog are opened once, before the loop, and stay open: each variant only changes
// theme and scale and draws again.
TEST_F(Gallery, SheetsAndDialogs) {
    auto win = testing::open_pack_window(app, GALLERY_SIZE, [](Window&, App&) {
        return div().p(16).child(text("The page under the sheet"));
    });
    auto name = TextInputState::create(app);
    name.update(app,
                [](TextInputState& s, Context<TextInputState>& cx) { s.set_text("Intro", cx); });
    auto sheet = app.new_entity<SheetView>([&](Context<SheetView>&) { return SheetView{name}; });
    (void)AnyWindowHandle(win.handle()).update(app, [&](Window& w, App& a) {
        // The order matters: the dialog opened second lies on top, and its scrim also darkens the
        // sheet. The card checks below depend on it.
        open_sheet(w, a, sheet, 400);
        add_dialog(
            w, a, [](Window&, App&) { return into_any_element(text("Connect the assistant?")); },
            300);
    });
    for (const Variant& v : VARIANTS) {
        Theme::set_mode(app, v.mode);
        win.set_scale_factor(v.scale);
        shoot(win, "modal", v);
        SCOPED_TRACE(v.name());
        // Two scrims over the page, then the sheet's card, then the dialog's.
        Hsla twice = over(theme("overlay"), over(theme("overlay"), theme("background")));
        // The lower left corner lies outside both cards and is dimmed twice. With a black overlay
        // at alpha 0.5 over white, one scrim would give 0.5 and two give 0.25.
        expect_color({4, GALLERY_SIZE.height - 4}, twice, "scrims", 10);
        std::vector<testing::ElementRef> cards = win.find_all({"card"});
        // Guards the two indexed accesses below; on a mismatch the test ends, including the
        // variants still to come.
        ASSERT_EQ(cards.size(), 2u);
        // The sheet's card lies above its own scrim but below the dialog's, so its background is
        // dimmed exactly once.
        expect_color({cards[0].bounds().left() + 4, cards[0].bounds().top() + 4},
                     over(theme("overlay"), theme("background")), "sheet under the dialog", 10);
        // The topmost card has no scrim over it and must show the plain background colour.
        expect_color({cards[1].bounds().left() + 6, cards[1].bounds().bottom() - 6},
                     theme("background"), "dialog card");
        EXPECT_GT(ink(win.find("dialog-content").bounds(), theme("background")), 30)
            << "dialog text";
    }
}

}  // namespace
}  // namespace fw::pack
