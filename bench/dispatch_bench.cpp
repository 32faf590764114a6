// Times input dispatch: pointer moves over a window of 3,000 elements with
// hover styles (moves that stay inside one element, so no hover state
// changes and no frame is drawn), and key presses through a focus path ten
// elements deep, with key contexts and listeners at every level and a key
// map to search. `dispatch_bench EVENTS` prints "MOVE_US KEY_US", the
// median microseconds per event in the thread's CPU time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/testing/element_window.hpp"

// Runs two measurements one after the other in a single test application, each with a window of
// its own. Each event is timed alone around `fw::dispatch_input`, and its time goes into a list
// whose median is printed at the end. After each loop a check confirms that the events did the
// intended work: the moves drew no frame, and the key presses reached all their listeners. If a
// check fails, the program exits with 1 and prints no figures.
FW_ACTION(bench, Nothing)

namespace {

// This clock advances only while the thread runs, so time given to other processes stays out of
// the figures. For example, 2 s and 500,000 ns give 2,000,500 µs.
double cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Sorts its own copy and needs at least one value. An even count gives the upper of the two middle
// values: `v[2]` of four.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr std::uint64_t ROWS = 300;  // ten elements each

// Nine cells and the row itself make the ten elements, each with a hover style.
fw::Div row(std::uint64_t i) {
    auto cell = [](fw::Div d) {
        return std::move(d).hover(
            [](fw::StyleLayer s) { return std::move(s).bg(fw::rgb(0xeeeeee)); });
    };
    fw::Div r = fw::div().id(fw::ElementId{"row", i}).flex().h(20).gap(2);
    for (int c = 0; c < 9; ++c) {
        r = std::move(r).child(cell(fw::div().w(40).h_full()));
    }
    return cell(std::move(r));
}

}  // namespace

int main(int argc, char** argv) {
    int events = argc > 1 ? std::atoi(argv[1]) : 2000;
    fw::testing::TestApp app;

    // ---- pointer moves
    auto win = fw::testing::open_element_window(app, {1200, 6200}, [](fw::Window&, fw::App&) {
        std::vector<fw::Div> list;
        for (std::uint64_t i = 0; i < ROWS; ++i) {
            list.push_back(row(i));
        }
        return fw::div().size_full().flex_col().children(std::move(list));
    });
    win.draw();
    // The 300 rows of 20 px need 6,000 px, which the window's 6,200 px can hold.
    if (win.frame().records().size() < ROWS * 10) {
        std::fprintf(stderr, "dispatch_bench: only %zu elements\n", win.frame().records().size());
        return 1;
    }
    fw::Point inside = win.find(fw::ElementId{"row", 150}).point(0.02, 0.5);
    // This first move is not timed. It and the draw after it settle the hover state before the
    // frame count is taken.
    fw::dispatch_input(app, win.id(), fw::MouseMoveEvent{inside, std::nullopt, {}});
    win.draw();
    const std::uint64_t frames = win.frame().frame_count();
    std::vector<double> moves;
    for (int i = 0; i < events; ++i) {
        // The offset cycles through 0 to 0.4 px (0.2 for `i` = 7), so successive positions differ
        // but stay close together.
        fw::Point at{inside.x + static_cast<float>(i % 5) * 0.1f, inside.y};
        double start = cpu_us();
        fw::dispatch_input(app, win.id(), fw::MouseMoveEvent{at, std::nullopt, {}});
        // The difference is computed before `push_back` runs, so growth of the list is not timed.
        moves.push_back(cpu_us() - start);
    }
    // Drawing before the comparison lets a redraw that the moves asked for show up in the count.
    win.draw();
    if (win.frame().frame_count() != frames) {
        std::fprintf(stderr, "dispatch_bench: a move that changed no hover state drew a frame\n");
        return 1;
    }

    // ---- keys through a ten-deep focus path
    fw::FocusHandle deepest = fw::FocusHandle::create();
    std::vector<fw::KeyBinding> bindings;
    // Binding 13, for example, is "ctrl-f2" in "Level3". No binding uses the plain "x" pressed
    // below.
    for (int i = 0; i < 200; ++i) {
        bindings.emplace_back("ctrl-f" + std::to_string(1 + i % 12), bench::Nothing{},
                              "Level" + std::to_string(i % 10));
    }
    app.bind_keys(std::move(bindings));
    int heard = 0;
    auto keys = fw::testing::open_element_window(app, {400, 400}, [&](fw::Window&, fw::App&) {
        fw::Div inner = fw::div().id("level-9").size(10).track_focus(deepest);
        // Builds from the inside out: level 9 is the focused element itself, and each lower level
        // becomes the parent of what was built before.
        for (int level = 9; level >= 0; --level) {
            fw::Div wrapped =
                (level == 9 ? std::move(inner)
                            : fw::div()
                                  .id(fw::ElementId{"level", static_cast<std::uint64_t>(level)})
                                  .child(std::move(inner)))
                    .key_context("Level" + std::to_string(level))
                    .on_key_down([&](const fw::KeyDownEvent&, fw::Window&, fw::App&) { ++heard; });
            inner = std::move(wrapped);
        }
        return inner;
    });
    keys.draw();
    (void)keys.handle().update(app, [&](fw::Window& w, fw::App&) { fw::focus(w, deepest); });
    keys.draw();
    fw::Keystroke x = *fw::Keystroke::parse("x");
    x.key_char = "x";
    std::vector<double> presses;
    for (int i = 0; i < events; ++i) {
        double start = cpu_us();
        fw::dispatch_input(app, keys.id(), fw::KeyDownEvent{x, false});
        presses.push_back(cpu_us() - start);
    }
    // Each press must be heard at all ten levels, so 2,000 events need 20,000 calls. Fewer would
    // mean that the times cover a shorter path.
    if (heard != events * 10) {
        std::fprintf(stderr, "dispatch_bench: %d of %d key listeners ran\n", heard, events * 10);
        return 1;
    }
    std::printf("%.3f %.3f\n", median(moves), median(presses));
    return 0;
}
