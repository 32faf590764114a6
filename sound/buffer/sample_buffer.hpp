#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"

namespace audio {

// Planar 32-bit float audio: channels of one length and a sample rate.
//
// The samples live in pieces: runs of frames of shared, never-changed
// stores of planar channels. An edit of a whole file (cut, paste, delete)
// builds a new piece list that shares the stores of the frames it keeps, so
// it costs the frames it adds, not the file's length, and the undo steps
// that hold the old buffer keep their audio untouched. Readers that go
// through `for_each_run` or `read` see the pieces as they are; `channel` and
// `channels` join them into one vector per channel on the first call and
// keep that copy for as long as the buffer lives, so readers of whole files
// use the runs.
//
// Every buffer carries a serial number that no other buffer in the process
// has; caches key derived data by it. A copy gets a new serial, and so does
// a buffer whose samples are handed out for writing, so a serial always
// names one content.
class AudioBuffer {
public:
    using Channels = std::vector<std::vector<float>>;

    // A stretch of frames that one store holds: buffer frames
    // first..first + length are the store's frames offset..offset + length.
    struct Run {
        std::uint64_t first;
        std::uint64_t length;
        const Channels* store;
        std::uint64_t offset;

        std::span<const float> channel(std::size_t index) const {
            return std::span<const float>((*store)[index])
                .subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        }
    };

    // Fails with "sample rate 0" or "channels differ in length"; an empty
    // channel list is accepted.
    static std::expected<AudioBuffer, AudioError> create(std::uint32_t sample_rate,
                                                         Channels channels);
    // Zeroed channels; the rate is taken as it is.
    static AudioBuffer silent(std::uint32_t sample_rate, std::size_t channels,
                              std::uint64_t frames);
    // The reverse of `interleave`: a trailing partial frame is left out, and
    // no channels give an empty buffer. Fails like `create`.
    static std::expected<AudioBuffer, AudioError> from_interleaved(std::uint32_t sample_rate,
                                                                   std::size_t channels,
                                                                   std::span<const float> samples);

    // No channels and no rate, like silent(0, 0, 0).
    AudioBuffer();
    // Shares the pieces (nothing is copied until one of the two is written).
    AudioBuffer(const AudioBuffer& other);
    AudioBuffer(AudioBuffer&& other) noexcept;
    AudioBuffer& operator=(const AudioBuffer& other);
    AudioBuffer& operator=(AudioBuffer&& other) noexcept;
    ~AudioBuffer() = default;

    std::uint32_t sample_rate() const { return sample_rate_; }
    std::size_t channel_count() const { return channel_count_; }
    std::uint64_t frames() const { return frames_; }
    std::uint64_t serial() const { return serial_; }
    std::size_t piece_count() const { return pieces_.size(); }

    // Calls visit(const Run&) for the runs of frames start..end in order
    // (the range shrunk like `slice`). Allocates nothing, so the audio
    // thread may use it.
    template <class Visit>
    void for_each_run(std::uint64_t start, std::uint64_t end, Visit&& visit) const;
    // Copies `out.size()` frames of one channel from `start`; frames past
    // the end read as 0.
    void read(std::size_t channel, std::uint64_t start, std::span<float> out) const;

    // Whole channels as single vectors; see the class comment for the cost.
    const Channels& channels() const;
    std::span<const float> channel(std::size_t index) const { return channels()[index]; }
    // Writable samples of one channel (the length stays fixed); the buffer
    // takes a new serial, and samples shared with another buffer are copied
    // first.
    std::span<float> channel_mut(std::size_t index);
    // Hands the channel vectors over, leaving this buffer without channels.
    Channels take_channels() &&;

    // Frames start..end, the range shrunk to what exists. Long runs are
    // shared with this buffer, short ones copied.
    AudioBuffer slice(std::uint64_t start, std::uint64_t end) const;
    // Replaces frames start..end (shrunk like `slice`) by all of `other`'s
    // frames, channel by channel. The rates are not compared.
    std::expected<void, AudioError> splice(std::uint64_t start, std::uint64_t end,
                                           const AudioBuffer& other);
    // The buffer `splice` would leave, built without changing this one.
    std::expected<AudioBuffer, AudioError> spliced(std::uint64_t start, std::uint64_t end,
                                                   const AudioBuffer& other) const;
    std::expected<void, AudioError> insert_silence(std::uint64_t at, std::uint64_t count);
    // Frame order: frame 0 of every channel, then frame 1, and so on.
    std::vector<float> interleave() const;
    // Exactly two channels: mono doubled, channels beyond the second left out.
    AudioBuffer stereo_pair() const;
    // To one channel (each sample divided by the channel count, then added)
    // or to two (`stereo_pair`); other counts fail with "mono or stereo only".
    std::expected<AudioBuffer, AudioError> remix(std::size_t target_channels) const;

    // Bytes of the stores this buffer holds that `other` does not (each
    // store counted whole, once): what keeping this buffer besides `other`
    // costs.
    std::uint64_t bytes_beyond(const AudioBuffer& other) const;

    // Whether a and b have the same channel count and length and
    // same(a's samples, b's samples) holds for every channel's runs that
    // line up, whatever the two piece layouts.
    template <class Same>
    static bool same_samples(const AudioBuffer& a, const AudioBuffer& b, Same&& same);

    // Same rate and samples (compared as floats); the serial and the piece
    // layout are not compared.
    friend bool operator==(const AudioBuffer& a, const AudioBuffer& b);

private:
    struct Piece {
        std::shared_ptr<const Channels> store;
        std::uint64_t offset;
        std::uint64_t length;
    };
    using Pieces = std::vector<Piece>;
    // The joined channels of a buffer of several pieces, made once.
    struct Joined {
        std::once_flag once;
        // Set once `channels` holds the join, for a writer that did not join.
        std::atomic<bool> made = false;
        Channels channels;
    };

    AudioBuffer(std::uint32_t sample_rate, Channels channels);
    AudioBuffer(std::uint32_t sample_rate, std::size_t channel_count, Pieces pieces);

    // Whether the samples are one whole store, so channels need no join.
    bool is_whole() const;
    // Index of the piece holding frame `frame` (< frames()).
    std::size_t piece_at(std::uint64_t frame) const;
    // Appends the pieces of frames start..end to `out`.
    void append_pieces(std::uint64_t start, std::uint64_t end, Pieces& out) const;
    Channels copied_channels() const;
    // The samples as one store nobody else holds, for writing.
    void make_writable();
    // One fresh store holding the pieces' samples in order.
    Piece joined_piece(std::span<const Piece> pieces) const;
    // Joins each run of two or more neighbouring short pieces into one.
    Pieces compacted(Pieces pieces) const;

    Pieces pieces_;
    // First frame of each piece, for finding a frame's piece.
    std::vector<std::uint64_t> starts_;
    std::shared_ptr<Joined> joined_;
    std::size_t channel_count_ = 0;
    std::uint64_t frames_ = 0;
    std::uint32_t sample_rate_ = 0;
    std::uint64_t serial_;
};

// Audio read window by window in time order, one contiguous span per
// channel: a buffer's frames, or frames made as they are read (a session's
// mix), so that a writer holds a window, not the whole length.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual std::uint32_t sample_rate() const = 0;
    virtual std::size_t channel_count() const = 0;
    virtual std::uint64_t frames() const = 0;
    // Frames first..first + count (shrunk to what exists) of every channel;
    // valid until the next call. A source that makes its frames as it goes
    // gives each window once: `first` is where the last window ended.
    virtual std::span<const std::span<const float>> at(std::uint64_t first,
                                                       std::uint64_t count) = 0;
    // The buffer behind the frames, for writers that need it whole; none
    // when the frames are made as they are read.
    virtual const AudioBuffer* buffer() const { return nullptr; }
};

// The whole source read into one buffer (the buffer itself when there is
// one); fails like `AudioBuffer::create`.
std::expected<AudioBuffer, AudioError> collect(FrameSource& source);

// Reads a buffer window by window as one contiguous span per channel: the
// store's own samples when one run holds the window, a copy otherwise.
class FrameWindow final : public FrameSource {
public:
    explicit FrameWindow(const AudioBuffer& buffer) : buffer_(buffer) {}
    std::uint32_t sample_rate() const override { return buffer_.sample_rate(); }
    std::size_t channel_count() const override { return buffer_.channel_count(); }
    std::uint64_t frames() const override { return buffer_.frames(); }
    // Any window, in any order.
    std::span<const std::span<const float>> at(std::uint64_t first, std::uint64_t count) override;
    const AudioBuffer* buffer() const override { return &buffer_; }

private:
    const AudioBuffer& buffer_;
    AudioBuffer::Channels scratch_;
    std::vector<std::span<const float>> spans_;
};

template <class Visit>
void AudioBuffer::for_each_run(std::uint64_t start, std::uint64_t end, Visit&& visit) const {
    end = std::min(end, frames_);
    start = std::min(start, end);
    if (start == end) {
        return;
    }
    for (std::size_t p = piece_at(start); p < pieces_.size() && starts_[p] < end; ++p) {
        const Piece& piece = pieces_[p];
        const std::uint64_t from = std::max(start, starts_[p]);
        const std::uint64_t to = std::min(end, starts_[p] + piece.length);
        visit(Run{.first = from,
                  .length = to - from,
                  .store = piece.store.get(),
                  .offset = piece.offset + (from - starts_[p])});
    }
}

template <class Same>
bool AudioBuffer::same_samples(const AudioBuffer& a, const AudioBuffer& b, Same&& same) {
    if (a.channel_count_ != b.channel_count_ || a.frames_ != b.frames_) {
        return false;
    }
    bool equal = true;
    a.for_each_run(0, a.frames_, [&](const Run& run_a) {
        b.for_each_run(run_a.first, run_a.first + run_a.length, [&](const Run& run_b) {
            for (std::size_t c = 0; equal && c < a.channel_count_; ++c) {
                equal = same(
                    run_a.channel(c).subspan(static_cast<std::size_t>(run_b.first - run_a.first),
                                             static_cast<std::size_t>(run_b.length)),
                    run_b.channel(c));
            }
        });
    });
    return equal;
}

}  // namespace audio
