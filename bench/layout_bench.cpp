// Times whole frames of a tree of 10,000 elements: render, layout, prepaint
// and paint into the recorded scene, with fixed-width text.
// `layout_bench FRAMES [ROWS]` prints the median milliseconds per frame (ten
// elements a row, 1,000 rows unless given), in the
// thread's CPU time, so that a busy machine moves the figure less.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/testing/element_window.hpp"

namespace {

double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::uint64_t rows = 1000;  // ten elements each

// A list row: swatch, cut label, value, meter with its fill, badge.
fw::Div row(std::uint64_t i) {
    float fraction = static_cast<float>(i % 100) / 100;
    return fw::div()
        .id(fw::ElementId{"row", i})
        .flex()
        .items_center()
        .gap(6)
        .h(24)
        .px(8)
        .child(fw::div().size(12).rounded_full().bg(
            fw::hsla(static_cast<float>(i % 12) / 12, 0.6f, 0.5f, 1)))
        .child(fw::div().flex_1().min_w(0).truncate().child("Track " + std::to_string(i) +
                                                            " with a longer name"))
        .child(fw::div().w(60).text_right().child(std::to_string(i * 7 % 1000) + " ms"))
        .child(fw::div()
                   .relative()
                   .w(80)
                   .h(6)
                   .rounded(3)
                   .bg(fw::hex("#D0D7DE"))
                   .child(fw::div()
                              .absolute()
                              .left(0)
                              .top(0)
                              .h_full()
                              .w(fw::relative(fraction))
                              .rounded(3)
                              .bg(fw::hex("#2563EB"))))
        .child(fw::div()
                   .px(4)
                   .rounded(4)
                   .border(1)
                   .border_color(fw::hex("#D0D7DE"))
                   .text_size(11)
                   .child(i % 3 == 0 ? "M" : "S"));
}

fw::Div tree() {
    std::vector<fw::Div> list;
    list.reserve(rows);
    for (std::uint64_t i = 0; i < rows; ++i) {
        list.push_back(row(i));
    }
    return fw::div().size_full().text_size(13).child(
        fw::div().id("list").flex_col().children(std::move(list)));
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 50;
    if (argc > 2) {
        rows = static_cast<std::uint64_t>(std::atoi(argv[2]));  // e.g. 300: 3,000 elements
    }
    fw::testing::TestApp app;
    auto win = fw::testing::open_element_window(app, {1200, 800},
                                                [](fw::Window&, fw::App&) { return tree(); });
    fw::Window& window = win.window();
    auto frame = [&] { window.draw(); };
    for (int i = 0; i < 3; ++i) {
        frame();  // warm the text cache and the allocator
    }
    if (win.frame().records().size() < rows * 10) {
        std::fprintf(stderr, "layout_bench: only %zu elements\n", win.frame().records().size());
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        double start = cpu_ms();
        frame();
        times.push_back(cpu_ms() - start);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f\n", times[times.size() / 2]);
    return 0;
}
