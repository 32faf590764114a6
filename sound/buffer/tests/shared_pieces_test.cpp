// Buffers made of shared pieces: every edit must give exactly the samples a
// plain vector edit gives, whatever the piece layout, and must share what it
// keeps instead of copying it.
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sound/buffer/sample_buffer.hpp"

namespace audio {
namespace {

using Model = std::vector<std::vector<float>>;

// Channel c holds base + c / 2 + i at frame i, so with base 0 frame 3 of channel 1 is 3.5 and a
// sample out of place has the wrong value. A float is exact in half steps up to 8388608, enough
// for the 4000000 frames used below.
AudioBuffer numbered(std::size_t channels, std::size_t frames, float base) {
    AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            data[c][i] = base + static_cast<float>(c) * 0.5f + static_cast<float>(i);
        }
    }
    return AudioBuffer::create(48000, std::move(data)).value();
}

Model model_of(const AudioBuffer& buffer) {
    Model model(buffer.channel_count(), std::vector<float>(buffer.frames()));
    for (std::size_t c = 0; c < model.size(); ++c) {
        buffer.read(c, 0, model[c]);
    }
    return model;
}

// Replaces frames start..end with all of `other`, which needs at least as many channels as the
// model. An `other` with empty channels makes this a plain removal.
void splice_model(Model& model, std::uint64_t start, std::uint64_t end, const Model& other) {
    for (std::size_t c = 0; c < model.size(); ++c) {
        auto& channel = model[c];
        // The end is clamped first and the start then to it, so on 100 frames a splice of 105..300
        // becomes 100..100: nothing is erased and the new samples are appended.
        end = std::min<std::uint64_t>(end, channel.size());
        start = std::min(start, end);
        channel.erase(channel.begin() + static_cast<std::ptrdiff_t>(start),
                      channel.begin() + static_cast<std::ptrdiff_t>(end));
        channel.insert(channel.begin() + static_cast<std::ptrdiff_t>(start), other[c].begin(),
                       other[c].end());
    }
}

// Every way of reading the buffer gives the model's samples.
void expect_reads(const AudioBuffer& buffer, const Model& model) {
    // A failed assert leaves only this helper, not the calling test, but it keeps the loops below
    // from asking for a channel that isn't there.
    ASSERT_EQ(buffer.channel_count(), model.size());
    ASSERT_EQ(buffer.frames(), model.empty() ? 0 : model[0].size());
    EXPECT_EQ(buffer.channels(), model);
    for (std::size_t c = 0; c < model.size(); ++c) {
        std::vector<float> runs;
        buffer.for_each_run(0, buffer.frames(), [&](const AudioBuffer::Run& run) {
            // Each run must begin where the samples gathered so far end, so a gap, an overlap or a
            // wrong order fails even before the values are compared.
            EXPECT_EQ(run.first, runs.size());
            runs.insert(runs.end(), run.channel(c).begin(), run.channel(c).end());
        });
        EXPECT_EQ(runs, model[c]);
    }
}

TEST(SharedPieces, RandomEditsMatchPlainVectorEdits) {
    // The seeds are fixed and mt19937 gives the same numbers everywhere, so a failing seed can be
    // run again with the same edits.
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        AudioBuffer buffer = numbered(2, 300000, 0.0f);
        Model model = model_of(buffer);
        for (int step = 0; step < 60; ++step) {
            const std::uint64_t n = buffer.frames();
            // Short and long pieces both, starts and ends past the end too.
            const std::uint64_t length = (random() % 2 == 0) ? random() % 100 : random() % 90000;
            // The 10 keeps the divisor above zero if the buffer has been emptied, and lets a start
            // fall up to 9 frames past the end.
            const std::uint64_t start = random() % (n + 10);
            const std::uint64_t end = start + random() % 80000;
            AudioBuffer piece;
            switch (random() % 3) {
                case 0:
                    // Bases lie 1000000 apart and a piece is shorter than 90000 frames, so pieces
                    // numbered in different steps have no value in common.
                    piece = numbered(2, length, static_cast<float>(step) * 1e6f);
                    break;
                case 1:
                    // Splices the buffer's own frames back into it, so the same samples can stand
                    // in it more than once.
                    piece = buffer.slice(start / 2, start / 2 + length);
                    break;
                default:
                    piece = AudioBuffer::silent(48000, 2, length);
                    break;
            }
            // Read from the piece rather than built from `length`, because a slice near the end of
            // the buffer comes out shorter.
            const Model piece_model = model_of(piece);
            ASSERT_TRUE(buffer.splice(start, end, piece));
            splice_model(model, start, end, piece_model);
        }
        expect_reads(buffer, model);
        const std::uint64_t from = buffer.frames() / 3;
        const AudioBuffer part = buffer.slice(from, from + 70000);
        Model part_model(2);
        for (std::size_t c = 0; c < 2; ++c) {
            // The slice is expected to stop at the buffer's end: of 90000 frames, one from 30000
            // to 100000 holds 60000.
            part_model[c].assign(
                model[c].begin() + static_cast<std::ptrdiff_t>(from),
                model[c].begin() + static_cast<std::ptrdiff_t>(
                                       std::min<std::uint64_t>(from + 70000, model[c].size())));
        }
        expect_reads(part, part_model);
        EXPECT_EQ(buffer.interleave().size(), 2 * buffer.frames());
        // Mono is half of each channel added up: samples 10 and 10.5 give 10.25.
        EXPECT_EQ(buffer.remix(1).value(),
                  AudioBuffer::create(48000, {[&] {
                                          std::vector<float> mono(model[0].size());
                                          for (std::size_t i = 0; i < mono.size(); ++i) {
                                              mono[i] = model[0][i] / 2.0f + model[1][i] / 2.0f;
                                          }
                                          return mono;
                                      }()})
                      .value());
    }
}

TEST(SharedPieces, AnEditOfALargeBufferSharesTheFramesItKeeps) {
    // At 48000 frames a second this is about 83 seconds, and the 480000 frames cut out below are
    // 10.
    const AudioBuffer hour = numbered(2, 4000000, 0.0f);
    const AudioBuffer cut =
        hour.spliced(2000000, 2480000, AudioBuffer::silent(48000, 2, 0)).value();
    EXPECT_EQ(cut.frames(), 3520000u);
    // Zero bytes beyond `hour` means the cut holds no sample memory that `hour` doesn't hold
    // already.
    EXPECT_EQ(cut.bytes_beyond(hour), 0u);
    const AudioBuffer ten_seconds = hour.slice(2000000, 2480000);
    const AudioBuffer pasted = cut.spliced(2000000, 2000000, ten_seconds).value();
    EXPECT_EQ(pasted, hour);
    // The short slice was copied, so it alone is what the paste adds.
    EXPECT_EQ(pasted.bytes_beyond(hour), 480000u * 2 * sizeof(float));
    // An empty buffer has nothing to share, so the full size counts: 32000000 bytes, against
    // 3840000 for the paste.
    EXPECT_EQ(hour.bytes_beyond(AudioBuffer()), 4000000u * 2 * sizeof(float));
}

TEST(SharedPieces, ScatteredSmallEditsKeepFewPieces) {
    AudioBuffer buffer = numbered(1, 2000000, 0.0f);
    Model model = model_of(buffer);
    // A frame removed every 1000 frames leaves short runs, which are joined.
    for (std::uint64_t at = 1000; at < 1000000; at += 1000) {
        // Positions count in the already shortened buffer, so each cut leaves a run of 1000 frames
        // behind it. Without joining, the 999 cuts would make 1000 pieces.
        ASSERT_TRUE(buffer.splice(at, at + 1, AudioBuffer::silent(48000, 1, 0)));
        splice_model(model, at, at + 1, Model(1));
    }
    EXPECT_LT(buffer.piece_count(), 40u);
    expect_reads(buffer, model);
}

TEST(SharedPieces, WritingACopyLeavesTheOriginalAlone) {
    const AudioBuffer original = numbered(2, 100000, 0.0f);
    const AudioBuffer edited = original.spliced(10, 20, numbered(2, 5, 9.0f)).value();
    AudioBuffer copy = edited;
    copy.channel_mut(1)[0] = -1.0f;
    EXPECT_EQ(edited.channel(1)[0], 0.5f);
    EXPECT_EQ(original.channel(1)[0], 0.5f);
    EXPECT_EQ(copy.channel(1)[0], -1.0f);
    // The first write gave the copy a single store of its own, which is what lets the next write
    // stay in place. The address must therefore be taken after it.
    EXPECT_EQ(copy.piece_count(), 1u);
    // A whole buffer nobody else holds is written where it is.
    const float* before = copy.channel(0).data();
    copy.channel_mut(0)[1] = 2.0f;
    EXPECT_EQ(copy.channel(0).data(), before);
}

TEST(SharedPieces, WritingACopyOfAWholeStoreCopiesItFirst) {
    const AudioBuffer original = numbered(2, 1000, 0.0f);
    ASSERT_EQ(original.piece_count(), 1u);
    AudioBuffer copy = original;
    EXPECT_EQ(copy.channel(0).data(), original.channel(0).data());  // shared until written
    copy.channel_mut(0)[3] = -1.0f;
    // Writes to the other channel and to the last frame, so the copy made by the first write must
    // cover the whole store.
    copy.channel_mut(1)[999] = -2.0f;
    EXPECT_NE(copy.channel(0).data(), original.channel(0).data());
    EXPECT_EQ(copy.channel(0)[3], -1.0f);
    EXPECT_EQ(copy.channel(1)[999], -2.0f);
    // Compared with a newly built buffer, since a copy kept from before the writes could share the
    // store and change with it.
    EXPECT_EQ(original, numbered(2, 1000, 0.0f));
}

TEST(SharedPieces, WritingAJoinedBufferKeepsTheJoinedSamples) {
    AudioBuffer edited = numbered(1, 100000, 0.0f).spliced(10, 20, numbered(1, 5, 9.0f)).value();
    // Reading a channel as one span joins the pieces. The span is kept to show that the later
    // write lands in that same memory.
    const std::span<const float> read = edited.channel(0);
    edited.channel_mut(0)[0] = -1.0f;
    // The joined copy became the store: what was read is what is written.
    EXPECT_EQ(edited.channel(0).data(), read.data());
    EXPECT_EQ(read[0], -1.0f);
    EXPECT_EQ(read[10], 9.0f);
    // Taking the channels hands over the store itself, without a copy. It comes last because it
    // empties `edited`.
    EXPECT_EQ(std::move(edited).take_channels()[0].data(), read.data());
}

TEST(SharedPieces, JoiningFromManyThreadsGivesOneCopy) {
    const AudioBuffer buffer =
        numbered(2, 200000, 0.0f).spliced(100000, 100000, numbered(2, 100000, 5.0f)).value();
    std::vector<const float*> seen(8);
    std::vector<std::jthread> readers;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // Nothing has read a channel before the threads start, so they compete for the first join.
        // Each writes only its own slot of `seen`, which needs no lock; `t` is captured by value
        // because the loop changes it.
        readers.emplace_back([&, t] { seen[t] = buffer.channel(1).data(); });
    }
    // Destroying a jthread joins it, so every slot is written before the loop below reads them.
    readers.clear();
    for (const float* data : seen) {
        EXPECT_EQ(data, seen[0]);
    }
    // Frame 100000 is the first inserted one: base 5 plus 0.5 for channel 1.
    EXPECT_EQ(buffer.channel(1)[100000], 5.5f);
}

TEST(SharedPieces, ReadPastTheEndGivesSilence) {
    // The 13 frames are 1 to 5, then 100 to 102, then 6 to 10. Reading from frame 6 crosses a
    // piece edge and finds 7 samples for 10 places.
    const AudioBuffer buffer = numbered(1, 10, 1.0f).spliced(5, 5, numbered(1, 3, 100.0f)).value();
    // Filled with 7 beforehand, so the zeros at the end must have been written by the read.
    std::vector<float> out(10, 7.0f);
    buffer.read(0, 6, out);
    EXPECT_EQ(out, (std::vector<float>{101, 102, 6, 7, 8, 9, 10, 0, 0, 0}));
}

}  // namespace
}  // namespace audio
