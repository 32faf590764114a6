#pragma once
// Fills the output channels of a decode on a thread of its own, so that
// writing a long file's samples into memory (and the pages the system hands
// out for them) runs beside the decoding instead of after each block.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/codecs/decode/block.hpp"

namespace codec {

class ChannelWriter {
public:
    // The channels belong to the writer until `finish` returns.
    explicit ChannelWriter(std::vector<std::vector<float>>& channels);
    ~ChannelWriter();
    ChannelWriter(const ChannelWriter&) = delete;
    ChannelWriter& operator=(const ChannelWriter&) = delete;

    // Copies the block's samples, converted to float, to be appended;
    // waits while the writer is far behind.
    void write(const Block& block);
    // Returns once every sample written is in the channels.
    void finish();

private:
    // Planar samples: channel c starts at c x chunk_frames.
    struct Chunk {
        std::vector<float> samples;
        std::uint64_t frames = 0;
    };

    void hand_over();
    void run();

    std::vector<std::vector<float>>& channels_;
    Chunk filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> queued_;
    std::vector<Chunk> spare_;
    bool finishing_ = false;
    std::thread worker_;
};

}  // namespace codec
