/*
 * Checks the image codec against itself, with small bitmaps built in memory and no outside tool.
 * Encoded PNGs go straight back into decode, which hands out premultiplied pixels even when the
 * encoder was given straight ones. Failed decoding is checked through the returned error, and
 * scaling through its size, alpha mode and colour.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/qt/qt_image_codec.hpp"

namespace fw_qt_tests {
namespace {

using fw::AlphaMode;
using fw::Bitmap;
using fw::qt::QtImageCodec;

// Opaque colours and one clear pixel: premultiplied and straight agree.
Bitmap three_by_two() {
    // Bytes run blue, green, red, alpha, so the first pixel is red.
    return Bitmap{3,
                  2,
                  {
                      0,  0,  255, 255, /**/ 0, 255, 0, 255, /**/ 255, 0,   0,   255,
                      10, 20, 30,  255, /**/ 0, 0,   0, 0,   /**/ 200, 150, 100, 255,
                  },
                  AlphaMode::Premultiplied};
}

TEST(QtImageCodec, PngRoundTripKeepsEveryPixel) {
    QtImageCodec codec;
    Bitmap original = three_by_two();
    auto png = codec.encode_png(original);
    ASSERT_TRUE(png) << png.error().message();
    auto decoded = codec.decode(*png);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(*decoded, original);
}

TEST(QtImageCodec, DecodesPremultipliedWhateverTheInput) {
    QtImageCodec codec;
    Bitmap straight{1, 1, {200, 100, 50, 128}, AlphaMode::Straight};
    auto decoded = codec.decode(*codec.encode_png(straight));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->alpha, AlphaMode::Premultiplied);
    // Each colour is scaled by 128 / 255 and rounded: 200 gives 100.4, so 100; 100 gives 50; 50
    // gives 25.
    EXPECT_EQ(decoded->bgra, (std::vector<std::uint8_t>{100, 50, 25, 128}));
}

TEST(QtImageCodec, RefusesWhatIsNoImage) {
    QtImageCodec codec;
    std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    auto decoded = codec.decode(text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message(), "the image could not be decoded");
    // Empty input is refused with an error too, like bytes of no known format.
    EXPECT_FALSE(codec.decode({}));
}

TEST(QtImageCodec, ScalesToTheSizeAskedKeepingAUniformColour) {
    QtImageCodec codec;
    Bitmap teal{2, 2, std::vector<std::uint8_t>(16, 0), AlphaMode::Straight};
    for (std::size_t i = 0; i < teal.bgra.size(); i += 4) {
        teal.bgra[i] = 128;
        teal.bgra[i + 1] = 128;
        teal.bgra[i + 3] = 255;
    }
    // The factors, 2.5 across and 1.5 down, are neither whole nor equal, so target pixels don't
    // line up with source pixels. Mixing equal neighbours must still give exactly the same values,
    // at the borders too.
    Bitmap scaled = codec.scale(teal, 5, 3);
    EXPECT_EQ(scaled.width, 5U);
    EXPECT_EQ(scaled.height, 3U);
    // Unlike decode, scale keeps the alpha mode it was given.
    EXPECT_EQ(scaled.alpha, AlphaMode::Straight);
    ASSERT_EQ(scaled.bgra.size(), 5U * 3U * 4U);
    for (std::size_t i = 0; i < scaled.bgra.size(); i += 4) {
        EXPECT_EQ(scaled.bgra[i], 128);
        EXPECT_EQ(scaled.bgra[i + 2], 0);
        EXPECT_EQ(scaled.bgra[i + 3], 255);
    }
}

}  // namespace
}  // namespace fw_qt_tests
