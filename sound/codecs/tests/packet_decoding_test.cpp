/*
 * Drives the packet-decoding loop with a scripted fake instead of a real container and codec, and
 * checks which audio or which error comes out. A test lines up outcomes in packet order; decode()
 * then runs read_packets over them, decodes the packets handed to its callback, drains the decoder
 * with a null packet and finishes the DecodeState. The fake is both packet source and decoder, so
 * what next() takes from the script is what the following send() and receive() answer with.
 * Reading takes entries off the script, so a file is built anew for each run.
 */
#include "sound/codecs/decode/packet_decoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace codec {
namespace {

using Kind = FacilityError::Kind;

// What the fake decoder makes of one packet: a block of a format, filled
// with one value, or a failure.
struct Decoded {
    // With the defaults a block is 10 frames of two channels, so the frame count of a result tells
    // how many packets were decoded: 20 frames are two packets.
    std::uint32_t rate = 48000;
    std::size_t channels = 2;
    std::uint64_t frames = 10;
    float value = 0.5f;
};
using Outcome = std::variant<Decoded, FacilityError>;

// Leaves the error code empty. The text matters only where a test expects the decoder's own
// message to reach the caller.
FacilityError failure(Kind kind, std::string text = "bad") {
    return {kind, std::move(text), {}};
}

// A container whose packets each carry the outcome their decoding has.
class ScriptedFile final : public PacketSource, public BlockDecoder {
public:
    // A packet that is not of the chosen track still comes out of next(), only marked as such, so
    // it is up to the reading loop to pass it over.
    void add(Outcome outcome, bool of_chosen_track = true) {
        script_.push_back({of_chosen_track, std::move(outcome)});
    }
    // A stretch of the container that could not be read, such as a page
    // whose checksum fails.
    void add_damaged_stretch() { script_.push_back({true, Decoded{}, true}); }
    // An edge of a stretch of lost pages.
    void add_loss(LossEdge edge) { script_.push_back({true, Decoded{}, false, edge}); }
    // Takes effect once the script is used up; next() then gives this error on each call in place
    // of the regular end.
    void end_with(FacilityError error) { end_ = std::move(error); }

    // Makes the front entry current before describing it. The Packet carries only the flags, and
    // send() and receive() look up the outcome in current_, so a packet must be decoded before the
    // next one is read.
    std::expected<std::optional<Packet>, FacilityError> next() override {
        if (script_.empty()) {
            // An empty optional is the regular end of the container, an error is an end that went
            // wrong.
            if (end_) {
                return std::unexpected(*end_);
            }
            return std::nullopt;
        }
        current_ = std::move(script_.front());
        script_.pop_front();
        return Packet{.of_chosen_track = current_.of_chosen_track,
                      .damaged = current_.damaged,
                      .loss = current_.loss};
    }

    // Looks at the packet only to tell null from not null: null is the drain request, after which
    // receive() has nothing to give. A scripted failure is reported here and not by receive().
    std::expected<void, FacilityError> send(const Packet* packet) override {
        pending_ = packet != nullptr;
        if (packet != nullptr) {
            if (const auto* error = std::get_if<FacilityError>(&current_.outcome)) {
                // Keeps receive() from running std::get<Decoded> on an outcome that holds an
                // error, which would throw.
                pending_ = false;
                return std::unexpected(*error);
            }
        }
        return {};
    }

    // Gives one block after a successful send and an empty optional from then on, until another
    // packet is sent.
    std::expected<std::optional<Block>, FacilityError> receive() override {
        if (!pending_) {
            return std::nullopt;
        }
        pending_ = false;
        const auto& decoded = std::get<Decoded>(current_.outcome);
        samples_.assign(decoded.frames, decoded.value);
        // Every channel points at the same samples, so one vector serves whatever number of
        // channels is scripted. The pointers lead into samples_, which the next block refills, so
        // a block's samples are good only until then.
        pointers_.assign(decoded.channels, samples_.data());
        return Block{.channels = pointers_, .frames = decoded.frames, .sample_rate = decoded.rate};
    }

private:
    // The functions that add to the script fill this by position, so the order of the fields
    // matters.
    struct Entry {
        bool of_chosen_track;
        Outcome outcome;
        bool damaged = false;
        std::optional<LossEdge> loss{};
    };
    std::deque<Entry> script_;
    std::optional<FacilityError> end_;
    Entry current_{true, Decoded{}};
    // True from the successful send of a packet until receive() has handed out its block.
    bool pending_ = false;
    std::vector<float> samples_;
    std::vector<const void*> pointers_;
};

// text() folds success and failure into one string, so a table of cases needs a single column for
// what it expects.
struct Result {
    std::expected<AudioBuffer, AudioError> buffer;
    std::string text() const { return buffer ? "decoded" : buffer.error().message(); }
};

// Runs one file from the first packet to the finished buffer. The first error ends the run and
// becomes the result, and finish() is then not called.
Result decode(ScriptedFile& file, const DecodeLimits& limits = DecodeLimits::STANDARD,
              std::optional<std::uint64_t> stated_frames = std::nullopt) {
    DecodeState state(limits);
    if (stated_frames) {
        // The stated length is given before the first packet, while no audio has been taken in
        // yet.
        state.expect_frames(*stated_frames);
    }
    auto read = read_packets(
        file, state, [&](const Packet& packet) { return decode_packet(state, file, &packet); });
    if (!read) {
        return {std::unexpected(read.error())};
    }
    // The null packet asks for what the decoder still holds back. The fake holds nothing back, so
    // draining adds no frames to the expected counts.
    if (auto drained = decode_packet(state, file, nullptr); !drained) {
        return {std::unexpected(drained.error())};
    }
    return {std::move(state).finish()};
}

// Each run of failures is followed by one good packet, which breaks the run: {1, 1} makes two
// damaged packets in all but never two in a row, and {64} makes 64 failures and then 10 frames of
// audio.
ScriptedFile damaged_runs(const std::vector<int>& runs) {
    ScriptedFile file;
    for (int run : runs) {
        for (int i = 0; i < run; ++i) {
            file.add(failure(Kind::Decode));
        }
        file.add(Decoded{});
    }
    return file;
}

// The granule is the position, in frames from the start, at which the audio before the gap stops.
LossEdge loss_begins(std::int64_t granule) {
    return {LossEdge::Side::Begins, granule};
}

// Without a granule the loss is over but its length stays unknown.
LossEdge loss_ends(std::optional<std::int64_t> granule) {
    return {LossEdge::Side::Ends, granule};
}

// The length of the silence follows from the positions. With 30 frames before the loss, a block of
// 10 after it and 80 stated at its end, 80 - 30 - 10 = 40 frames of silence go in front of the
// block. With 35 stated there is room for only 35 - 30 = 5 frames, so the block is cut to 5. A
// loss is weighed in packets of the stream's usual size: 640 frames are 64 packets, 650 are 65.
TEST(LostPackets, BecomeSilenceAsLongAsTheGranulePositionsSay) {
    // Packets of 10 frames; a stretch of them is lost after the first 30
    // frames, then one packet of a quarter decodes.
    struct Run {
        float value;
        std::uint64_t frames;
    };
    const struct {
        const char* label;
        // The position at the end of the packet that follows the loss, so it takes in the silence
        // and that packet as well.
        std::optional<std::int64_t> granule_after;
        std::string result;
        std::vector<Run> runs;
    } cases[] = {
        {"silence fills the loss", 80, "decoded", {{0.5f, 30}, {0.0f, 40}, {0.25f, 10}}},
        {"what the decoder gave past the positions goes", 35, "decoded", {{0.5f, 30}, {0.25f, 5}}},
        {"64 packets lost are tolerated",
         30 + 640 + 10,
         "decoded",
         {{0.5f, 30}, {0.0f, 640}, {0.25f, 10}}},
        {"65 are not", 30 + 650 + 10, "too many damaged packets", {}},
        {"an end never stated again fills nothing",
         std::nullopt,
         "decoded",
         {{0.5f, 30}, {0.25f, 10}}},
    };
    for (const auto& c : cases) {
        ScriptedFile file;
        for (int i = 0; i < 3; ++i) {
            file.add(Decoded{});
        }
        // The packet after the gap comes before the edge that states the position. Its block has
        // thus been decoded by the time the length of the loss is known, and the silence still has
        // to land in front of it.
        file.add_loss(loss_begins(30));
        file.add(Decoded{.value = 0.25f});
        file.add_loss(loss_ends(c.granule_after));
        const auto result = decode(file);
        ASSERT_EQ(result.text(), c.result) << c.label;
        if (!result.buffer) {
            // A refused case has no samples to compare, and its message has been checked already.
            continue;
        }
        std::vector<float> expected;
        for (const auto& run : c.runs) {
            expected.insert(expected.end(), run.frames, run.value);
        }
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const auto samples = result.buffer->channel(channel);
            EXPECT_EQ(std::vector<float>(samples.begin(), samples.end()), expected) << c.label;
        }
    }
}

// This is the limit on failures in a row. Packets that fail to decode are dropped without silence
// in their place: after 64 of them only the 10 frames of the good packet come out.
TEST(DamagedPacketBudget, ToleratesSixtyFourInARowButNotSixtyFive) {
    auto tolerated = damaged_runs({64});
    const auto decoded = decode(tolerated);
    ASSERT_EQ(decoded.text(), "decoded");
    EXPECT_EQ(decoded.buffer->frames(), 10u);

    auto refused = damaged_runs({65});
    EXPECT_EQ(decode(refused).text(), "too many damaged packets");
}

// Runs of one stay far below the limit on failures in a row, so only the limit on the whole file
// is at work here. The 4096 good packets in between give 40960 frames.
TEST(DamagedPacketBudget, ToleratesFourThousandNinetySixInAllButNotMore) {
    std::vector<int> scattered(4096, 1);
    auto tolerated = damaged_runs(scattered);
    const auto decoded = decode(tolerated);
    ASSERT_EQ(decoded.text(), "decoded");
    EXPECT_EQ(decoded.buffer->frames(), 4096u * 10);

    scattered.push_back(1);
    auto refused = damaged_runs(scattered);
    EXPECT_EQ(decode(refused).text(), "too many damaged packets");
}

// An Io or EarlyEnd failure from the decoder costs just the packet it came with, and the good
// packet after it is still decoded.
TEST(DamagedPacketBudget, CountsInputFailuresAsDamageButStopsOnOthers) {
    ScriptedFile io;
    io.add(failure(Kind::Io));
    io.add(failure(Kind::EarlyEnd));
    io.add(Decoded{});
    EXPECT_EQ(decode(io).text(), "decoded");

    // Where each packet fails as Unsupported, the error keeps that kind and the decoder's message
    // instead of the general one about no audio.
    ScriptedFile unsupported;
    unsupported.add(failure(Kind::Unsupported, "no such feature"));
    unsupported.add(failure(Kind::Unsupported, "no such feature"));
    const auto result = decode(unsupported);
    ASSERT_FALSE(result.buffer);
    EXPECT_EQ(result.buffer.error().kind(), AudioError::Kind::Unsupported);
    EXPECT_EQ(result.text(), "no such feature");
}

TEST(DamagedPacketBudget, CountsWhatFailsOnceAudioHasDecoded) {
    // Some decoders call corrupt data a feature they lack: that is a
    // damaged packet, and the decoder's word only where nothing decodes and
    // nothing else went wrong. Limits stay limits.
    const struct {
        const char* label;
        std::vector<Outcome> script;
        std::string expected;
        // Compared only when decoding succeeds, so the cases that expect an error leave it at 0.
        std::uint64_t frames = 0;
    } cases[] = {
        {"unsupported after audio",
         {Decoded{}, failure(Kind::Unsupported), Decoded{}},
         "decoded",
         20},
        {"unsupported before audio",
         {failure(Kind::Unsupported, "no such feature"), Decoded{}},
         "decoded",
         10},
        {"unsupported on every packet",
         {failure(Kind::Unsupported, "no such feature"), failure(Kind::Unsupported)},
         "no such feature"},
        {"unsupported and damaged",
         {failure(Kind::Unsupported, "no such feature"), failure(Kind::Decode)},
         "no audio could be decoded"},
        {"unsupported before audio, 65 in a row",
         std::vector<Outcome>(65, failure(Kind::Unsupported, "no such feature")),
         "no such feature"},
        {"limit after audio", {Decoded{}, failure(Kind::Limit, "out of memory")}, "out of memory"},
        {"unsupported after audio, 65 in a row",
         [] {
             // The good packet in front makes the difference to the case before: once audio has
             // decoded, the 65 Unsupported failures are plain damage and go over the limit of 64,
             // while without it the decoder's own message comes out.
             std::vector<Outcome> script{Decoded{}};
             script.insert(script.end(), 65, failure(Kind::Unsupported));
             return script;
         }(),
         "too many damaged packets"},
    };
    for (const auto& c : cases) {
        ScriptedFile file;
        for (const auto& outcome : c.script) {
            file.add(outcome);
        }
        const auto result = decode(file);
        EXPECT_EQ(result.text(), c.expected) << c.label;
        if (result.buffer) {
            EXPECT_EQ(result.buffer->frames(), c.frames) << c.label;
        }
    }
}

// Stretches the container reports as damaged are held to the same two limits as packets that fail
// to decode. A good packet ends each run, so 4096 runs of one stretch fill the limit on the whole
// file without two ever coming in a row.
TEST(DamagedPacketBudget, DamagedStretchesOfTheContainerCount) {
    const struct {
        const char* label;
        int stretches_in_a_row;
        int runs;
        std::string expected;
    } cases[] = {
        {"64 in a row", 64, 1, "decoded"},
        {"65 in a row", 65, 1, "too many damaged packets"},
        {"4096 scattered", 1, 4096, "decoded"},
        {"4097 scattered", 1, 4097, "too many damaged packets"},
    };
    for (const auto& c : cases) {
        ScriptedFile file;
        for (int run = 0; run < c.runs; ++run) {
            for (int i = 0; i < c.stretches_in_a_row; ++i) {
                file.add_damaged_stretch();
            }
            file.add(Decoded{});
        }
        EXPECT_EQ(decode(file).text(), c.expected) << c.label;
    }
    // Damaged packets and damaged stretches make one run.
    ScriptedFile mixed;
    // Neither 40 stretches nor 25 packets pass the limit of 64 alone; the 65 are refused only if
    // both kinds go into the same count.
    for (int i = 0; i < 40; ++i) {
        mixed.add_damaged_stretch();
    }
    for (int i = 0; i < 25; ++i) {
        mixed.add(failure(Kind::Decode));
    }
    mixed.add(Decoded{});
    EXPECT_EQ(decode(mixed).text(), "too many damaged packets");
}

// The first block fixes the format. A later block that differs in rate alone or in channels alone
// fails the whole file, and the audio decoded before it is not returned.
TEST(AcceptBlock, RefusesFormatChangesInsideTheFile) {
    for (Decoded second : {Decoded{.rate = 44100}, Decoded{.channels = 1}}) {
        ScriptedFile file;
        file.add(Decoded{});
        file.add(second);
        EXPECT_EQ(decode(file).text(), "channel count or sample rate changes inside the file");
    }
}

// The upper bounds themselves are allowed: 768000 Hz with 32 channels passes, 768001 Hz or 33
// channels does not. The message names the value that was refused.
TEST(AcceptBlock, ChecksTheFirstBlocksFormat) {
    const struct {
        Decoded block;
        std::string expected;
    } cases[] = {
        {Decoded{.rate = 999}, "sample rate 999 Hz"},
        {Decoded{.rate = 768001}, "sample rate 768001 Hz"},
        {Decoded{.channels = 33}, "33 channels"},
        {Decoded{.rate = 768000, .channels = 32}, "decoded"},
    };
    for (const auto& c : cases) {
        ScriptedFile file;
        file.add(c.block);
        EXPECT_EQ(decode(file).text(), c.expected);
    }
}

// The limit counts samples over all channels and blocks, not frames. Two channels of 30 + 20
// frames make exactly 100 and pass; with 21 frames in the second block it is 102.
TEST(AcceptBlock, HoldsTheRunningTotalToTheSampleLimit) {
    DecodeLimits limits = DecodeLimits::STANDARD;
    limits.max_samples = 100;
    ScriptedFile fits;
    fits.add(Decoded{.channels = 2, .frames = 30});
    fits.add(Decoded{.channels = 2, .frames = 20});
    EXPECT_EQ(decode(fits, limits).text(), "decoded");

    ScriptedFile over;
    over.add(Decoded{.channels = 2, .frames = 30});
    over.add(Decoded{.channels = 2, .frames = 21});
    EXPECT_EQ(decode(over, limits).text(), "too much audio to hold in memory");

    // Calls accept_block directly, since the fake would have to allocate the frames. In 64 bits, 1
    // + (2^64 - 1) frames would wrap round to 0 and slip under the limit, so the total has to stay
    // at the top instead.
    DecodeState state(limits);
    ASSERT_TRUE(state.accept_block(48000, 2, 1));
    const auto saturated = state.accept_block(48000, 2, std::numeric_limits<std::uint64_t>::max());
    ASSERT_FALSE(saturated);
    EXPECT_EQ(saturated.error().message(), "too much audio to hold in memory");
}

// Packets of other tracks give no audio but use up the limit. Four packets, two of them of the
// chosen track, fit and give 20 frames; five are refused although again only two are of the chosen
// track.
TEST(ReadPackets, CountsPacketsOfEveryTrackAgainstTheLimit) {
    DecodeLimits limits = DecodeLimits::STANDARD;
    limits.max_packets = 4;
    ScriptedFile fits;
    fits.add(Decoded{});
    fits.add(Decoded{}, false);
    fits.add(Decoded{}, false);
    fits.add(Decoded{});
    const auto decoded = decode(fits, limits);
    ASSERT_EQ(decoded.text(), "decoded");
    EXPECT_EQ(decoded.buffer->frames(), 20u);

    ScriptedFile over;
    over.add(Decoded{});
    over.add(Decoded{}, false);
    over.add(Decoded{}, false);
    over.add(Decoded{}, false);
    over.add(Decoded{});
    EXPECT_EQ(decode(over, limits).text(), "too many packets");
}

// Whether the audio so far survives an error from the source depends on the kind. EarlyEnd and
// ResetRequired close the file as if it ended there.
TEST(ReadPackets, KeepsWhatItHasWhenTheInputEndsEarlyOrChangesLayout) {
    for (Kind kind : {Kind::EarlyEnd, Kind::ResetRequired}) {
        ScriptedFile file;
        file.add(Decoded{});
        file.end_with(failure(kind));
        const auto decoded = decode(file);
        ASSERT_EQ(decoded.text(), "decoded");
        EXPECT_EQ(decoded.buffer->frames(), 10u);
    }
    // The same kind that costs one packet when send() returns it fails the whole file when it
    // comes from next().
    ScriptedFile broken;
    broken.add(Decoded{});
    broken.end_with(failure(Kind::Decode, "broken page"));
    EXPECT_EQ(decode(broken).text(), "broken page");
}

// Samples that are not finite turn into zeros but keep their place, so the length stays 3 x 4 = 12
// frames.
TEST(Finish, SilencesNonFiniteSamplesAndNeedsOneBlock) {
    ScriptedFile file;
    file.add(Decoded{.frames = 4, .value = std::numeric_limits<float>::quiet_NaN()});
    file.add(Decoded{.frames = 4, .value = std::numeric_limits<float>::infinity()});
    file.add(Decoded{.frames = 4, .value = -std::numeric_limits<float>::infinity()});
    const auto decoded = decode(file);
    ASSERT_EQ(decoded.text(), "decoded");
    EXPECT_EQ(decoded.buffer->frames(), 12u);
    for (const auto& channel : decoded.buffer->channels()) {
        for (float sample : channel) {
            EXPECT_EQ(sample, 0.0f);
        }
    }

    // A block of zero frames does not count as decoded audio.
    ScriptedFile empty;
    empty.add(Decoded{.frames = 0});
    empty.add(failure(Kind::Decode));
    EXPECT_EQ(decode(empty).text(), "no audio could be decoded");
}

// Each block is filled with its own number, so a block that is lost, doubled or out of place shows
// in the comparison.
TEST(Finish, KeepsTheOrderOfALongFileWhateverLengthItStates) {
    constexpr int blocks = 300;
    constexpr std::uint64_t frames = 5000;  // 3 million samples in all
    constexpr std::uint64_t total = blocks * frames;
    // No statement, the true length, one too short (the room runs out
    // halfway) and one too long.
    const std::optional<std::uint64_t> stated[] = {std::nullopt, total, total / 2, total * 2};
    for (const auto& length : stated) {
        ScriptedFile file;
        for (int i = 0; i < blocks; ++i) {
            // Block 250 lies beyond the 150 blocks that half the length makes room for, so the
            // zeroing of NaN is also checked after the stated room has run out.
            const float value = i == 250 ? std::numeric_limits<float>::quiet_NaN() : float(i);
            file.add(Decoded{.frames = frames, .value = value});
        }
        const auto decoded = decode(file, DecodeLimits::STANDARD, length);
        const std::string stated_text = length ? std::to_string(*length) : "none";
        ASSERT_EQ(decoded.text(), "decoded") << stated_text;
        ASSERT_EQ(decoded.buffer->frames(), total) << stated_text;
        for (const auto& channel : decoded.buffer->channels()) {
            // Stating twice the true length must not leave the surplus allocated: at most an
            // eighth of the samples held may be spare capacity.
            EXPECT_LE(channel.capacity() - channel.size(), channel.size() / 8) << stated_text;
            for (int i = 0; i < blocks; ++i) {
                const float expected = i == 250 ? 0.0f : float(i);
                // The first and last frame of each block are enough to catch a shifted edge. Small
                // whole numbers are exact in a float, so plain equality works.
                ASSERT_EQ(channel[i * frames], expected) << stated_text << ", block " << i;
                ASSERT_EQ(channel[i * frames + frames - 1], expected)
                    << stated_text << ", block " << i;
            }
        }
    }
}

// The block that does not match comes after 300 good ones, with the length of 600 stated. decode()
// then returns without calling finish(), so the state is destroyed while half of the stated length
// is still open.
TEST(Finish, ALongFileThatFailsHalfwayLeavesNothingRunning) {
    constexpr std::uint64_t frames = 5000;
    ScriptedFile file;
    for (int i = 0; i < 300; ++i) {
        file.add(Decoded{.frames = frames});
    }
    file.add(Decoded{.rate = 44100, .frames = frames});
    EXPECT_EQ(decode(file, DecodeLimits::STANDARD, 600 * frames).text(),
              "channel count or sample rate changes inside the file");
}

// The text "x" marks the kinds whose own text is dropped: EarlyEnd and ResetRequired get a fixed
// message and Io is told by its error code. Decode, Unsupported and Limit pass their text on.
TEST(MapDecodeError, SortsLibraryFailuresIntoAudioErrors) {
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    const struct {
        FacilityError error;
        AudioError expected;
    } cases[] = {
        {{Kind::EarlyEnd, "x", {}}, AudioError::damaged("file ends early")},
        {{Kind::Io, "x", denied}, AudioError::file(denied)},
        {{Kind::Decode, "bad frame", {}}, AudioError::damaged("bad frame")},
        {{Kind::Unsupported, "no codec", {}}, AudioError::unsupported("no codec")},
        {{Kind::Limit, "too big", {}}, AudioError::limit("too big")},
        {{Kind::ResetRequired, "x", {}}, AudioError::damaged("stream layout changed")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map_decode_error(c.error), c.expected) << c.expected.message();
    }
}

}  // namespace
}  // namespace codec
