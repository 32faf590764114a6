// A real window (Xvfb, at the scale QT_SCALE_FACTOR sets) whose content
// scrolls in a scroll layer under fixed overlays: after a frame drawn
// through the damage path, with the layer's pixels moved in the backing
// store, the X server shows exactly the pixels of a full repaint of the
// same scene.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <vector>

#include "framework/qt/demo/demo_tree.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/testing/real_window/real_window.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::qt {
namespace {

constexpr Size WINDOW{400, 300};
constexpr Bounds LAYER{{40, 30}, {320, 240}};

// What the window shows: rows scrolled by `scroll` in the layer, one clip
// box at `clip_x` in them, and over them a playhead, a fixed header column
// and a translucent selection.
struct Look {
    float scroll = 0;
    float clip_x = 100;
    float playhead = 150;
    float layer_height = LAYER.height();
};

Image gradient() {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x * 16),
                                       static_cast<std::uint8_t>(y * 16), 200, 255});
        }
    }
    return Image::from_pixels(16, 16, PixelFormat::Bgra8Premultiplied, std::move(bytes));
}

void paint_look(const Look& look, Canvas& canvas) {
    static const Image TILE = gradient();
    canvas.quad(Quad::filled({{0, 0}, WINDOW}, hex("#F4F5F7")));
    const Bounds layer{LAYER.origin, {LAYER.width(), look.layer_height}};
    canvas.push_scroll_layer(layer, 7, {0, -look.scroll});
    for (int row = 0; row < 30; ++row) {
        const float top = LAYER.top() + static_cast<float>(row) * 24 - look.scroll;
        canvas.quad(
            Quad::filled({{40, top}, {320, 23}}, row % 2 == 0 ? hex("#FFFFFF") : hex("#E8EEF7")));
        canvas.quad(
            Quad::filled({{60, top + 4}, {90, 16}}, hex("#2563EB").opacity(0.4f), Corners::all(6)));
        canvas.image({{200, top + 4}, {16, 16}}, TILE);
        std::vector<Point> wave;
        for (int x = 0; x <= 80; x += 4) {
            wave.push_back({240.0f + static_cast<float>(x),
                            top + 12 + 6 * std::sin(static_cast<float>(x + row) * 0.2f)});
        }
        canvas.stroke_path(Path::polyline(wave), 1.5f, hex("#16A34A"));
    }
    canvas.quad(
        Quad::filled({{look.clip_x, 80 - look.scroll}, {70, 40}}, hex("#DC2626"), Corners::all(4)));
    canvas.pop_mask();
    Quad header = Quad::filled({{0, 0}, {70, WINDOW.height}}, hex("#DDE3EA"));
    header.border_widths.right = 1;
    header.border_color = hex("#9AA4B2");
    canvas.quad(header);
    canvas.quad(Quad::filled({{100, 60}, {120, 50}}, hex("#7C3AED").opacity(0.3f)));
    canvas.quad(Quad::filled({{look.playhead - 0.5f, 0}, {2, WINDOW.height}}, hex("#DC2626")));
}

// The device pixels where the images differ; empty when they are equal.
QRect differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return a.rect().united(b.rect());
    }
    QRect found;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                found = found.united(QRect(x, y, 1, 1));
            }
        }
    }
    return found;
}

struct LayerView {
    Look look;
    Div render(Window&, Context<LayerView>&) {
        return div().size_full().child(canvas([](Bounds, Window&, App&) {},
                                              [look = look](Bounds, Window& window, App&) {
                                                  paint_look(look, canvas_of(window));
                                              })
                                           .size_full());
    }
};

class ScrollLayer : public ::testing::Test {
protected:
    void SetUp() override {
        use_qt_window_services(qt.platform, &demo::demo_assets());
        auto opened =
            open_window(qt.app, {.title = "Layers", .size = WINDOW}, [](Window&, App& app) {
                return app.new_entity<LayerView>([](Context<LayerView>&) { return LayerView{}; });
            });
        ASSERT_TRUE(opened.has_value());
        handle = *opened;
        window = qt.platform.window(handle->id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(testing::run_until([&] { return window->frames_presented() > 0; }));
    }

    // Shows the look in a frame through the damage path, or painted in full.
    void show(const Look& look, bool in_full) {
        (void)handle->update(qt.app, [&](LayerView& view, Window&, Context<LayerView>& cx) {
            view.look = look;
            cx.notify();
        });
        if (in_full) {
            window->repaint_all();
        }
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &request);
    }

    // The window's pixels as the X server has them.
    QImage on_screen() const { return window->screen()->grabWindow(window->winId()).toImage(); }

    QtApp qt;
    std::optional<WindowHandle<LayerView>> handle;
    QtWindow* window = nullptr;
};

TEST_F(ScrollLayer, MovedPixelsAndTheDamageGiveTheImageOfAFullRepaint) {
    struct Case {
        const char* change;
        Look before;
        Look after;
        bool moves;  // by whole logical pixels, which the store moves at any scale
    };
    const Case cases[] = {
        {"a plain scroll", {}, {.scroll = 37}, true},
        {"a scroll back up", {.scroll = 60}, {.scroll = 23}, true},
        {"a scroll and a clip moved", {}, {.scroll = 37, .clip_x = 130}, true},
        {"a scroll and a moving playhead", {.scroll = 10}, {.scroll = 47, .playhead = 153}, true},
        {"a scroll past the layer", {}, {.scroll = 400}, false},
        {"the layer's bounds changed", {}, {.scroll = 37, .layer_height = 200}, false},
        {"half a pixel", {}, {.scroll = 0.5f}, false},
    };
    const qreal scale = window->devicePixelRatio();
    for (const Case& c : cases) {
        show(c.before, true);
        const std::uint64_t frames = window->frames_presented();
        show(c.after, false);
        ASSERT_GT(window->frames_presented(), frames) << c.change;
        const QImage moved = on_screen();
        double painted = 0;
        for (const QRect& rect : window->last_damage()) {
            painted += static_cast<double>(rect.width()) * rect.height();
        }
        show(c.after, true);
        const QImage full = on_screen();
        ASSERT_FALSE(full.isNull());
        const QRect wrong = differing(moved, full);
        EXPECT_TRUE(wrong.isEmpty())
            << c.change << " at scale " << scale << ": pixels differ in " << wrong.x() << ","
            << wrong.y() << " " << wrong.width() << "x" << wrong.height();
        if (c.moves) {
            EXPECT_LT(painted, WINDOW.width * WINDOW.height / 2)
                << c.change << ": the layer was painted again, not moved";
        }
    }
}

}  // namespace
}  // namespace fw::qt
