// The image codec against files that ffmpeg writes and reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/scratch_folder.hpp"
#include "framework/qt/qt_image_codec.hpp"

namespace fw_qt_tests {
namespace {

using base::testing_support::ScratchFolder;
using fw::AlphaMode;
using fw::Bitmap;
using fw::qt::QtImageCodec;

// The text is only a carrier for raw bytes: converting each char to uint8_t wraps modulo 256, so a
// byte such as 0xFF keeps its value even where char is signed.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::string text = base::testing_support::read_text(path);
    return {text.begin(), text.end()};
}

// Runs ffmpeg through the shell, so callers put single quotes round their paths. ASSERT_EQ needs a
// void function and returns only from this helper: after a failure the calling test still runs on
// to its own checks.
void ffmpeg(const std::string& arguments) {
    std::string command = "ffmpeg -v error -y " + arguments + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(QtImageCodecWithFfmpeg, DecodesAJpegThatFfmpegWrote) {
    ScratchFolder scratch;
    ffmpeg("-f lavfi -i color=c=0xFF0000:s=16x8 -frames:v 1 '" + (scratch / "red.jpg").string() +
           "'");
    auto decoded = QtImageCodec().decode(read_bytes(scratch / "red.jpg"));
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->width, 16U);
    EXPECT_EQ(decoded->height, 8U);
    // JPEG is lossy, so the colours get some room, but it stores no alpha and every pixel must
    // come out fully opaque.
    for (std::size_t i = 0; i < decoded->bgra.size(); i += 4) {
        EXPECT_LE(decoded->bgra[i], 8);        // blue
        EXPECT_LE(decoded->bgra[i + 1], 8);    // green
        EXPECT_GE(decoded->bgra[i + 2], 240);  // red
        EXPECT_EQ(decoded->bgra[i + 3], 255);
    }
}

TEST(QtImageCodecWithFfmpeg, PremultipliesAHalfTransparentPng) {
    ScratchFolder scratch;
    ffmpeg("-f lavfi -i color=c=0x3366CC@0.5:s=4x4,format=rgba -frames:v 1 '" +
           (scratch / "half.png").string() + "'");
    auto decoded = QtImageCodec().decode(read_bytes(scratch / "half.png"));
    ASSERT_TRUE(decoded) << decoded.error().message();
    std::uint8_t alpha = decoded->bgra[3];
    // Half of 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(alpha, 128, 1);
    // Uses the alpha actually decoded, so its rounding adds no error here: with 128, blue 0xCC
    // (204) becomes 204 * 128 / 255, about 102.4.
    auto premultiplied = [alpha](int channel) { return channel * alpha / 255.0; };
    EXPECT_NEAR(decoded->bgra[0], premultiplied(0xCC), 1);
    EXPECT_NEAR(decoded->bgra[1], premultiplied(0x66), 1);
    EXPECT_NEAR(decoded->bgra[2], premultiplied(0x33), 1);
}

TEST(QtImageCodecWithFfmpeg, FfmpegReadsBackTheStraightPixelsOfOurPng) {
    ScratchFolder scratch;
    Bitmap straight{2,
                    2,
                    {10, 20, 30, 255, 200, 100, 50, 128, 0, 0, 0, 0, 255, 255, 255, 64},
                    AlphaMode::Straight};
    auto png = QtImageCodec().encode_png(straight);
    ASSERT_TRUE(png);
    std::string bytes(png->begin(), png->end());
    base::testing_support::write_text(scratch / "ours.png", bytes);
    // Raw video has no header, so the file is just the rows of B, G, R, A bytes and can be
    // compared with the bitmap by index.
    ffmpeg("-i '" + (scratch / "ours.png").string() + "' -f rawvideo -pix_fmt bgra '" +
           (scratch / "ours.bgra").string() + "'");
    std::vector<std::uint8_t> raw = read_bytes(scratch / "ours.bgra");
    // A fully clear pixel has no colour to keep.
    std::vector<std::uint8_t> expected = straight.bgra;
    EXPECT_EQ(raw.size(), expected.size());
    for (std::size_t i = 0; i < raw.size() && i < expected.size(); ++i) {
        // i / 4 is the pixel's index, so this leaves out bytes 8 to 11, the clear third pixel.
        if (i / 4 != 2) {
            EXPECT_EQ(raw[i], expected[i]) << "byte " << i;
        }
    }
    // Of the clear pixel only the alpha is checked, at byte 2 * 4 + 3.
    EXPECT_EQ(raw[11], 0);
}

}  // namespace
}  // namespace fw_qt_tests
