/*
 * Checks the path from encoded PNG or JPEG bytes to a small BGRA picture, and the fetching of a
 * thumbnail entry from a project file. The FittedSize and MakeThumbnail tests work in memory:
 * helpers build pictures of a stated size and colour, and most results are compared as a short
 * text such as "480x360". The ProjectThumbnail tests need real paths, so their fixture makes a
 * folder per test, and RawZip builds the project files written there. Limits are probed from both
 * sides, with one input just inside and one just outside.
 */
#include "app/shell/start/thumbnail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "app/shell/start/tests/pictures.hpp"
#include "sound/project/tests/raw_zip.hpp"

namespace shell::home {
namespace {

using project::testing::RawEntry;
using project::testing::RawZip;
using testing::jpeg_of;
using testing::png_header_claiming;
using testing::png_of;
using testing::solid;

// Gives success and refusal one text form, so a table can state "480x1" or "none" in the same
// column.
std::string size_of(const std::optional<fw::Image>& picture) {
    return picture ? std::to_string(picture->width()) + "x" + std::to_string(picture->height())
                   : "none";
}

TEST(FittedSize, KeepsProportionsInsideTheBox) {
    struct Case {
        std::uint32_t width, height;
        PictureSize want;
    };
    // With a box of 480, 2000 × 10 has the ratio 0.24, and 2.4 rounds to 2. For 3000 × 2 the short
    // side becomes 0.32, which rounds to 0 and is raised to 1. 481 × 100 is one pixel too wide:
    // 99.8 rounds back to 100. 1 × 1 shows that small pictures are not enlarged.
    for (const Case& c : std::vector<Case>{{480, 300, {480, 300}},
                                           {960, 600, {480, 300}},
                                           {481, 100, {480, 100}},
                                           {2000, 10, {480, 2}},
                                           {3000, 2, {480, 1}},
                                           {4000, 3000, {480, 360}},
                                           {100, 4000, {12, 480}},
                                           {1, 1, {1, 1}}}) {
        EXPECT_EQ(fitted_size(c.width, c.height, 480), c.want) << c.width << "x" << c.height;
    }
}

TEST(MakeThumbnail, SizesByFormat) {
    EXPECT_EQ(size_of(make_thumbnail(png_of(480, 300, solid(480, 300, {1, 2, 3, 255})))),
              "480x300");
    // Decoded in full this is 4000 × 3000 × 4 = 48000000 bytes, under the limit of 268435456, so
    // only the scaling changes its size.
    EXPECT_EQ(size_of(make_thumbnail(jpeg_of(4000, 3000, {200, 100, 50}))), "480x360");
    EXPECT_EQ(size_of(make_thumbnail(png_of(3000, 2, solid(3000, 2, {9, 9, 9, 255})))), "480x1");
    // Grey, paletted and 16-bit inputs all come out as 4-byte pixels.
    EXPECT_EQ(size_of(make_thumbnail(
                  png_of(960, 10, std::vector<std::uint8_t>(9600, 128), PNG_FORMAT_GRAY))),
              "480x5");
}

TEST(MakeThumbnail, StoresBlueGreenRedAlphaAndKeepsTransparency) {
    struct Case {
        std::string what;
        std::vector<std::byte> encoded;
        // In blue, green, red, alpha order, while the colours given to solid are red, green, blue,
        // alpha.
        std::array<std::uint8_t, 4> want;
        // Zero for PNG, which is lossless. JPEG is lossy, so its channels may be off by a few
        // steps.
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"red PNG", png_of(2, 2, solid(2, 2, {255, 0, 0, 255})), {0, 0, 255, 255}, 0},
        {"half-transparent PNG",
         png_of(2, 2, solid(2, 2, {10, 20, 30, 128})),
         {30, 20, 10, 128},
         0},
        {"grey PNG", png_of(1, 1, {77}, PNG_FORMAT_GRAY), {77, 77, 77, 255}, 0},
        {"red JPEG", jpeg_of(16, 16, {255, 0, 0}), {0, 0, 255, 255}, 4},
    };
    for (const Case& c : cases) {
        auto picture = make_thumbnail(c.encoded);
        // Stops the test here on a refusal, because the lines below dereference the picture.
        ASSERT_TRUE(picture) << c.what;
        EXPECT_EQ(picture->format(), fw::PixelFormat::Bgra8) << c.what;
        for (int channel = 0; channel < 4; ++channel) {
            // Indexes 0 to 3 are the first pixel, which is enough because each source has a single
            // colour.
            EXPECT_NEAR(picture->pixels()[channel], c.want[channel], c.tolerance)
                << c.what << " channel " << channel;
        }
    }
}

TEST(MakeThumbnail, EachPixelIsTheRoundedMeanOfTheAreaItCovers) {
    // 960 × 2 columns alternating black and white halve to 480 × 1 pixels
    // of (0 + 255 + 0 + 255) / 4 = 127.5, rounded up.
    std::vector<std::uint8_t> pixels;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 960; ++x) {
            const std::uint8_t v = x % 2 == 0 ? 0 : 255;
            pixels.insert(pixels.end(), {v, v, v, 255});
        }
    }
    auto picture = make_thumbnail(png_of(960, 2, pixels));
    ASSERT_EQ(size_of(picture), "480x1");
    for (std::size_t i = 0; i < picture->pixels().size(); i += 4) {
        // Rounding up comes from adding half the count before dividing: (510 + 2) / 4 = 128.
        // Opaque alpha is not pushed past its top value: (1020 + 2) / 4 = 255.
        ASSERT_EQ(picture->pixels()[i], 128) << i;
        ASSERT_EQ(picture->pixels()[i + 3], 255) << i;
    }
    // Uneven areas: 3 source columns into 2 take [0, 2) and [2, 3).
    const std::vector<std::uint8_t> three = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200};
    // The first mean is (0 + 100 + 1) / 2 = 50 and the second covers one column, so it stays 200.
    EXPECT_EQ(scale_area_average(three, 3, 1, {2, 1}),
              (std::vector<std::uint8_t>{50, 50, 50, 50, 200, 200, 200, 200}));
}

TEST(MakeThumbnail, RefusesWhatBreaksALimitOrIsAnotherFormat) {
    const auto small_png = png_of(4, 4, solid(4, 4, {1, 2, 3, 255}));
    // Pads a valid picture, so that the input's length alone decides between acceptance and
    // refusal.
    auto padded_to = [&](std::size_t size) {
        auto bytes = small_png;
        bytes.resize(size, std::byte{0});  // after IEND, which decoders ignore
        return bytes;
    };
    auto bytes_of = [](std::string_view text) {
        return std::vector<std::byte>(
            reinterpret_cast<const std::byte*>(text.data()),
            reinterpret_cast<const std::byte*>(text.data()) + text.size());
    };
    struct Case {
        std::string what;
        std::vector<std::byte> encoded;
        std::string want;
    };
    // 8192 × 8192 × 4 is 268435456, exactly the limit on decoded bytes, while 9000 already breaks
    // the limit on a side. The PNG cut to 40 bytes keeps its 8-byte signature and 25-byte IHDR
    // chunk; the 7 bytes left are too few for the next chunk's 8-byte header, so reading fails as
    // truncated.
    const std::vector<Case> cases = {
        {"exactly 16 MiB", padded_to(16777216), "4x4"},
        {"one byte over 16 MiB", padded_to(16777217), "none"},
        {"a 20 MB file", padded_to(20000000), "none"},
        {"8192 pixels wide", png_of(8192, 1, solid(8192, 1, {0, 0, 0, 255})), "480x1"},
        {"8193 pixels wide", png_of(8193, 1, solid(8193, 1, {0, 0, 0, 255})), "none"},
        {"9000 x 9000 stated", png_header_claiming(9000, 9000), "none"},
        {"8192 x 8192 stated, no data", png_header_claiming(8192, 8192), "none"},
        {"GIF", bytes_of("GIF89a\x01\x00\x01\x00\x00\x00\x00;"), "none"},
        {"WebP", bytes_of("RIFF\x1a\x00\x00\x00WEBPVP8 "), "none"},
        {"PNG cut short", std::vector<std::byte>(small_png.begin(), small_png.begin() + 40),
         "none"},
        {"JPEG signature only", bytes_of("\xff\xd8\xff\xe0"), "none"},
        {"empty", {}, "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(size_of(make_thumbnail(c.encoded)), c.want) << c.what;
    }
}

// The bytes are the same both times, so a serial marks one decoded picture and not its content.
TEST(MakeThumbnail, EachPictureHasANewSerial) {
    const auto encoded = png_of(2, 2, solid(2, 2, {1, 2, 3, 255}));
    auto a = make_thumbnail(encoded);
    auto b = make_thumbnail(encoded);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->serial(), b->serial());
}

class ProjectThumbnail : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("vantro-start-thumbnail-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const std::string& name, const std::vector<std::byte>& bytes) {
        const auto path = folder_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(ProjectThumbnail, GivesTheEntryOfARegularProjectFileOnly) {
    const auto picture = png_of(2, 2, solid(2, 2, {1, 2, 3, 255}));
    // Built from pointer and length, since PNG data contains zero bytes that would end a C string
    // early.
    const std::string png(reinterpret_cast<const char*>(picture.data()), picture.size());
    auto project = [&](RawEntry thumbnail) {
        return RawZip({RawEntry::stored("mimetype", "application/x-suite-sound+zip"),
                       RawEntry::deflated("manifest.json", "{}"), std::move(thumbnail)})
            .build();
    };
    RawEntry lying = RawEntry::deflated("thumbnail.png", png);
    lying.unpacked_size = picture.size() + 100;  // the data ends before its stated size

    EXPECT_EQ(read_project_thumbnail(
                  write("ok.zsound", project(RawEntry::deflated("thumbnail.png", png)))),
              picture);
    EXPECT_FALSE(read_project_thumbnail(write("lying.zsound", project(lying))));
    // A well-formed project whose picture has another entry name counts as having no thumbnail.
    EXPECT_FALSE(
        read_project_thumbnail(write("none.zsound", project(RawEntry::stored("cover.png", png)))));
    // The last three are a file that is no ZIP archive, a path that does not exist and a
    // directory.
    EXPECT_FALSE(read_project_thumbnail(write("take.wav", std::vector<std::byte>(64))));
    EXPECT_FALSE(read_project_thumbnail(folder_ / "gone.zsound"));
    EXPECT_FALSE(read_project_thumbnail(folder_));
}

TEST_F(ProjectThumbnail, AFifoInThePathsPlaceIsRefusedWithoutWaiting) {
    const auto fifo = folder_ / "was-a-project.zsound";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so the call runs on its own thread
    // and a hang shows up as a timeout. A future from std::async waits for its thread when
    // destroyed, so the failure branch has to release the open before FAIL returns.
    auto read = std::async(std::launch::async, [&] { return read_project_thumbnail(fifo); });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Free the blocked open so that the test can end.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "reading a FIFO's thumbnail blocked";
    }
    EXPECT_FALSE(read.get());
}

}  // namespace
}  // namespace shell::home
