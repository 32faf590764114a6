/*
 * Converts decoded blocks to planar float chunks on the calling thread, while a worker thread
 * appends them to the output channels. Full chunks go through a bounded queue and come back
 * emptied for reuse; one mutex guards both lists and the finishing flag. The chunk being filled
 * belongs to the caller alone and needs no lock.
 */
#include "sound/codecs/decode/channel_writer.hpp"

#include <algorithm>

namespace codec {
namespace {

constexpr std::uint64_t CHUNK_FRAMES = 16384;
constexpr std::size_t MAX_QUEUED = 8;

}  // namespace

ChannelWriter::ChannelWriter(std::vector<std::vector<float>>& channels)
    : channels_(channels),
      filling_{std::vector<float>(channels.size() * CHUNK_FRAMES), 0},
      worker_([this] { run(); }) {}

ChannelWriter::~ChannelWriter() {
    finish();
}

// A block may span chunks: 20000 frames into an empty chunk hand over 16384 and leave 3616 waiting
// for the next block or for `finish`.
void ChannelWriter::write(const Block& block) {
    std::uint64_t done = 0;
    while (done < block.frames) {
        const std::uint64_t count = std::min(CHUNK_FRAMES - filling_.frames, block.frames - done);
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            read_channel(block, c, done, count,
                         filling_.samples.data() + c * CHUNK_FRAMES + filling_.frames);
        }
        filling_.frames += count;
        done += count;
        if (filling_.frames == CHUNK_FRAMES) {
            hand_over();
        }
    }
}

void ChannelWriter::hand_over() {
    std::unique_lock lock(mutex_);
    // Caller and worker wait on the same condition variable for different things, which is why the
    // notifications go to all.
    changed_.wait(lock, [this] { return queued_.size() < MAX_QUEUED; });
    queued_.push_back(std::move(filling_));
    if (spare_.empty()) {
        filling_ = Chunk{std::vector<float>(channels_.size() * CHUNK_FRAMES), 0};
    } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

void ChannelWriter::finish() {
    // A second call, such as the destructor's after an explicit one, finds the thread already
    // joined and does nothing.
    if (!worker_.joinable()) {
        return;
    }
    if (filling_.frames > 0) {
        hand_over();
    }
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void ChannelWriter::run() {
    while (true) {
        Chunk chunk;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queued_.empty() || finishing_; });
            // Finishing ends the loop only once the queue is empty, so chunks still queued are
            // written first.
            if (queued_.empty()) {
                return;
            }
            chunk = std::move(queued_.front());
            queued_.pop_front();
        }
        // Appending happens outside the lock, so the caller can go on queueing while the vectors
        // grow.
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            const auto start =
                chunk.samples.begin() + static_cast<std::ptrdiff_t>(c * CHUNK_FRAMES);
            channels_[c].insert(channels_[c].end(), start,
                                start + static_cast<std::ptrdiff_t>(chunk.frames));
        }
        // Only the count is reset; the samples keep their full size, which `write` relies on.
        chunk.frames = 0;
        {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(chunk));
        }
        changed_.notify_all();
    }
}

}  // namespace codec
