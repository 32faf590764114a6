// Times frames of an editor-like window drawn by a real QtWindow (under
// Xvfb: the script starts one): 1920×1080 with a title bar and menus, 30
// icon tools, a 400-row list, 16 tracks with waveform tiles, a 100-label
// ruler, a 60-control panel, a status bar and a playhead. Each part is a
// view of its own, as an editor builds it. Every figure is a whole frame
// from the change to the backing store's flush: the record (render, layout,
// prepaint, paint into the scene) and the replay.
//   full      every view rendered and every pixel painted again
//   playhead  the playhead view notifies: it moves 3 px
//   scroll    the tracks view notifies: its waveforms move 7 px, new tiles
//             drawn as they come into view
// `frame_bench FRAMES` prints one line:
// "elements E full F ms playhead P ms scroll S ms rss R0 R1 MB cached C MB"
// (medians of the process's CPU time; R0 and R1 are the resident memory before and
// after FRAMES × 8 scroll frames; C is what the painter keeps).
// `frame_bench FRAMES full` times the full frames alone, after the same
// warming frames, and prints "full F ms": what an instruction count of a
// full frame runs (under callgrind, the difference of two FRAMES over
// their frames).
#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bench/qt_frames.hpp"
#include "framework/pack/icons.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/view/elements.hpp"

namespace {

using namespace fw;

// The second number in statm is the count of resident pages; multiplied by the page size it gives
// bytes, so 25600 pages of 4096 bytes are 100 MB. If the file can't be opened or parsed, the
// result is 0.
double resident_mb() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

const Hsla PAGE = hex("#F4F5F7");
const Hsla PANEL_BG = hex("#FFFFFF");
const Hsla INK = hex("#1F2328");
const Hsla MUTED = hex("#6B7280");
const Hsla LINE_COLOUR = hex("#D0D7DE");
const Hsla ACCENT = hex("#2563EB");
const Hsla WAVE_BG = hex("#0F172A");

// Serves as the row height in Tracks and as the height of the tile images, which are stretched to
// the canvas bounds; changing one use alone would scale the waveforms.
constexpr float LANE_HEIGHT = 48;
constexpr int LANES = 16;
constexpr float TILE_WIDTH = 256;

// Waveform tiles as an editor keeps them: columns of peaks drawn once per
// (lane, tile, scale) into an image, kept while near the view.
class Tiles {
public:
    // A missing tile is drawn on the spot, so its cost falls into the frame that first shows it.
    // The reference points into a std::map node: adding other tiles leaves it valid, but keep_near
    // may erase it, so use it at once and don't store it.
    const Image& tile(int lane, int index, float scale) {
        Key key{lane, index, scale};
        if (auto found = tiles_.find(key); found != tiles_.end()) {
            return found->second;
        }
        return tiles_.emplace(key, draw(lane, index, scale)).first->second;
    }
    // Drops the tiles more than one tile away from the view.
    void keep_near(float from, float to) {
        // For a view from 700 to 2620, tile 0 goes (0 + 512 < 700) and tile 1 stays, though it
        // ends at 512. On the right, tile 11 (left edge 2816) stays and tile 12 (3072) goes, as
        // the limit is 2620 + 256. The scale plays no part here.
        std::erase_if(tiles_, [&](const auto& entry) {
            float left = static_cast<float>(std::get<1>(entry.first)) * TILE_WIDTH;
            return left + 2 * TILE_WIDTH < from || left > to + TILE_WIDTH;
        });
    }
    std::size_t size() const { return tiles_.size(); }

private:
    using Key = std::tuple<int, int, float>;
    // Makes the image in device pixels: 256 × 48 at scale 1 (49152 bytes), 512 × 96 at scale 2.
    // The result depends on the arguments alone, so a dropped tile comes back identical when it is
    // needed again.
    static Image draw(int lane, int index, float scale) {
        const auto width = static_cast<std::uint32_t>(TILE_WIDTH * scale);
        const auto height = static_cast<std::uint32_t>(LANE_HEIGHT * scale);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        const Rgba bg = WAVE_BG.to_rgba();
        const Rgba fg = hex("#22A55A").to_rgba();
        // The byte order is blue, green, red, alpha, as the pixel format passed below demands.
        // With alpha at 255, premultiplied and plain colours are the same, so no multiplication is
        // needed.
        auto put = [&](std::size_t at, const Rgba& c) {
            pixels[at] = static_cast<std::uint8_t>(c.b * 255);
            pixels[at + 1] = static_cast<std::uint8_t>(c.g * 255);
            pixels[at + 2] = static_cast<std::uint8_t>(c.r * 255);
            pixels[at + 3] = 255;
        };
        for (std::uint32_t x = 0; x < width; ++x) {
            // The position along the whole lane in logical pixels, not within the tile, so
            // neighbours join without a step: tile 0 ends near 255 and tile 1 starts at 256.
            // Dividing by the scale keeps the same wave at every scale.
            const float t = static_cast<float>(index) * TILE_WIDTH + static_cast<float>(x) / scale;
            // The product of sines and cosine is at most 1, so amp stays within 0 to 0.45 and the
            // wave keeps clear of the edges: at height 48, `half` is at most 21. The lane number
            // shifts one factor and speeds up another, so lanes differ.
            const float amp =
                0.45f * std::abs(std::sin(t * 0.013f + static_cast<float>(lane)) *
                                 std::sin(t * 0.071f) * std::cos(t * 0.0031f * (lane + 1)));
            const auto half = static_cast<std::uint32_t>(amp * static_cast<float>(height));
            for (std::uint32_t y = 0; y < height; ++y) {
                // Adding `half` to y, instead of subtracting it from the middle, keeps the
                // unsigned numbers from going below zero. With height 48 and half 10, rows 14 to
                // 34 are filled; half 0 still fills row 24, so silence shows as a thin line.
                const bool inside = y + half >= height / 2 && y <= height / 2 + half;
                put((static_cast<std::size_t>(y) * width + x) * 4, inside ? fg : bg);
            }
        }
        return Image::from_pixels(width, height, PixelFormat::Bgra8Premultiplied,
                                  std::move(pixels));
    }
    std::map<Key, Image> tiles_;
};

// Shared by two places: paint_wave fills it while painting, and the scroll change in main prunes
// it.
Tiles tiles;

// The name and the number form the id together, which keeps the mute and solo boxes of one lane
// apart although both pass the same number.
Div label_box(std::string text, std::uint64_t i, const char* name) {
    return div()
        .id(ElementId{name, i})
        .px(6)
        .py(2)
        .rounded(4)
        .bg(PANEL_BG)
        .border(1)
        .border_color(LINE_COLOUR)
        .child(std::move(text));
}

// The empty flex_1 child takes up the free width and so pushes the three window buttons to the
// right end.
struct TitleBar {
    Div render(Window&, Context<TitleBar>&) {
        std::vector<Div> menus;
        for (const char* name : {"File", "Edit", "View", "Insert", "Effects", "Generate", "Analyze",
                                 "Window", "Help"}) {
            menus.push_back(div().id(name).px(8).child(name));
        }
        return div()
            .id("title")
            .h(32)
            .flex()
            .items_center()
            .gap(2)
            .px(8)
            .bg(hex("#1F2328"))
            .text_color(white())
            .child(div().font_weight(600).pr(12).child("Vantro"))
            .children(std::move(menus))
            .child(div().flex_1())
            .child(pack::icon(pack::IconName::WindowMinimize))
            .child(pack::icon(pack::IconName::WindowMaximize))
            .child(pack::icon(pack::IconName::WindowClose));
    }
};

// Ten icons are repeated three times, so tool 13 shows icon 3. The ids use the tool's number, not
// the icon's, and stay unique.
struct Toolbar {
    Div render(Window&, Context<Toolbar>&) {
        static const pack::IconName ICONS[] = {
            pack::IconName::FolderOpen, pack::IconName::Copy, pack::IconName::Search,
            pack::IconName::Check,      pack::IconName::Sun,  pack::IconName::Moon,
            pack::IconName::Monitor,    pack::IconName::Mail, pack::IconName::Bot,
            pack::IconName::Ellipsis};
        std::vector<Div> tools;
        for (std::uint64_t i = 0; i < 30; ++i) {
            tools.push_back(div()
                                .id(ElementId{"tool", i})
                                .size(28)
                                .flex()
                                .items_center()
                                .justify_center()
                                .rounded(6)
                                .bg(PANEL_BG)
                                .shadow({BoxShadow{black().opacity(0.08f), {0, 1}, 3, 0}})
                                .child(pack::icon(ICONS[i % 10])));
        }
        return div()
            .id("tools")
            .h(40)
            .flex()
            .items_center()
            .gap(4)
            .px(8)
            .bg(PANEL_BG)
            .border_b(1)
            .border_color(LINE_COLOUR)
            .children(std::move(tools));
    }
};

// All 400 rows are built on every render, though at 22 px each they ask for 8800 px and the window
// is 1080 high. The rows that don't fit are cut off by overflow_hidden but still have to be built,
// which is part of what a full frame measures.
struct ClipList {
    Div render(Window&, Context<ClipList>&) {
        std::vector<Div> rows;
        for (std::uint64_t i = 0; i < 400; ++i) {
            rows.push_back(div()
                               .id(ElementId{"clip", i})
                               .h(22)
                               .px(8)
                               .flex()
                               .items_center()
                               .truncate()
                               .child("Clip " + std::to_string(i) + " from the morning show"));
        }
        return div()
            .id("clips")
            .w(260)
            .flex_col()
            .overflow_hidden()
            .bg(PANEL_BG)
            .border_r(1)
            .border_color(LINE_COLOUR)
            .children(std::move(rows));
    }
};

// The labels need 100 × 40 = 4000 px, more than the column has; flex_none keeps them at 40 px
// instead of letting them shrink to fit.
struct Ruler {
    Div render(Window&, Context<Ruler>&) {
        std::vector<Div> labels;
        for (std::uint64_t i = 0; i < 100; ++i) {
            labels.push_back(div()
                                 .id(ElementId{"tick", i})
                                 .w(40)
                                 .flex_none()
                                 .text_size(10)
                                 .text_color(MUTED)
                                 .child(std::to_string(i) + " s"));
        }
        return div()
            .id("ruler")
            .h(20)
            .flex()
            .overflow_hidden()
            .bg(PANEL_BG)
            .border_b(1)
            .border_color(LINE_COLOUR)
            .children(std::move(labels));
    }
};

struct Tracks {
    // Offset of the waveforms in logical pixels, the same for all lanes. It is changed from main,
    // which must call notify for the change to be drawn.
    float scroll = 0;

    Div render(Window&, Context<Tracks>&) {
        std::vector<Div> rows;
        for (int i = 0; i < LANES; ++i) {
            auto n = static_cast<std::uint64_t>(i);
            rows.push_back(div()
                               .id(ElementId{"lane", n})
                               .h(LANE_HEIGHT)
                               .flex()
                               .gap(6)
                               .child(div()
                                          .w(150)
                                          .flex_col()
                                          .gap(2)
                                          .p(4)
                                          .rounded(6)
                                          .bg(PANEL_BG)
                                          .shadow({BoxShadow{black().opacity(0.12f), {0, 2}, 6, 0}})
                                          .child(div().font_weight(600).child(
                                              "Track " + std::to_string(i + 1)))
                                          .child(div()
                                                     .flex()
                                                     .gap(4)
                                                     .text_size(11)
                                                     .text_color(MUTED)
                                                     .child(label_box("M", n, "mute"))
                                                     .child(label_box("S", n, "solo"))))
                               .child(canvas(nullptr,
                                             [i, scroll = scroll](Bounds b, Window& w, App&) {
                                                 // Lane and scroll were copied into the closure at
                                                 // render time, so a paint shows the offset of the
                                                 // render it came from, not a later value of the
                                                 // field.
                                                 paint_wave(b, w, i, scroll);
                                             })
                                          .id(ElementId{"wave", n})
                                          .flex_1()));
        }
        return div().id("tracks").flex_1().flex_col().gap(4).p(6).overflow_hidden().children(
            std::move(rows));
    }

    // Paints the tiles that overlap the canvas. The first and last usually stick out at the sides,
    // so the mask cuts them at the bounds; it must be popped again before returning.
    static void paint_wave(Bounds b, Window& window, int lane, float scroll) {
        Canvas& c = canvas_of(window);
        const float scale = window.scale_factor();
        c.push_mask(b);
        // With scroll 700 and a canvas 1000 wide, this starts at tile 2, placed 188 px left of the
        // edge, and ends with tile 6. floor rather than a plain cast matters for a negative
        // scroll, where rounding toward zero would leave a gap on the left.
        const int first = static_cast<int>(std::floor(scroll / TILE_WIDTH));
        for (int t = first; static_cast<float>(t) * TILE_WIDTH - scroll < b.width(); ++t) {
            const float left = b.left() + static_cast<float>(t) * TILE_WIDTH - scroll;
            c.image({{left, b.top()}, {TILE_WIDTH, b.height()}}, tiles.tile(lane, t, scale));
        }
        c.pop_mask();
    }
};

struct Playhead {
    // Counted from the left edge of the centre column, which is the positioned parent, not from
    // the window's edge.
    float x = 400;

    Div render(Window&, Context<Playhead>&) {
        // One pixel stands for 25 ms: x = 400 reads "00:10.000", and a step of 3 px makes it
        // "00:10.075". The label therefore changes with each step, so a playhead frame includes
        // laying out new text as well as moving a bar.
        int ms = static_cast<int>(x * 25);
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
        return div()
            .id("playhead")
            .absolute()
            .top(0)
            .left(x)
            .h_full()
            .w(2)
            .bg(ACCENT)
            .child(div()
                       .absolute()
                       .top(2)
                       .left(4)
                       .px(4)
                       .rounded(3)
                       .bg(ACCENT)
                       .text_color(white())
                       .text_size(11)
                       .child(std::string(text)));
    }
};

// The 60 rows with gaps and padding ask for 1454 px, so the lower ones are cut off. The shown
// values i * 7 % 100 are all different for these 60 rows, giving 60 different texts.
struct Controls {
    Div render(Window&, Context<Controls>&) {
        std::vector<Div> controls;
        for (std::uint64_t i = 0; i < 60; ++i) {
            controls.push_back(
                div()
                    .id(ElementId{"control", i})
                    .h(22)
                    .flex()
                    .items_center()
                    .justify_between()
                    .child("Setting " + std::to_string(i))
                    .child(label_box(std::to_string(i * 7 % 100) + " %", i, "value")));
        }
        return div()
            .id("controls")
            .w(240)
            .flex_col()
            .gap(2)
            .p(8)
            .overflow_hidden()
            .bg(PANEL_BG)
            .border_l(1)
            .border_color(LINE_COLOUR)
            .children(std::move(controls));
    }
};

struct StatusBar {
    Div render(Window&, Context<StatusBar>&) {
        return div()
            .id("status")
            .h(24)
            .flex()
            .items_center()
            .gap(16)
            .px(8)
            .text_size(11)
            .text_color(MUTED)
            .bg(PANEL_BG)
            .border_t(1)
            .border_color(LINE_COLOUR)
            .child("48000 Hz")
            .child("Stereo")
            .child("32-bit float")
            .child(div().flex_1())
            .child("Ready");
    }
};

// Holds handles to the eight views. main keeps one copy and the window's root view another; both
// refer to the same views, which is how an update through main's copy shows up in the window.
struct Editor {
    Entity<TitleBar> title;
    Entity<Toolbar> toolbar;
    Entity<ClipList> clips;
    Entity<Ruler> ruler;
    Entity<Tracks> tracks;
    Entity<Playhead> playhead;
    Entity<Controls> controls;
    Entity<StatusBar> status;

    // The values follow the order of the fields. As every field has a type of its own, a mixed-up
    // order does not compile.
    static Editor create(App& app) {
        return {app.new_entity<TitleBar>([](Context<TitleBar>&) { return TitleBar{}; }),
                app.new_entity<Toolbar>([](Context<Toolbar>&) { return Toolbar{}; }),
                app.new_entity<ClipList>([](Context<ClipList>&) { return ClipList{}; }),
                app.new_entity<Ruler>([](Context<Ruler>&) { return Ruler{}; }),
                app.new_entity<Tracks>([](Context<Tracks>&) { return Tracks{}; }),
                app.new_entity<Playhead>([](Context<Playhead>&) { return Playhead{}; }),
                app.new_entity<Controls>([](Context<Controls>&) { return Controls{}; }),
                app.new_entity<StatusBar>([](Context<StatusBar>&) { return StatusBar{}; })};
    }

    // Title, toolbar and status bar take 96 px, leaving 984 for the middle row. As in CSS flexbox,
    // min_h(0) and min_w(0) let the middle parts be smaller than their contents; otherwise the
    // long lists and the 4000 px ruler could push their neighbours out of the window. The playhead
    // comes after ruler and tracks because it lies across both.
    Div render(Window&, Context<Editor>&) {
        return div()
            .id("editor")
            .size_full()
            .flex_col()
            .bg(PAGE)
            .text_color(INK)
            .text_size(13)
            .child(title)
            .child(toolbar)
            .child(div()
                       .flex_1()
                       .min_h(0)
                       .flex()
                       .child(clips)
                       .child(div()
                                  .id("centre")
                                  .relative()
                                  .flex_1()
                                  .min_w(0)
                                  .flex_col()
                                  .child(ruler)
                                  .child(tracks)
                                  .child(playhead))
                       .child(controls))
            .child(status);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool full_alone = argc == 3 && std::string_view(argv[2]) == "full";
    if (argc != 2 && !full_alone) {
        std::fprintf(stderr, "usage: %s FRAMES [full] (under an X display)\n", argv[0]);
        return 2;
    }
    // Zero, a negative number or text that is no number becomes 1, so the medians have at least
    // one sample.
    const int frames = std::max(1, std::atoi(argv[1]));
    qt::QtApp qt;
    // Handed over by address below, so it has to stay alive as long as icons are drawn; as a local
    // of main it does.
    pack::PackAssets assets;
    qt::use_qt_window_services(qt.platform, &assets);
    // Empty until the window's build callback runs, because the views can't be created without the
    // App it receives. It is kept outside so that the changes below can reach single views.
    std::optional<Editor> parts;
    const auto shown =
        bench::open_shown(qt, {.title = "frame", .size = {1920, 1080}}, [&](Window&, App& app) {
            parts = Editor::create(app);
            return app.new_entity<Editor>([&](Context<Editor>&) { return *parts; });
        });
    if (!shown) {
        return 1;
    }
    qt::QtWindow* window = shown->window;
    auto timed = [&](auto change) { return bench::frame_ms(*window, change); };
    auto full = [&] { bench::repaint_everything(qt.app, *shown); };
    auto move_playhead = [&] {
        parts->playhead.update(qt.app, [](Playhead& p, Context<Playhead>& cx) {
            // Past 1200 it jumps back to 300, so the playhead stays in sight however many frames
            // are asked for.
            p.x = p.x > 1200 ? 300 : p.x + 3;
            cx.notify();
        });
    };
    auto scroll = [&] {
        parts->tracks.update(qt.app, [](Tracks& t, Context<Tracks>& cx) {
            // The offset grows without wrapping, so fresh tiles keep coming. All 16 lanes share it
            // and need a new tile in the same frame, about once in 37 frames; the median therefore
            // mostly reflects frames that draw no tile.
            t.scroll += 7;
            // Uses the full window width, which is more than the waveforms cover, so no visible
            // tile is dropped. Without this call the cache would grow with every tile scrolled
            // past, and so would the second memory figure.
            tiles.keep_near(t.scroll, t.scroll + 1920);
            cx.notify();
        });
    };
    // All three changes run in both modes, so `full` alone starts from the same state as the
    // complete benchmark: scroll 70 and playhead 430.
    for (int i = 0; i < 10; ++i) {  // warm caches
        timed(full);
        timed(move_playhead);
        timed(scroll);
    }
    std::vector<double> fulls;
    std::vector<double> moves;
    std::vector<double> scrolls;
    for (int i = 0; i < frames; ++i) {
        fulls.push_back(timed(full));
    }
    // Leaves before the other measurements, so that the frames run after the warming are full
    // frames and nothing else.
    if (full_alone) {
        std::printf("full %.3f ms\n", bench::median(fulls));
        return 0;
    }
    for (int i = 0; i < frames; ++i) {
        moves.push_back(timed(move_playhead));
    }
    // Taken after the full and playhead frames, so what those allocated is already included and
    // the difference shows the growth from scrolling.
    const double rss_before = resident_mb();
    for (int i = 0; i < frames * 8; ++i) {
        double ms = timed(scroll);
        // Keeps as many samples as the other two medians have; the remaining frames serve the
        // memory figures. With FRAMES 100 the view travels 5600 px, nearly 22 tiles per lane, so
        // the cached tiles are replaced several times over.
        if (i < frames) {
            scrolls.push_back(ms);
        }
    }
    const double rss_after = resident_mb();
    // Looked up after the last scroll frame, so the element count describes the window as it was
    // drawn last.
    const WindowFrame* frame = find_frame(*window->app_window());
    std::printf(
        "elements %zu full %.3f ms playhead %.3f ms scroll %.3f ms rss %.1f %.1f MB cached %.1f "
        "MB\n",
        frame->records().size(), bench::median(fulls), bench::median(moves), bench::median(scrolls),
        rss_before, rss_after, static_cast<double>(window->painter().cached_bytes()) / 1048576.0);
    return 0;
}
