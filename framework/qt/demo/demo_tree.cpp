/*
 * Builds one fixed element tree and supplies the services needed to draw it. demo_tree puts the
 * helpers' boxes, slider and image together into a page, and paint_wave is handed over as a
 * callback that draws straight onto the canvas. The play icon is asked for by path, and DemoAssets
 * answers from a string in the program, so no asset file is read. use_qt_services has to run on
 * the app before the tree is drawn, since it registers the text system, assets and SVG renderer.
 */
#include "framework/qt/demo/demo_tree.hpp"

#include <cmath>
#include <map>
#include <vector>

#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/qt/qt_text_system.hpp"

namespace fw::demo {
namespace {

// PRIMARY is shared by the slider, swatches, button and wave marker. The left edge of gradient()
// is the same blue written out as bytes (37, 99, 235), so a new PRIMARY has to be copied there by
// hand.
const Hsla PAGE = hex("#F4F5F7");
const Hsla INK = hex("#1F2328");
const Hsla MUTED = hex("#6B7280");
const Hsla PRIMARY = hex("#2563EB");
const Hsla CARD = hex("#FFFFFF");
const Hsla LINE = hex("#D0D7DE");

constexpr const char* PLAY_ICON =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6 4 L20 12 L6 20 Z"/></svg>)";

class DemoAssets final : public AssetSource {
public:
    // The path must match exactly; any other path gives nullopt, not an empty string.
    std::optional<std::string> load(std::string_view path) const override {
        return path == "icons/play.svg" ? std::optional<std::string>(PLAY_ICON) : std::nullopt;
    }
    std::vector<std::string> list(std::string_view prefix) const override {
        // Tests whether the icon's path begins with the prefix, so "icons/" and an empty prefix
        // both list it, while "icons/x" gives an empty list.
        return std::string_view("icons/play.svg").starts_with(prefix)
                   ? std::vector<std::string>{"icons/play.svg"}
                   : std::vector<std::string>{};
    }
};

// A horizontal gradient, premultiplied BGRA.
Image gradient(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // t runs from 0 in the first column to 1 in the last, which is why it divides by width
            // - 1; width must be at least 2. For width 64, column 0 gives B, G, R = 235, 99, 37
            // and column 63 gives 55, 179, 237, so the casts stay within a byte.
            auto t = static_cast<float>(x) / static_cast<float>(width - 1);
            // Bytes go in blue, green, red, alpha order to match the format named below. With
            // alpha at 255, premultiplied and plain colour values are the same.
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(235 - 180 * t),
                                         static_cast<std::uint8_t>(99 + 80 * t),
                                         static_cast<std::uint8_t>(37 + 200 * t), 255});
        }
    }
    return Image::from_pixels(width, height, PixelFormat::Bgra8Premultiplied, std::move(pixels));
}

// Returns the Div unfinished, so each caller chains its own size, layout and children onto the
// shared card look.
Div card_box(const char* id) {
    return div().id(id).bg(CARD).rounded(10).border(1).border_color(LINE).p(14).shadow(
        {BoxShadow{black().opacity(0.12f), {0, 6}, 18, 0},
         BoxShadow{black().opacity(0.05f), {}, 0, 1}});
}

// fraction is expected in 0 to 1, the range given to a11y_value. The same number sets the reported
// value, the filled width and the thumb position, so they can't disagree: 0.6 fills 60% of the
// track and puts the thumb there.
Div slider_track(float fraction) {
    return div()
        .id("track")
        .role(Role::Slider)
        .a11y_name("Volume")
        .a11y_value(fraction, 0, 1)
        .relative()
        .w_full()
        .h(18)
        .child(div().absolute().left(0).right(0).top(7).h(4).rounded(4).bg(LINE))
        .child(div().absolute().left(0).w(relative(fraction)).top(7).h(4).rounded(4).bg(PRIMARY))
        .child(div()
                   .id("thumb")
                   .absolute()
                   .left(relative(fraction))
                   .ml(-8)
                   .top(1)
                   .size(16)
                   .rounded_full()
                   .bg(CARD)
                   .shadow({BoxShadow{LINE, {}, 0, 1},
                            BoxShadow{black().opacity(0.25f), {0, 1}, 3, 0}}));
}

void paint_wave(Bounds b, Window& window, App&) {
    Canvas& c = canvas_of(window);
    c.quad(Quad::filled(b, hex("#0F172A"), Corners::all(6)));
    // Keeps the drawing inside the rounded corners; it must be matched by the pop_mask at the end.
    c.push_mask(b, Corners::all(6));
    std::vector<Point> outline;
    const int steps = 120;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        // The first sine brings the wave to about zero at both ends, and the second makes ripples.
        // The bracket stays between 0.10 and 0.60, so amp doesn't go negative and the upper edge
        // rises at most 0.27 of the height above the middle.
        float amp = std::sin(t * 3.14159f) * (0.35f + 0.25f * std::sin(t * 40));
        outline.push_back(b.at(t, 0.5f - amp * 0.45f));
    }
    // Walks back from right to left, mirroring each upper point about the middle, so the 121 upper
    // and 121 lower points form one closed outline. In a box from 0 to 100, an upper y of 30
    // becomes 70.
    for (int i = steps; i >= 0; --i) {
        outline.push_back({outline[static_cast<std::size_t>(i)].x,
                           b.at(0, 1).y - (outline[static_cast<std::size_t>(i)].y - b.top())});
    }
    c.fill_path(Path::polyline(outline), hex("#22A55A"));
    c.stroke_path(Path().move_to(b.at(0.62f, 0)).line_to(b.at(0.62f, 1)), 2, PRIMARY);
    c.pop_mask();
}

}  // namespace

// The tree is built afresh on each call and uses neither parameter; they are there to fit the
// signature that the window opener takes. The last row takes the height left by the header and the
// 120 high row, and both right-hand columns are 170 wide so that they line up.
AnyElement demo_tree(Window&, App&) {
    return into_any_element(
        div()
            .id("demo")
            .size_full()
            .bg(PAGE)
            .p(20)
            .flex_col()
            .gap(16)
            .text_color(INK)
            .text_size(13)
            .child(div()
                       .flex()
                       .items_baseline()
                       .gap(10)
                       .child(div().id("title").text_size(22).font_weight(700).child("Vantro"))
                       .child(div().text_color(MUTED).child(
                           "elements, layout and the recorded scene")))
            .child(
                div()
                    .flex()
                    .gap(16)
                    .h(120)
                    .child(card_box("card")
                               .role(Role::Group)
                               .a11y_name("Export")
                               .flex_1()
                               .flex_col()
                               .gap(8)
                               .child(div().font_weight(600).child("Export"))
                               .child(div().text_color(MUTED).child(
                                   "Rounded boxes with borders and soft shadows."))
                               .child(slider_track(0.6f)))
                    .child(
                        card_box("swatches")
                            .w(170)
                            .flex()
                            .flex_wrap()
                            .gap(10)
                            .content_start()
                            .child(div().id("round").size(40).rounded_full().bg(PRIMARY))
                            .child(div()
                                       .id("dashed")
                                       .size(40)
                                       .rounded(8)
                                       .border(2)
                                       .border_dashed()
                                       .border_color(PRIMARY))
                            .child(div().id("faded").size(40).rounded(8).bg(PRIMARY).opacity(0.4f))
                            .child(img(gradient(64, 40)).id("picture").w(88).h(40).rounded(8))))
            .child(
                div()
                    .flex()
                    .gap(16)
                    .flex_1()
                    .child(canvas(nullptr, paint_wave).id("wave").flex_1())
                    .child(
                        div()
                            .flex_col()
                            .gap(10)
                            .w(170)
                            .child(div()
                                       .id("button")
                                       .role(Role::Button)
                                       .a11y_name("Play")
                                       .flex()
                                       .items_center()
                                       .justify_center()
                                       .gap(6)
                                       .h(34)
                                       .rounded(6)
                                       .bg(PRIMARY)
                                       .text_color(white())
                                       .font_weight(600)
                                       .shadow({BoxShadow{PRIMARY.opacity(0.35f), {0, 4}, 10, 0}})
                                       .child(svg("icons/play.svg").size(14))
                                       .child("Play"))
                            .child(div().id("cut").w_full().truncate().text_color(MUTED).child(
                                "A label too long for its box is cut short")))));
}

AssetSource& demo_assets() {
    static DemoAssets assets;
    return assets;
}

void use_qt_services(App& app) {
    // WindowServices is given pointers, so these objects are static to outlive the call. A second
    // call registers the same ones again.
    static qt::QtTextSystem texts;
    static qt::QtSvgRenderer svg;
    app.set_global(WindowServices{&texts, &demo_assets(), &svg});
}

}  // namespace fw::demo
