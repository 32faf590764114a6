/*
 * Checks the steps that turn a track's samples into strip output and bus sends. The pure functions
 * come first: pan gains, then automation read one frame at a time and as a run. The insert test
 * uses a recording processor to see how a block is cut up when a parameter is automated. The strip
 * and send tests feed constant samples, so an expected output is simply the product of the gains
 * involved. Fade state lives in the strip between renders, so the order of calls within a test
 * matters.
 */
#include "sound/engine/strip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

using session::Curve;
using session::PanLaw;

// Records where each process call starts and which values reached it.
class RecordingProcessor final : public dsp::Processor {
public:
    // The value is the last parameter set before the call, which shows whether automation was
    // applied before the frames it belongs to were processed.
    struct Call {
        std::uint64_t start;
        std::uint64_t end;
        float value;
    };
    std::vector<Call> calls;
    // Lies outside the 0 to 100 range of the lane used below, so a process call that came before
    // its parameter update would show up as -1.
    float value = -1.0f;

    void process(dsp::ChannelList, std::uint64_t start, std::uint64_t end) override {
        calls.push_back({start, end, value});
    }
    void reset() override {}
    bool set_param(std::uint64_t, float v) override {
        value = v;
        return true;
    }
};

TEST(PanLaws, GainsAtTheEdgesAndTheCentre) {
    struct Case {
        PanLaw law;
        float pan;
        float left;
        float right;
    };
    // At the centre, the compromise gain is the geometric mean of the other two: sqrt(0.70710677 *
    // 0.5) = 0.5946. Balance leaves the side panned towards at 1 and lowers the other by the pan
    // amount, so 0.25 gives 0.75 on the left.
    const Case cases[] = {
        {PanLaw::ConstantPower, -1.0f, 1.0f, 0.0f},
        {PanLaw::ConstantPower, 0.0f, 0.70710677f, 0.70710677f},
        {PanLaw::Linear, 0.0f, 0.5f, 0.5f},
        {PanLaw::Compromise, 0.0f, 0.59460356f, 0.59460356f},
        {PanLaw::Balance, -0.5f, 1.0f, 0.5f},
        {PanLaw::Balance, 0.25f, 0.75f, 1.0f},
        {PanLaw::Linear, -7.0f, 1.0f, 0.0f},  // limited to -1..1
    };
    for (const auto& c : cases) {
        const PanGains gains = pan_gains(c.law, c.pan);
        EXPECT_NEAR(gains.left, c.left, 1e-6f) << static_cast<int>(c.law) << " " << c.pan;
        EXPECT_NEAR(gains.right, c.right, 1e-6f) << static_cast<int>(c.law) << " " << c.pan;
    }
}

TEST(Automation, CurvesBetweenTwoPoints) {
    struct Case {
        Curve curve;
        std::uint64_t frame;
        float expected;
    };
    // Smooth follows 3t^2 - 2t^3: at frame 25, t is 0.25 and the value is 0.1875 - 0.03125 =
    // 0.15625. Hold keeps the first value through frame 99 and jumps at the next point.
    const Case cases[] = {
        {Curve::Linear, 50, 0.5f},  {Curve::Smooth, 50, 0.5f}, {Curve::Smooth, 25, 0.15625f},
        {Curve::Hold, 99, 0.0f},    {Curve::Hold, 100, 1.0f},  {Curve::Linear, 0, 0.0f},
        {Curve::Linear, 500, 1.0f},
    };
    for (const auto& c : cases) {
        // The curve of a segment belongs to the point that starts it, so only the first point's
        // curve varies here.
        const std::vector<GraphPoint> points = {{0, 0.0f, c.curve}, {100, 1.0f, Curve::Linear}};
        EXPECT_FLOAT_EQ(automation_value(points, c.frame), c.expected)
            << static_cast<int>(c.curve) << " at " << c.frame;
    }
}

TEST(Automation, ARunMatchesSingleValuesAndHoldsOutsideThePoints) {
    // Frame 15 is halfway from 2 to 4, giving 3. At frame 20 the value jumps to 6, and frame 30 is
    // halfway down to 0, giving 3 again.
    const std::vector<GraphPoint> points = {{10, 2.0f, Curve::Linear},
                                            {20, 4.0f, Curve::Smooth},
                                            {20, 6.0f, Curve::Linear},  // same frame: later wins
                                            {40, 0.0f, Curve::Hold}};
    std::vector<float> run(60);
    ASSERT_TRUE(evaluate_automation(points, 0, run));
    for (std::uint64_t f = 0; f < run.size(); ++f) {
        EXPECT_FLOAT_EQ(run[f], automation_value(points, f)) << f;
    }
    EXPECT_FLOAT_EQ(run[0], 2.0f);
    EXPECT_FLOAT_EQ(run[15], 3.0f);
    EXPECT_FLOAT_EQ(run[20], 6.0f);
    EXPECT_FLOAT_EQ(run[30], 3.0f);
    EXPECT_FLOAT_EQ(run[59], 0.0f);
    // Without points there is nothing to evaluate: the function returns false and must leave the
    // buffer as it was, so values already in it survive.
    std::vector<float> untouched(4, 9.0f);
    EXPECT_FALSE(evaluate_automation({}, 0, untouched));
    EXPECT_EQ(untouched[0], 9.0f);
}

TEST(RunInserts, AutomatedParametersChangeEveryThirtyTwoFrames) {
    std::vector<GraphInsert> inserts(3);
    // The inserts take ownership below; these raw pointers are kept only to read the recorded
    // calls and are valid as long as the vector keeps its processors.
    auto* automated = new RecordingProcessor;
    auto* plain = new RecordingProcessor;
    auto* disabled = new RecordingProcessor;
    inserts[0].processor.reset(automated);
    inserts[0].lanes.push_back({0, {{1000, 0.0f, Curve::Linear}, {1100, 100.0f, Curve::Linear}}});
    inserts[1].processor.reset(plain);
    inserts[2].processor.reset(disabled);
    inserts[2].enabled = false;
    // Longer than the 70 frames processed, so the last end of 70 must come from the frame count
    // and not from the buffer size.
    std::vector<float> samples(100);
    const std::span<float> channels[] = {samples};
    run_inserts(inserts, channels, 1000, 70);
    ASSERT_EQ(automated->calls.size(), 3u);
    // Starts and ends count from the beginning of the buffer, while the lane is read at the song
    // position: the second piece starts at 1000 + 32, where the lane has reached 32. The last
    // piece is only 6 frames long.
    const RecordingProcessor::Call expected[] = {{0, 32, 0.0f}, {32, 64, 32.0f}, {64, 70, 64.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(automated->calls[i].start, expected[i].start);
        EXPECT_EQ(automated->calls[i].end, expected[i].end);
        EXPECT_FLOAT_EQ(automated->calls[i].value, expected[i].value);
    }
    ASSERT_EQ(plain->calls.size(), 1u);
    EXPECT_EQ(plain->calls[0].end, 70u);
    EXPECT_TRUE(disabled->calls.empty());
    // No frames: the plain insert is still called once, the automated one not.
    run_inserts(inserts, channels, 0, 0);
    EXPECT_EQ(automated->calls.size(), 3u);
    EXPECT_EQ(plain->calls.size(), 2u);
}

// Holds the work buffers and outputs for a render of up to 1024 frames. Each render replaces the
// earlier output, so one rig can serve several renders in a test.
struct StripRig {
    std::vector<float> volume = std::vector<float>(1024);
    std::vector<float> pan = std::vector<float>(1024);
    std::vector<float> left = std::vector<float>(1024);
    std::vector<float> right = std::vector<float>(1024);

    void render(GraphStrip& strip, const ChannelBuffers& input, Muted muted, std::uint64_t n,
                std::uint64_t position = 0) {
        strip.render(input, muted, position, n, volume, pan, left, right);
    }
};

TEST(GraphStrip, OnlyOneChannelTracksUseTheirPanLaw) {
    StripRig rig;
    // With two channels the linear law is ignored and the pan acts as a balance, 1 and 0.5. The
    // same strip with one channel gives (1 + 0.5) / 2 = 0.75 and 0.25.
    GraphStrip strip{.pan = -0.5f, .pan_law = PanLaw::Linear};
    rig.render(strip, {std::vector<float>(8, 1.0f), std::vector<float>(8, 1.0f)}, Muted::No, 8);
    EXPECT_FLOAT_EQ(rig.left[7], 1.0f);
    EXPECT_FLOAT_EQ(rig.right[7], 0.5f);
    rig.render(strip, {std::vector<float>(8, 1.0f)}, Muted::No, 8);
    EXPECT_FLOAT_EQ(rig.left[7], 0.75f);
    EXPECT_FLOAT_EQ(rig.right[7], 0.25f);
}

TEST(GraphStrip, VolumeAtTheSilenceLimit) {
    StripRig rig;
    const ChannelBuffers input = {std::vector<float>(4, 1.0f), std::vector<float>(4, 1.0f)};
    GraphStrip silent{.volume_db = -144.0f};
    rig.render(silent, input, Muted::No, 4);
    EXPECT_EQ(rig.left[3], 0.0f);
    // Just above the limit the gain is tiny, about 6e-8, but must not be rounded to silence.
    GraphStrip quiet{.volume_db = -143.9f};
    rig.render(quiet, input, Muted::No, 4);
    EXPECT_GT(rig.left[3], 0.0f);
    // Automated volume replaces the static one.
    GraphStrip automated{.volume_automation = {{0, -6.0f, Curve::Linear}}, .volume_db = 0.0f};
    rig.render(automated, input, Muted::No, 4);
    EXPECT_NEAR(rig.left[3], std::pow(10.0f, -6.0f / 20.0f), 1e-6f);
}

TEST(GraphStrip, MutingFadesOverOneBlockInEqualSteps) {
    StripRig rig;
    const ChannelBuffers input = {std::vector<float>(1024, 1.0f), std::vector<float>(1024, 1.0f)};
    GraphStrip strip;
    rig.render(strip, input, Muted::Yes, 1024);
    // The ramp steps before the first sample is scaled, so frame i has the gain 1 - (i + 1) / 1024
    // and the last frame is exactly 0.
    EXPECT_FLOAT_EQ(rig.left[0], 1.0f - 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(rig.left[511], 0.5f);
    EXPECT_EQ(rig.left[1023], 0.0f);
    for (std::size_t i = 1; i < 1024; ++i) {
        EXPECT_NEAR(rig.left[i - 1] - rig.left[i], 1.0f / 1024.0f, 1e-6f) << i;
    }
    EXPECT_EQ(strip.mute_ramp, 0.0f);
    rig.render(strip, input, Muted::Yes, 1024);
    EXPECT_EQ(rig.left[0], 0.0f);
    // The fade length is the block length: over 4 frames the gain climbs by 0.25 a frame, starting
    // from the ramp value the muted renders left behind.
    rig.render(strip, input, Muted::No, 4);
    EXPECT_FLOAT_EQ(rig.left[0], 0.25f);
    EXPECT_FLOAT_EQ(rig.left[3], 1.0f);
}

TEST(GraphSend, AddsAtItsLevelAndIgnoresAMissingBus) {
    std::vector<GraphBus> buses(1);
    buses[0].buffers = {std::vector<float>(4, 0.0f), std::vector<float>(4, 0.0f)};
    std::vector<float> scratch(4);
    const GraphSend send{.bus = 0, .level_db = -6.0f};
    // A single channel goes to both sides of the bus. The last argument scales the send on top of
    // its level: 0.5 * 0.501 is about 0.25.
    send.render({std::vector<float>(4, 1.0f)}, buses, 0, 4, scratch, 0.5f);
    const float expected = 0.5f * std::pow(10.0f, -6.0f / 20.0f);
    EXPECT_NEAR(buses[0].buffers[0][3], expected, 1e-6f);
    EXPECT_NEAR(buses[0].buffers[1][3], expected, 1e-6f);
    // Sends add to what the bus holds, so -1 on the right cancels the first send while the left
    // side doubles.
    send.render({std::vector<float>(4, 1.0f), std::vector<float>(4, -1.0f)}, buses, 0, 4, scratch,
                0.5f);
    EXPECT_NEAR(buses[0].buffers[1][3], 0.0f, 1e-6f);
    // Index 1 is past the only bus; the left sum checked below must stay at twice the expected
    // value.
    const GraphSend astray{.bus = 1};
    astray.render({std::vector<float>(4, 1.0f)}, buses, 0, 4, scratch, 1.0f);
    EXPECT_NEAR(buses[0].buffers[0][3], 2.0f * expected, 1e-6f);
}

}  // namespace
}  // namespace engine
