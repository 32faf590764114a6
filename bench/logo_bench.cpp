// The cost of the brand logo at a new scale: each device-pixel size made
// for the first time, the way the first frame at that scale makes it. Each
// round starts with an empty cache, so its first size also pays for the
// master raster (QtSvg drawing the program's logo at 1024 px) and that
// size's figure includes it. Sizes are those the program shows (16, 40, 56
// and 64 px) at scales 1, 1.25, 1.5 and 2.
// `logo_bench ROUNDS` prints "size N px median M ms" for each size, then
// "first size with the master: median F ms", then "slowest S ms", the
// largest of these medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/services/app_info.hpp"
#include "app/ui/chrome/logo/brand_logo.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/testing/test_app.hpp"
#include "framework/testing/window_queries.hpp"

namespace {

double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    fw::qt::QtSvgRenderer svg;
    fw::testing::FixedTextSystem texts;
    const float sizes[] = {16, 40, 56, 64};
    const float scales[] = {1, 1.25f, 1.5f, 2};
    std::map<std::uint32_t, std::vector<double>> times;
    std::vector<double> firsts;
    for (int round = 0; round < rounds; ++round) {
        fw::testing::TestApp app;
        app.set_global(fw::WindowServices{&texts, nullptr, &svg});
        ui::chrome::logo::install_source(app, std::string(services::APP_INFO.logo_svg));
        bool first = true;
        for (float scale : scales) {
            for (float size : sizes) {
                const std::uint32_t n = ui::chrome::logo::device_size(size, scale);
                const auto start = std::chrono::steady_clock::now();
                const std::optional<fw::Image> image = ui::chrome::logo::image_for(n, app);
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                if (!image) {
                    std::fprintf(stderr, "no logo at %u px\n", n);
                    return 1;
                }
                (first ? firsts : times[n]).push_back(ms);
                first = false;
            }
        }
    }
    double slowest = median(firsts);
    for (const auto& [n, list] : times) {
        const double m = median(list);
        slowest = std::max(slowest, m);
        std::printf("size %u px median %.2f ms\n", n, m);
    }
    std::printf("first size with the master: median %.2f ms\n", median(firsts));
    std::printf("slowest %.2f ms\n", slowest);
    return 0;
}
