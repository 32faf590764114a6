/*
 * Pins down the stub codec that a test app has by default: it refuses to decode or encode, with a
 * decode error naming the services field to replace, while scaling does work.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/testing/test_app.hpp"

namespace fw_testing_tests {
namespace {

using fw::AlphaMode;
using fw::Bitmap;

TEST(StubImageCodec, RefusesFilesWithATextThatSaysWhereARealCodecGoes) {
    fw::testing::TestApp app;
    const fw::ImageCodec& codec = app.platform().image_codec();
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G'};
    auto decoded = codec.decode(png);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().message().find("TestServices::image_codec"), std::string::npos);
    EXPECT_FALSE(codec.encode_png(Bitmap{1, 1, {0, 0, 0, 255}, AlphaMode::Premultiplied}));
}

TEST(StubImageCodec, ScalesToTheNearestPixelKeepingTheAlphaMode) {
    fw::testing::StubImageCodec codec;
    Bitmap two{2, 1, {1, 2, 3, 255, /**/ 4, 5, 6, 128}, AlphaMode::Straight};
    // Going from 2x1 to 4x2 doubles both axes, so each source pixel fills a 2x2 block: the row
    // reads first, first, second, second, and then comes again.
    Bitmap scaled = codec.scale(two, 4, 2);
    EXPECT_EQ(scaled.width, 4u);
    EXPECT_EQ(scaled.height, 2u);
    EXPECT_EQ(scaled.alpha, AlphaMode::Straight);
    std::vector<std::uint8_t> row{1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 128, 4, 5, 6, 128};
    std::vector<std::uint8_t> both = row;
    both.insert(both.end(), row.begin(), row.end());
    EXPECT_EQ(scaled.bgra, both);
}

}  // namespace
}  // namespace fw_testing_tests
