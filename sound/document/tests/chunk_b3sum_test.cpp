// The chunk names of a single file's audio against the b3sum tool, and the
// chunk bytes against the samples they were made from.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/document/document.hpp"

namespace {

using base::testing_support::b3sum_of;
using base::testing_support::ScratchFolder;
using base::testing_support::write_bytes;

TEST(ChunkB3sum, EveryAudioChunkIsNamedByTheHashOfItsBytes) {
    // Two full blocks and five frames more give three blocks, the last one short.
    const std::uint64_t frames = 2 * session::document::BLOCK_FRAMES + 5;
    session::document::AudioData::Channels channels(2, std::vector<float>(frames));
    for (std::uint64_t i = 0; i < frames; ++i) {
        // The periods 977 and 331 do not divide the block length, a power of two, so the blocks
        // start at different points of the pattern. Negating the second channel makes swapped
        // channels show.
        channels[0][i] = static_cast<float>(i % 977) / 977.0f;
        channels[1][i] = -static_cast<float>(i % 331) / 331.0f;
    }
    auto audio = session::document::AudioData::create(48000, channels);
    ASSERT_TRUE(audio);
    const session::document::Document document(session::document::File{*audio, {}});
    const session::package::Package package = document.to_json({});

    ScratchFolder scratch;
    const auto& blocks = package.document["file"]["blocks"];
    ASSERT_EQ(blocks.size(), 3u);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::string id = blocks[k].get<std::string>();
        const auto hash = session::document::parse_chunk_id(blocks[k]);
        ASSERT_TRUE(hash);
        const auto bytes = package.chunks.get(*hash)->bytes.load();
        const auto file = scratch / (id + ".f32");
        write_bytes(file, *bytes);
        // The file holds exactly the chunk's bytes, so the tool confirms the id without relying on
        // the hash code under test.
        EXPECT_EQ(b3sum_of(file), id) << "block " << k;

        const std::uint64_t first = k * session::document::BLOCK_FRAMES;
        float sample = 0.0f;
        // Samples are interleaved, so the last four bytes of a block belong to the second channel.
        // memcpy reads them without asking for a float-aligned address.
        std::memcpy(&sample, bytes->data() + bytes->size() - sizeof(float), sizeof(float));
        // A stereo frame takes 8 bytes: block 2 has 40 bytes and starts at frame 524288, so its
        // last frame is 524288 + 5 - 1 = 524292.
        const std::uint64_t last = first + bytes->size() / 8 - 1;
        EXPECT_EQ(sample, channels[1][last]) << "block " << k;
    }
}

}  // namespace
