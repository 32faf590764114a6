// Times the Qt back end's frames of an editor-like window: 1920×1080, about
// 3,000 elements with shadows, text and 16 waveform canvases, and a
// playhead with its time label. A full redraw repaints the whole window; a
// playhead move records the frame and repaints only what changed.
// `frame_bench FRAMES SCALE` prints one line:
// "elements E full F ms playhead P ms record R ms damage D %"
// (medians of thread CPU time; the full redraw with warm caches).
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/qt/qt_text_system.hpp"
#include "framework/qt/scene_painter.hpp"
#include "framework/testing/element_window.hpp"

namespace {

using namespace fw;

double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
}

constexpr float lane_height = 52;
constexpr int lanes = 16;
float playhead = 400;

const Hsla page = hex("#F4F5F7");
const Hsla panel = hex("#FFFFFF");
const Hsla ink = hex("#1F2328");
const Hsla muted = hex("#6B7280");
const Hsla line_colour = hex("#D0D7DE");
const Hsla accent = hex("#2563EB");

std::vector<BoxShadow> card_shadow() {
    return {BoxShadow{black().opacity(0.12f), {0, 4}, 12, 0},
            BoxShadow{black().opacity(0.05f), {}, 0, 1}};
}

Div button(std::string label, std::uint64_t i) {
    return div()
        .id(ElementId{"button", i})
        .h(26)
        .px(10)
        .flex()
        .items_center()
        .rounded(6)
        .bg(panel)
        .border(1)
        .border_color(line_colour)
        .shadow({BoxShadow{black().opacity(0.08f), {0, 1}, 3, 0}})
        .child(std::move(label));
}

// A waveform as a filled outline, one point per pixel column.
void paint_wave(Bounds b, Window& window, App&, int lane) {
    Canvas& c = canvas_of(window);
    c.quad(Quad::filled(b, hex("#0F172A"), Corners::all(4)));
    std::vector<Point> outline;
    const int columns = static_cast<int>(b.width());
    outline.reserve(static_cast<std::size_t>(columns) * 2 + 2);
    for (int x = 0; x <= columns; ++x) {
        float t = static_cast<float>(x);
        float amp = 0.45f * std::abs(std::sin(t * 0.013f + static_cast<float>(lane)) *
                                     std::sin(t * 0.071f) * std::cos(t * 0.0031f * (lane + 1)));
        outline.push_back({b.left() + t, b.top() + b.height() * (0.5f - amp)});
    }
    for (int x = columns; x >= 0; --x) {
        Point p = outline[static_cast<std::size_t>(x)];
        outline.push_back({p.x, b.top() + b.height() - (p.y - b.top())});
    }
    c.fill_path(Path::polyline(outline), hex("#22A55A"));
}

Div lane(int i) {
    return div()
        .id(ElementId{"lane", static_cast<std::uint64_t>(i)})
        .h(lane_height)
        .flex()
        .gap(6)
        .child(div()
                   .w(180)
                   .flex()
                   .flex_col()
                   .gap(2)
                   .p(4)
                   .rounded(6)
                   .bg(panel)
                   .shadow(card_shadow())
                   .child(div().font_weight(600).child("Track " + std::to_string(i + 1)))
                   .child(div()
                              .flex()
                              .gap(4)
                              .text_size(11)
                              .text_color(muted)
                              .child(div().px(4).rounded(3).bg(line_colour).child("M"))
                              .child(div().px(4).rounded(3).bg(line_colour).child("S"))
                              .child(div().child("-6.0 dB"))))
        .child(canvas(nullptr, [i](Bounds b, Window& w, App& a) { paint_wave(b, w, a, i); })
                   .id(ElementId{"wave", static_cast<std::uint64_t>(i)})
                   .flex_1());
}

Div list_row(std::uint64_t i) {
    return div()
        .id(ElementId{"row", i})
        .h(22)
        .flex()
        .items_center()
        .gap(6)
        .px(6)
        .child(
            div().size(10).rounded_full().bg(hsla(static_cast<float>(i % 12) / 12, 0.6f, 0.5f, 1)))
        .child(div().flex_1().min_w(0).truncate().child("Clip " + std::to_string(i) +
                                                        " from the morning show"))
        .child(div().text_color(muted).child(std::to_string(i * 37 % 600) + " s"))
        .child(div().w(40).h(4).rounded(2).bg(line_colour));
}

Div tile(std::uint64_t i) {
    return div()
        .id(ElementId{"tile", i})
        .w(118)
        .h(44)
        .p(6)
        .rounded(6)
        .bg(panel)
        .border(1)
        .border_color(line_colour)
        .flex_col()
        .child(div().font_weight(600).text_size(11).child("Preset " + std::to_string(i)))
        .child(div().text_size(10).text_color(muted).child("48 kHz"));
}

std::string time_label(float x) {
    int ms = static_cast<int>(x * 25);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

Div editor(Window&, App&) {
    std::vector<Div> buttons;
    for (std::uint64_t i = 0; i < 24; ++i) {
        buttons.push_back(button("Tool " + std::to_string(i), i));
    }
    std::vector<Div> lanes_list;
    for (int i = 0; i < lanes; ++i) {
        lanes_list.push_back(lane(i));
    }
    std::vector<Div> rows;
    for (std::uint64_t i = 0; i < 230; ++i) {
        rows.push_back(list_row(i));
    }
    std::vector<Div> tiles;
    for (std::uint64_t i = 0; i < 330; ++i) {
        tiles.push_back(tile(i));
    }
    const float lanes_top = 48;
    return div()
        .id("editor")
        .size_full()
        .bg(page)
        .text_color(ink)
        .text_size(13)
        .flex_col()
        .child(div()
                   .id("toolbar")
                   .h(40)
                   .px(8)
                   .flex()
                   .items_center()
                   .gap(6)
                   .bg(panel)
                   .border_b(1)
                   .border_color(line_colour)
                   .children(std::move(buttons)))
        .child(div()
                   .flex_1()
                   .flex()
                   .min_h(0)
                   .child(div().id("clips").w(300).flex_col().overflow_hidden().bg(panel).children(
                       std::move(rows)))
                   .child(div()
                              .id("tracks")
                              .relative()
                              .flex_1()
                              .flex_col()
                              .gap(4)
                              .p(8)
                              .overflow_hidden()
                              .children(std::move(lanes_list))
                              .child(div().id("presets").flex().flex_wrap().gap(6).children(
                                  std::move(tiles)))
                              .child(div()
                                         .id("playhead")
                                         .absolute()
                                         .top(lanes_top - 40)
                                         .left(playhead)
                                         .w(2)
                                         .h(lanes * (lane_height + 4))
                                         .bg(accent))
                              .child(div()
                                         .id("time")
                                         .absolute()
                                         .top(0)
                                         .left(playhead + 6)
                                         .px(4)
                                         .rounded(3)
                                         .bg(accent)
                                         .text_color(white())
                                         .text_size(11)
                                         .child(time_label(playhead)))));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FRAMES SCALE\n", argv[0]);
        return 2;
    }
    const int frames = std::max(1, std::atoi(argv[1]));
    const double scale = std::atof(argv[2]);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    fw::qt::ensure_gui_app();
    fw::testing::TestApp app;
    fw::qt::QtTextSystem texts;
    fw::qt::QtSvgRenderer svg;
    app.set_global(WindowServices{&texts, nullptr, &svg});
    auto win = fw::testing::open_element_window(app, {1920, 1080}, editor);
    win.draw();

    QImage target(static_cast<int>(1920 * scale), static_cast<int>(1080 * scale),
                  QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(scale);
    fw::qt::ScenePainter painter(&texts);
    auto paint = [&](fw::qt::Repaint mode) {
        QRegion damage = painter.damage(win.frame().scene(), mode);
        QPainter p(&target);
        painter.paint(win.frame().scene(), p, damage);
        return damage;
    };
    paint(fw::qt::Repaint::Full);  // fills the caches

    std::vector<double> full;
    for (int i = 0; i < frames; ++i) {
        double start = cpu_ms();
        paint(fw::qt::Repaint::Full);
        full.push_back(cpu_ms() - start);
    }
    std::vector<double> moves;
    std::vector<double> records;
    double damaged_share = 0;
    for (int i = 0; i < frames; ++i) {
        playhead += 3;
        double start = cpu_ms();
        win.window().refresh();
        win.draw();
        double recorded = cpu_ms();
        QRegion damage = paint(fw::qt::Repaint::Damaged);
        moves.push_back(cpu_ms() - recorded);
        records.push_back(recorded - start);
        double area = 0;
        for (const QRect& r : damage) {
            area += static_cast<double>(r.width()) * r.height();
        }
        damaged_share = std::max(damaged_share, area / (1920.0 * 1080.0));
    }
    std::printf("elements %zu full %.3f ms playhead %.3f ms record %.3f ms damage %.1f %%\n",
                win.frame().records().size(), median(full), median(moves), median(records),
                damaged_share * 100);
    return 0;
}
