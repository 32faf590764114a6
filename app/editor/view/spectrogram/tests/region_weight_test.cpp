// The weight the spectral fix gives a drawn area, measured on the axis the
// spectrum image draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/editor/core/edit_jobs.hpp"
#include "app/editor/core/selection.hpp"
#include "app/editor/view/spectrogram/spectrogram.hpp"

namespace sound_app::editor::view::spectrogram {
namespace {

constexpr std::uint32_t RATE = 48000;

std::shared_ptr<const PointList> area(std::vector<RegionPoint> points,
                                      std::optional<StrokeMargins> stroke = std::nullopt) {
    return std::make_shared<const PointList>(PointList{std::move(points), stroke});
}

float hz_at(double height) {
    return static_cast<float>(SpectrumAxis(RATE).frequency_at(height));
}

struct Query {
    std::uint64_t frame;
    double height;
    float weight;
};

void expect_weights(const std::shared_ptr<const PointList>& region,
                    std::initializer_list<Query> queries) {
    const dsp::RegionShape weight = region_shape(region, RATE);
    for (const Query& q : queries) {
        SCOPED_TRACE(testing::Message() << "frame " << q.frame << ", height " << q.height);
        EXPECT_NEAR(weight(q.frame, hz_at(q.height)), q.weight, 1e-3);
    }
}

TEST(RegionWeight, AxisPositions) {
    const SpectrumAxis axis(RATE);
    EXPECT_NEAR(axis.height_of(24000), 0.0, 1e-9);
    EXPECT_NEAR(axis.height_of(40), 1.0, 1e-9);
    EXPECT_NEAR(axis.height_of(0), 1.58, 0.01);  // taken as 1 Hz, not held to the axis
    const SpectrumAxis low(200);
    EXPECT_NEAR(low.frequency_at(0), 100, 1e-6);
    EXPECT_NEAR(low.frequency_at(1), 25, 1e-6);
}

TEST(RegionWeight, TheImageRowsLieOnTheAxisAreasAreDrawnOn) {
    // Row j of an image h rows high shows the frequency at height (j + 0.5) / h.
    constexpr std::uint32_t h = 350;
    const std::vector<std::uint16_t> bins = row_bins(h, RATE);
    const SpectrumAxis axis(RATE);
    for (const std::uint32_t j : {0u, 100u, 175u, 300u}) {
        const double hz = axis.frequency_at((j + 0.5) / h);
        EXPECT_EQ(bins[j], std::lround(hz / 24000 * 1024)) << "row " << j;
    }
}

TEST(RegionWeight, Outline) {
    const auto triangle = area({{0, 0.2f}, {96000, 0.2f}, {48000, 0.8f}});
    expect_weights(triangle, {
                                 {48000, 0.4, 1},   // inside
                                 {48000, 0.5, 1},   //
                                 {48000, 0.9, 0},   // below the apex
                                 {48000, 0.1, 0},   // above the base
                                 {10000, 0.7, 0},   // beside a slanted edge
                                 {200000, 0.5, 0},  // far past its frames
                             });
    expect_weights(area({{0, 0.2f}, {96000, 0.8f}}), {{48000, 0.5, 0}, {0, 0.2, 0}});
    expect_weights(area({}), {{0, 0.5, 0}});
}

TEST(RegionWeight, Stroke) {
    const StrokeMargins brush{.frames = 4800, .height = 0.1f};
    const auto dot = area({{48000, 0.5f}}, brush);
    expect_weights(dot, {
                            {48000, 0.5, 1},
                            {48000, 0.55, 1},            // half a radius
                            {48000, 0.6, 1},             // one radius
                            {48000, 0.615, 0.5f},        // 1.15 radii
                            {48000, 0.5 - 0.115, 0.5f},  // the same above
                            {48000 + 5520, 0.5, 0.5f},   // 1.15 radii in frames
                            {48000, 0.63, 0},            // 1.3 radii
                            {48000 + 4800 * 3, 0.5, 0},  // far beside
                        });
    // Along a line, weight follows the distance to the segment, not its ends.
    const auto line = area({{0, 0.5f}, {96000, 0.5f}}, brush);
    expect_weights(line, {{48000, 0.55, 1}, {48000, 0.615, 0.5f}, {120000, 0.5, 0}});
    // A brush without height still covers its own line but nothing beside it.
    const auto thin = area({{0, 0.5f}, {96000, 0.5f}}, StrokeMargins{4800, 0});
    expect_weights(thin, {{48000, 0.5, 1}, {48000, 0.51, 0}});
    expect_weights(area({}, brush), {{0, 0.5, 0}});
}

TEST(RegionWeight, WithoutAnAreaTheBoxAppliesFully) {
    const dsp::RegionShape weight = region_shape(nullptr, RATE);
    EXPECT_EQ(weight(123, 1000), 1.0f);
}

}  // namespace
}  // namespace sound_app::editor::view::spectrogram
