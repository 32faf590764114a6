// The brand logo's sizes, framing, resampling weights and cache, headless,
// over a drawing renderer of the test's own: each device-pixel size is made
// once, the SVG is drawn once for every size up to 1024 px, and failures
// are logged once per size with an empty box in the logo's place.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace ui::chrome::logo {
namespace {

// Draws every SVG as a square of one colour and alpha (alpha 0: nothing),
// inset by `margin` px of each 1024; says how often it drew.
class SquareRenderer final : public fw::SvgRenderer {
public:
    // These tests draw the logo through render_colors, so this variant yields nothing.
    std::optional<fw::Image> render(std::string_view, std::uint32_t, std::uint32_t) override {
        return std::nullopt;
    }
    std::optional<fw::Image> render_colors(std::string_view svg, std::uint32_t width,
                                           std::uint32_t height) override {
        // Refused text returns before the counters, so draws and sizes record accepted drawings
        // only.
        if (!svg.starts_with("<svg")) {
            return std::nullopt;
        }
        ++draws;
        sizes.push_back(width);
        std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0);
        // The margin scales with the requested width and is cut to whole pixels: 20 gives 20 px at
        // 1024 and 23 px at 1200.
        const auto inset = static_cast<std::uint32_t>(margin * width / 1024.0);
        for (std::uint32_t y = inset; y + inset < height; ++y) {
            for (std::uint32_t x = inset; x + inset < width; ++x) {
                std::uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
                // Colours are multiplied by alpha, as the pixel format demands: alpha 100 turns
                // 200, 100, 50 into 78, 39, 19.
                p[0] = static_cast<std::uint8_t>(200 * alpha / 255);
                p[1] = static_cast<std::uint8_t>(100 * alpha / 255);
                p[2] = static_cast<std::uint8_t>(50 * alpha / 255);
                p[3] = alpha;
            }
        }
        return fw::Image::from_pixels(width, height, fw::PixelFormat::Bgra8Premultiplied,
                                      std::move(pixels));
    }
    std::optional<fw::Size> drawing_size(std::string_view svg) override {
        // Counted before the check, unlike draws, so that failed attempts to read show up as well.
        ++reads;
        if (!svg.starts_with("<svg")) {
            return std::nullopt;
        }
        // The marker text yields a drawing of zero width, which the reader accepts but the logo
        // code must refuse.
        return svg.find("empty-size") != std::string_view::npos ? fw::Size{0, 10}
                                                                : fw::Size{1024, 1024};
    }

    std::uint8_t alpha = 255;
    float margin = 0;
    int draws = 0;
    int reads = 0;
    std::vector<std::uint32_t> sizes;
};

class BrandLogoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Capturing starts before any window exists, so the first draw's warnings are caught.
        base::testing_support::start_capturing_log();
        // The app receives pointers to the fixture's own members, not copies.
        harness.app().set_global(fw::WindowServices{&texts, nullptr, &renderer});
    }
    // The logo of `size` in a window at `scale`, drawn.
    ui::testing::ViewWindow show(float size, float scale) {
        // The size is captured by value because the builder runs again in later draws, after show
        // has returned.
        auto window = harness.open({200, 200}, [size](fw::Window&, fw::App&) {
            return fw::div().id("holder").child(BrandLogo{.size = size});
        });
        window.set_scale_factor(scale);
        window.draw();
        return window;
    }
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const auto& record : base::testing_support::take_captured_log()) {
            // Other parts may log too; only the logo's own target counts.
            if (record.target == "ui::logo") {
                out.push_back(record.message);
            }
        }
        return out;
    }

    // The text system and renderer are declared before the harness, so they are destroyed after
    // it: the app inside holds pointers to both.
    fw::testing::FixedTextSystem texts;
    SquareRenderer renderer;
    ui::testing::ViewHarness harness;
};

TEST(DeviceSize, RoundsHalvesAwayFromZeroAndStaysAtLeastOne) {
    struct Case {
        float size;
        float scale;
        std::uint32_t pixels;
    };
    // 2.5 must give 3, where rounding to even would give 2. 0.2 rounds to 0 and is raised to 1,
    // and 1e12 stops at the largest 32-bit value instead of wrapping.
    for (const Case& c :
         {Case{16, 1, 16}, Case{16, 1.5f, 24}, Case{16, 1.25f, 20}, Case{56, 1.25f, 70},
          Case{40, 1, 40}, Case{0.5f, 1, 1}, Case{0.2f, 1, 1}, Case{std::nanf(""), 2, 1},
          Case{1e12f, 1, 4294967295u}, Case{2.5f, 1, 3}}) {
        EXPECT_EQ(device_size(c.size, c.scale), c.pixels) << c.size << " × " << c.scale;
    }
}

TEST(ResampleWeights, InnerPixelsSumToOneAndTheEdgesFade) {
    for (std::uint32_t n : {16u, 24u, 70u, 512u}) {
        SCOPED_TRACE(n);
        const double scale = n / 1024.0;
        const auto taps = resample_weights(n, scale, 0);
        ASSERT_EQ(taps.size(), n);
        const auto sum = [](const std::vector<Tap>& t) {
            return std::accumulate(t.begin(), t.end(), 0.0,
                                   [](double s, const Tap& tap) { return s + tap.weight; });
        };
        // The middle pixel's support lies wholly inside the raster. For n = 16 each output pixel
        // spans 64 master pixels, so it is centred at 544 and reaches 192 either way, from 352 to
        // 736; that is about 384 taps, under the bound of 387.
        EXPECT_NEAR(sum(taps[n / 2]), 1, 1e-5);
        // Support of three lobes of the widened filter either side.
        EXPECT_LE(taps[n / 2].size(), static_cast<std::size_t>(6 * 1024 / n + 3));
        // The first pixel's taps reach past the raster's edge: less than 1.
        EXPECT_LT(sum(taps.front()), 1.0);
        // For n = 16 the first pixel's support starts near -160. Those positions have to be left
        // out: a negative index stored unsigned would become huge and fail here.
        for (const Tap& tap : taps.front()) {
            EXPECT_LT(tap.index, MASTER_SIZE);
        }
    }
}

// A master raster of one opaque rectangle.
MasterRaster master_of(ContentBox box,
                       std::optional<std::pair<std::uint32_t, std::uint32_t>> hole) {
    // Only alpha is filled in, the colours stay 0. The box is taken as given, so a hole changes a
    // pixel but not the box.
    MasterRaster master{std::vector<float>(std::size_t{MASTER_SIZE} * MASTER_SIZE * 4, 0), box};
    for (std::uint32_t y = box.y0; y < box.y0 + box.height; ++y) {
        for (std::uint32_t x = box.x0; x < box.x0 + box.width; ++x) {
            master.pixels[(std::size_t{y} * MASTER_SIZE + x) * 4 + 3] = 255;
        }
    }
    if (hole) {
        master.pixels[(std::size_t{hole->second} * MASTER_SIZE + hole->first) * 4 + 3] = 0;
    }
    return master;
}

TEST(Framing, ThinMarginsOfAnOpaqueTileAreCroppedAndWiderOnesKept) {
    struct Case {
        const char* what;
        ContentBox box;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> hole;
        bool cropped;
    };
    // 90 % of 1024 is 921.6, so boxes of 984 and 944 px qualify and one of 904 does not. The full
    // square has no margin to crop and is scaled whole.
    const Case cases[] = {
        {"thin margin", {20, 20, 984, 984}, std::nullopt, true},
        {"thin margin one way", {0, 40, 1024, 944}, std::nullopt, true},
        {"wide margin", {60, 60, 904, 904}, std::nullopt, false},
        {"full square", {0, 0, 1024, 1024}, std::nullopt, false},
        // The centre probe (512, 512) is transparent.
        {"hole at a probe", {20, 20, 984, 984}, std::pair{512u, 512u}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Framing framing = framing_of(master_of(c.box, c.hole), 64);
        if (c.cropped) {
            // For the 984 px box the scale is 64 / 984, about 0.065, and the offset about -1.3,
            // which puts master column 20 exactly at output position 0.
            EXPECT_DOUBLE_EQ(framing.scale_x, 64.0 / c.box.width);
            EXPECT_DOUBLE_EQ(framing.scale_y, 64.0 / c.box.height);
            EXPECT_DOUBLE_EQ(framing.offset_x, -(c.box.x0 * 64.0 / c.box.width));
            EXPECT_DOUBLE_EQ(framing.offset_y, -(c.box.y0 * 64.0 / c.box.height));
        } else {
            EXPECT_DOUBLE_EQ(framing.scale_x, 64.0 / 1024);
            EXPECT_DOUBLE_EQ(framing.scale_y, 64.0 / 1024);
            EXPECT_EQ(framing.offset_x, 0);
            EXPECT_EQ(framing.offset_y, 0);
        }
    }
}

TEST(FromMaster, ACroppedTileReachesTheEdgesAndPixelsStayPremultiplied) {
    // A thin margin is cropped away, so the edge pixels are nearly opaque
    // (the filter still fades them); a wide one stays.
    const MasterRaster cropped = master_of({20, 20, 984, 984}, std::nullopt);
    const MasterRaster kept = master_of({60, 60, 904, 904}, std::nullopt);
    // One size for each sharpening strength, 16 and 24, and one above 32 px that is not sharpened.
    for (std::uint32_t n : {16u, 24u, 40u}) {
        SCOPED_TRACE(n);
        const Bitmap bitmap = from_master(cropped, n);
        ASSERT_EQ(bitmap.pixels.size(), std::size_t{n} * n * 4);
        // The alpha byte of the first pixel in the middle row: for n = 16 that is 64 × 8 + 3 =
        // 515.
        const std::size_t left_middle = std::size_t{n} * 4 * (n / 2) + 3;
        EXPECT_GT(bitmap.pixels[left_middle], 220);
        EXPECT_EQ(bitmap.pixels[std::size_t{n} * 4 * (n / 2) + 4 * (n / 2) + 3], 255);
        // At 16 px the uncropped margin covers 60 / 64 of the first pixel, and at 40 px more than
        // two whole pixels, so the edge stays mostly clear.
        EXPECT_LT(from_master(kept, n).pixels[left_middle], 160);
        for (std::size_t p = 0; p < bitmap.pixels.size(); p += 4) {
            for (std::size_t c = 0; c < 3; ++c) {
                ASSERT_LE(bitmap.pixels[p + c], bitmap.pixels[p + 3]);
            }
        }
    }
}

TEST_F(BrandLogoTest, EachSizeIsMadeOnceAndTheSvgDrawnOnceForAllSmallSizes) {
    auto window = show(16, 1);
    EXPECT_EQ(renderer.sizes, std::vector<std::uint32_t>{1024});  // the master
    const auto images = window.scene().images_in({"holder"});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images.front().bounds.size, (fw::Size{16, 16}));
    EXPECT_EQ(images.front().image.width(), 16u);
    // 1.5 and 2 ask for the new sizes 24 and 32; the later 1 and 1.5 must be served from the
    // cache.
    for (float scale : {1.5f, 2.0f, 1.0f, 1.5f}) {
        window.set_scale_factor(scale);
        window.draw();
        EXPECT_EQ(window.scene().images_in({"holder"}).front().image.width(),
                  device_size(16, scale));
    }
    // Resizing forces a fresh draw while the logo's pixel size stays the same.
    window.resize({300, 300});
    window.draw();
    // A reference, so the later check of made sees the count as it stands after the second window.
    const LogoCache& cache = harness.app().global<LogoCache>();
    EXPECT_EQ(cache.made, 3u);  // 16, 24 and 32 px
    EXPECT_EQ(renderer.draws, 1);
    // Above 1024 px the SVG is drawn at that size itself.
    auto big = show(600, 2);
    EXPECT_EQ(renderer.sizes, (std::vector<std::uint32_t>{1024, 1200}));
    EXPECT_EQ(big.scene().images_in({"holder"}).front().image.width(), 1200u);
    // The cache belongs to the app, not the window, so the 1200 px image adds to the same count.
    EXPECT_EQ(cache.made, 4u);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(BrandLogoTest, AnEmptyLogoShowsAnEmptyBoxAndIsLoggedOncePerSize) {
    renderer.alpha = 100;  // below the 128 that counts as content
    // Installed before the first draw, because the first text wins and an accepted logo is kept.
    logo::install_source(harness.app(), "<svg/>");
    auto window = show(16, 1);
    EXPECT_TRUE(window.scene().images_in({"holder"}).empty());
    // The failed logo still takes up its 16 px square, so the layout around it does not move.
    EXPECT_EQ(window.find("holder").children().front().bounds().size, (fw::Size{16, 16}));
    window.set_scale_factor(2);
    window.draw();
    window.set_scale_factor(1);
    window.draw();
    // Three draws but two lines: the return to 16 px finds the remembered failure and logs
    // nothing.
    EXPECT_EQ(warnings(), (std::vector<std::string>{"brand logo at 16 px: the logo is empty",
                                                    "brand logo at 32 px: the logo is empty"}));
    // The failed master is remembered as well, so 32 px reports the same error without drawing the
    // SVG again.
    EXPECT_EQ(renderer.draws, 1);
}

TEST_F(BrandLogoTest, AnUnreadableLogoIsLoggedAndReadAgainForEachNewSize) {
    logo::install_source(harness.app(), "not an svg");
    auto window = show(16, 1);
    window.set_scale_factor(2);
    window.draw();
    window.set_scale_factor(1);
    window.draw();
    // This message names no pixel size, so the two lines for 16 and 32 px are identical.
    const std::string line = "brand logo: logo.svg: the SVG reader could not read it";
    EXPECT_EQ(warnings(), (std::vector<std::string>{line, line}));
    // Only an accepted logo is kept, so each new size reads the text again; the second draw at 16
    // px stops at its failed entry and does not read.
    EXPECT_EQ(renderer.reads, 2);
    EXPECT_TRUE(window.scene().images_in({"holder"}).empty());
}

TEST_F(BrandLogoTest, ALogoWithoutASizeAndAnOversizedIconAreRefused) {
    logo::install_source(harness.app(), "<svg empty-size/>");
    auto window = show(16, 1);
    EXPECT_EQ(warnings(), std::vector<std::string>{"brand logo: logo.svg has no size"});
    // Built by hand, so that render_icon is tested without parse_logo before it.
    const ParsedLogo logo{"<svg/>", {1024, 1024}};
    EXPECT_EQ(render_icon(logo, 9000, renderer).error(),
              "an icon of 9000 px is outside 1 to 8192 px");
    // Both refusals come before the renderer is asked to draw anything.
    EXPECT_EQ(renderer.draws, 0);
}

}  // namespace
}  // namespace ui::chrome::logo
