// An indexed image refuses indices its palette does not hold, wherever
// they lie: the painters look colours up unchecked.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "framework/view/image.hpp"

namespace fw {
namespace {

TEST(IndexedImage, KeepsIndicesItsPaletteHolds) {
    const Image image = Image::from_indices(3, 2, {0xff000000u, 0xffffffffu}, {0, 1, 1, 0, 1, 0});
    EXPECT_EQ(image.format(), PixelFormat::Indexed8);
    EXPECT_EQ(image.pixels(), (std::vector<std::uint8_t>{0, 1, 1, 0, 1, 0}));
}

TEST(IndexedImageDeathTest, AnIndexPastThePaletteIsAProgrammingError) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{37}, std::size_t{99}}) {
        std::vector<std::uint8_t> indices(100, 1);
        indices[at] = 2;
        EXPECT_DEATH((void)Image::from_indices(10, 10, {0xff000000u, 0xffffffffu}, indices),
                     "palette is empty, too long, translucent or too short")
            << at;
    }
}

}  // namespace
}  // namespace fw
