/*
 * Stores audio as a list of pieces, each a range of frames in a store that several buffers may
 * share. Cutting, inserting and copying build new piece lists and mostly leave the samples where
 * they are; very short pieces are copied together to keep the list small. Readers go through the
 * pieces run by run, or ask for whole channels, which are joined once on demand. Writing first
 * gives the buffer a store of its own, so shared samples never change under another buffer. Each
 * buffer also carries a serial, renewed whenever its samples may have changed.
 */
#include "sound/buffer/sample_buffer.hpp"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <utility>

namespace audio {
namespace {

// Neighbouring pieces shorter than this are joined into one fresh store, so
// that scattered small edits cannot split a file into countless pieces.
constexpr std::uint64_t SHORT_PIECE = 65536;
// A slice shares a run only when the run is at least this fraction of its
// store; shorter ones are copied, so that a small slice (the clipboard's)
// does not keep a whole file's samples alive.
constexpr std::uint64_t SHARE_FRACTION = 4;

// Relaxed order is enough, because the numbers just have to differ and do not order any other
// memory. The first serial is 1.
std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Shrinks start..end to the frames that exist: end first, then start.
struct FrameRange {
    std::uint64_t start;
    std::uint64_t end;
};

// With 100 frames, 50..200 becomes 50..100 and 150..200 becomes the empty 100..100. A start after
// the end also gives an empty range: 80..60 becomes 60..60. The start is thus never after the end.
FrameRange limit_range(std::uint64_t start, std::uint64_t end, std::uint64_t frames) {
    const std::uint64_t limited_end = std::min(end, frames);
    return {std::min(start, limited_end), limited_end};
}

std::uint64_t store_frames(const AudioBuffer::Channels& store) {
    // The first channel speaks for all, since the channels of a store have equal lengths.
    return store.empty() ? 0 : store.front().size();
}

// One static object, so channels() can return a reference that stays valid without a store behind
// it.
const AudioBuffer::Channels& no_channels() {
    static const AudioBuffer::Channels EMPTY;
    return EMPTY;
}

}  // namespace

// Expects channels of equal length; create() checks that for callers outside. The count and the
// length are read before the vectors are moved into the store.
AudioBuffer::AudioBuffer(std::uint32_t sample_rate, Channels channels)
    : channel_count_(channels.size()), sample_rate_(sample_rate), serial_(next_serial()) {
    frames_ = store_frames(channels);
    if (frames_ > 0) {
        pieces_.push_back({.store = std::make_shared<Channels>(std::move(channels)),
                           .offset = 0,
                           .length = frames_});
        starts_.push_back(0);
    } else if (channel_count_ > 0) {
        // No frames means no piece, so the join is what lets channels() return the right number of
        // empty channels.
        joined_ = std::make_shared<Joined>();
    }
}

AudioBuffer::AudioBuffer(std::uint32_t sample_rate, std::size_t channel_count, Pieces pieces)
    : pieces_(std::move(pieces)),
      channel_count_(channel_count),
      sample_rate_(sample_rate),
      serial_(next_serial()) {
    // starts_ holds the frame at which each piece begins: lengths 100, 50 and 30 give starts 0,
    // 100 and 150 and a total of 180. piece_at() relies on this ascending order.
    starts_.reserve(pieces_.size());
    for (const Piece& piece : pieces_) {
        starts_.push_back(frames_);
        frames_ += piece.length;
    }
    // A whole buffer needs no join, because channels() can hand out its store directly.
    if (!is_whole() && channel_count_ > 0) {
        joined_ = std::make_shared<Joined>();
    }
}

AudioBuffer::AudioBuffer() : serial_(next_serial()) {}

// Shares the stores and the join, so no samples are copied, but takes a serial of its own.
AudioBuffer::AudioBuffer(const AudioBuffer& other)
    : pieces_(other.pieces_),
      starts_(other.starts_),
      joined_(other.joined_),
      channel_count_(other.channel_count_),
      frames_(other.frames_),
      sample_rate_(other.sample_rate_),
      serial_(next_serial()) {}

// The serial moves along with the samples. The source is left empty and gets a new serial, so two
// buffers never carry the same one.
AudioBuffer::AudioBuffer(AudioBuffer&& other) noexcept
    : pieces_(std::exchange(other.pieces_, {})),
      starts_(std::exchange(other.starts_, {})),
      joined_(std::exchange(other.joined_, {})),
      channel_count_(std::exchange(other.channel_count_, 0)),
      frames_(std::exchange(other.frames_, 0)),
      sample_rate_(other.sample_rate_),
      serial_(std::exchange(other.serial_, next_serial())) {}

AudioBuffer& AudioBuffer::operator=(const AudioBuffer& other) {
    if (this != &other) {
        // The copy is made first, so this buffer is still unchanged if copying throws. It also
        // brings the new serial.
        AudioBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AudioBuffer& AudioBuffer::operator=(AudioBuffer&& other) noexcept {
    if (this != &other) {
        pieces_ = std::exchange(other.pieces_, {});
        starts_ = std::exchange(other.starts_, {});
        joined_ = std::exchange(other.joined_, {});
        channel_count_ = std::exchange(other.channel_count_, 0);
        frames_ = std::exchange(other.frames_, 0);
        sample_rate_ = other.sample_rate_;
        serial_ = std::exchange(other.serial_, next_serial());
    }
    return *this;
}

std::expected<AudioBuffer, AudioError> AudioBuffer::create(std::uint32_t sample_rate,
                                                           Channels channels) {
    if (sample_rate == 0) {
        return std::unexpected(AudioError::invalid("sample rate 0"));
    }
    const bool equal_lengths =
        std::ranges::all_of(channels, [&](const std::vector<float>& channel) {
            return channel.size() == channels.front().size();
        });
    if (!equal_lengths) {
        return std::unexpected(AudioError::invalid("channels differ in length"));
    }
    return AudioBuffer(sample_rate, std::move(channels));
}

AudioBuffer AudioBuffer::silent(std::uint32_t sample_rate, std::size_t channels,
                                std::uint64_t frames) {
    return AudioBuffer(sample_rate,
                       Channels(channels, std::vector<float>(static_cast<std::size_t>(frames))));
}

// True when a single piece covers its store from the first frame to the last. A buffer without
// pieces is not whole, so callers may use pieces_[0] after a true result.
bool AudioBuffer::is_whole() const {
    return pieces_.size() == 1 && pieces_[0].offset == 0 &&
           pieces_[0].length == store_frames(*pieces_[0].store);
}

// Finds the last piece that starts at or before the frame. With starts 0, 100 and 150, frame 120
// gives piece 1, and so does frame 100. There must be at least one piece, or the subtraction wraps
// around.
std::size_t AudioBuffer::piece_at(std::uint64_t frame) const {
    const auto after = std::ranges::upper_bound(starts_, frame);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

void AudioBuffer::read(std::size_t channel, std::uint64_t start, std::span<float> out) const {
    // Cleared first, so whatever no run covers, such as frames past the end, reads as silence.
    std::ranges::fill(out, 0.0f);
    for_each_run(start, start + out.size(), [&](const Run& run) {
        std::ranges::copy(run.channel(channel), out.begin() + (run.first - start));
    });
}

AudioBuffer::Channels AudioBuffer::copied_channels() const {
    Channels result(channel_count_, std::vector<float>(static_cast<std::size_t>(frames_)));
    for (std::size_t c = 0; c < channel_count_; ++c) {
        read(c, 0, result[c]);
    }
    return result;
}

const AudioBuffer::Channels& AudioBuffer::channels() const {
    if (is_whole()) {
        return *pieces_[0].store;
    }
    if (!joined_) {
        return no_channels();
    }
    // This method is const and may run on several threads at once, so call_once lets one of them
    // join while the others wait. Copies of the buffer hold the same join and profit from it too.
    std::call_once(joined_->once, [&] {
        joined_->channels = copied_channels();
        // A once_flag cannot be asked whether it has run, so this flag tells make_writable() that
        // the channels are complete. Its acquire load pairs with this release.
        joined_->made.store(true, std::memory_order_release);
    });
    return joined_->channels;
}

std::span<float> AudioBuffer::channel_mut(std::size_t index) {
    if (frames_ == 0) {
        serial_ = next_serial();
        return {};
    }
    make_writable();
    // make_writable() may return without changing anything, so the serial is renewed here in any
    // case: the caller can now alter the samples.
    serial_ = next_serial();
    // The store was made by this buffer and nobody else holds it.
    return const_cast<Channels&>(*pieces_[0].store)[index];
}

// Afterwards, if there are frames, the buffer is one whole piece whose store it alone holds.
// Callers handle a buffer without frames themselves, since it would still have no pieces_[0].
void AudioBuffer::make_writable() {
    if (is_whole() && pieces_[0].store.use_count() == 1) {
        return;
    }
    // Joined channels only this buffer holds become its store, so spans a
    // reader took from `channel` stay valid and nothing is copied twice.
    const bool own_join =
        joined_ && joined_.use_count() == 1 && joined_->made.load(std::memory_order_acquire);
    // A join that a copy also holds must not be moved from: call_once will not run again, and the
    // copy would find its channels empty.
    Channels samples = own_join ? std::move(joined_->channels) : copied_channels();
    *this = AudioBuffer(sample_rate_, std::move(samples));
}

// Moves the samples out when this buffer alone holds them and copies them otherwise. Without
// frames the result still has the right number of empty channels. The buffer ends up as a default
// one, because its pieces would otherwise describe a store that has been emptied.
AudioBuffer::Channels AudioBuffer::take_channels() && {
    Channels result(channel_count_);
    if (frames_ > 0) {
        make_writable();
        result = std::move(const_cast<Channels&>(*pieces_[0].store));
    }
    *this = AudioBuffer();
    return result;
}

// Adds the parts of the pieces that lie in the range, still sharing their stores. With pieces at
// 0..100 and 100..150, the range 80..120 gives 20 frames from offset 80 of the first and 20 from
// the beginning of the second.
void AudioBuffer::append_pieces(std::uint64_t start, std::uint64_t end, Pieces& out) const {
    const auto range = limit_range(start, end, frames_);
    // Must come before piece_at(), which needs a piece to find; it also keeps pieces of length
    // zero out of the list.
    if (range.start == range.end) {
        return;
    }
    for (std::size_t p = piece_at(range.start); p < pieces_.size() && starts_[p] < range.end; ++p) {
        const Piece& piece = pieces_[p];
        const std::uint64_t from = std::max(range.start, starts_[p]);
        const std::uint64_t to = std::min(range.end, starts_[p] + piece.length);
        out.push_back({.store = piece.store,
                       .offset = piece.offset + (from - starts_[p]),
                       .length = to - from});
    }
}

// Copies the given pieces, in order, into one fresh store that they fill completely. Each of their
// stores must have this buffer's number of channels.
AudioBuffer::Piece AudioBuffer::joined_piece(std::span<const Piece> pieces) const {
    std::uint64_t frames = 0;
    for (const Piece& piece : pieces) {
        frames += piece.length;
    }
    auto store = std::make_shared<Channels>(channel_count_);
    for (std::size_t c = 0; c < channel_count_; ++c) {
        auto& channel = (*store)[c];
        channel.reserve(static_cast<std::size_t>(frames));
        for (const Piece& piece : pieces) {
            const auto begin =
                (*piece.store)[c].begin() + static_cast<std::ptrdiff_t>(piece.offset);
            channel.insert(channel.end(), begin, begin + static_cast<std::ptrdiff_t>(piece.length));
        }
    }
    return {.store = std::move(store), .offset = 0, .length = frames};
}

// Joins each row of two or more short pieces, so no two neighbours in the result are both short.
// Lengths 100000, 10, 20, 100000 become 100000, 30, 100000.
AudioBuffer::Pieces AudioBuffer::compacted(Pieces pieces) const {
    Pieces result;
    result.reserve(pieces.size());
    std::size_t p = 0;
    while (p < pieces.size()) {
        std::size_t end = p;
        while (end < pieces.size() && pieces[end].length < SHORT_PIECE) {
            ++end;
        }
        // A short piece standing alone stays shared, as there is no neighbour to join it with. A
        // long piece leaves end at p and takes the same way out.
        if (end - p >= 2) {
            result.push_back(joined_piece(std::span(pieces).subspan(p, end - p)));
            p = end;
        } else {
            result.push_back(std::move(pieces[p]));
            ++p;
        }
    }
    return result;
}

AudioBuffer AudioBuffer::slice(std::uint64_t start, std::uint64_t end) const {
    Pieces pieces;
    append_pieces(start, end, pieces);
    for (Piece& piece : pieces) {
        // From a store of 400000 frames, a run of 100000 is shared and one of 99999 is copied.
        if (piece.length * SHARE_FRACTION < store_frames(*piece.store)) {
            piece = joined_piece(std::span(&piece, 1));
        }
    }
    return AudioBuffer(sample_rate_, channel_count_, compacted(std::move(pieces)));
}

std::expected<void, AudioError> AudioBuffer::splice(std::uint64_t start, std::uint64_t end,
                                                    const AudioBuffer& other) {
    // The result is built completely before this buffer is touched, so an error leaves it as it
    // was. That also allows other to be this same buffer.
    auto joined = spliced(start, end, other);
    if (!joined) {
        return std::unexpected(std::move(joined.error()));
    }
    const std::uint32_t rate = sample_rate_;
    *this = std::move(*joined);
    sample_rate_ = rate;
    return {};
}

// Puts the whole of other in place of start..end. Replacing 20..30 of 100 frames with 5 frames
// gives 20 + 5 + 70 = 95. An empty range makes it an insertion, an empty other a deletion. The
// result has this buffer's sample rate, and other's frames go in as they are.
std::expected<AudioBuffer, AudioError> AudioBuffer::spliced(std::uint64_t start, std::uint64_t end,
                                                            const AudioBuffer& other) const {
    if (other.channel_count_ != channel_count_) {
        return std::unexpected(AudioError::invalid("channel counts differ"));
    }
    const auto range = limit_range(start, end, frames_);
    Pieces pieces;
    // The extra place is for a splice inside one piece, which splits that piece in two.
    pieces.reserve(pieces_.size() + other.pieces_.size() + 1);
    append_pieces(0, range.start, pieces);
    other.append_pieces(0, other.frames_, pieces);
    append_pieces(range.end, frames_, pieces);
    return AudioBuffer(sample_rate_, channel_count_, compacted(std::move(pieces)));
}

std::expected<void, AudioError> AudioBuffer::insert_silence(std::uint64_t at, std::uint64_t count) {
    // A position past the end is pulled back, so the silence is then appended. Start and end are
    // equal in the splice, so no frames are lost.
    const std::uint64_t position = std::min(at, frames());
    return splice(position, position, silent(sample_rate_, channel_count_, count));
}

std::expected<AudioBuffer, AudioError> AudioBuffer::from_interleaved(
    std::uint32_t sample_rate, std::size_t channels, std::span<const float> samples) {
    // A last, incomplete frame is dropped: 7 samples in 2 channels give 3 frames. Zero channels
    // are caught here before they could be a divisor.
    const std::size_t length = channels == 0 ? 0 : samples.size() / channels;
    Channels result(channels, std::vector<float>(length));
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float>& channel = result[c];
        for (std::size_t i = 0; i < length; ++i) {
            channel[i] = samples[i * channels + c];
        }
    }
    return create(sample_rate, std::move(result));
}

std::vector<float> AudioBuffer::interleave() const {
    const std::size_t count = channel_count_;
    std::vector<float> result(static_cast<std::size_t>(frames_) * count);
    for_each_run(0, frames_, [&](const Run& run) {
        for (std::size_t c = 0; c < count; ++c) {
            const auto samples = run.channel(c);
            // The run's place in the whole buffer, then the channel: in stereo, a run that begins
            // at frame 100 writes its second channel from index 201, in steps of 2.
            float* out = result.data() + run.first * count + c;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                out[i * count] = samples[i];
            }
        }
    });
    return result;
}

// A stereo buffer comes back as a copy that shares its stores. Mono is doubled, and of more than
// two channels the first two are kept.
AudioBuffer AudioBuffer::stereo_pair() const {
    if (channel_count_ == 2) {
        return *this;
    }
    Channels pair(2, std::vector<float>(static_cast<std::size_t>(frames_)));
    if (channel_count_ > 0) {
        read(0, 0, pair[0]);
        read(channel_count_ > 1 ? 1 : 0, 0, pair[1]);
    }
    return AudioBuffer(sample_rate_, std::move(pair));
}

// Mono is the mean of all the channels: 0.5 and 0.25 give 0.375.
std::expected<AudioBuffer, AudioError> AudioBuffer::remix(std::size_t target_channels) const {
    if (target_channels == 2) {
        return stereo_pair();
    }
    if (target_channels != 1) {
        return std::unexpected(AudioError::invalid("mono or stereo only"));
    }
    std::vector<float> mono(static_cast<std::size_t>(frames_), 0.0f);
    const auto divisor = static_cast<float>(channel_count_);
    for_each_run(0, frames_, [&](const Run& run) {
        float* out = mono.data() + run.first;
        for (std::size_t c = 0; c < channel_count_; ++c) {
            const auto samples = run.channel(c);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Dividing before adding keeps the running sum within the range of the inputs.
                // Without channels this line is not reached, so the zero divisor is never used.
                out[i] += samples[i] / divisor;
            }
        }
    });
    return AudioBuffer(sample_rate_, Channels{std::move(mono)});
}

// Counts the stores this buffer keeps alive that other does not. A store counts once and in full,
// however little of it the pieces use: 1000 stereo frames come to 8000 bytes. Joined channels are
// not included.
std::uint64_t AudioBuffer::bytes_beyond(const AudioBuffer& other) const {
    std::unordered_set<const Channels*> known;
    for (const Piece& piece : other.pieces_) {
        known.insert(piece.store.get());
    }
    std::uint64_t bytes = 0;
    for (const Piece& piece : pieces_) {
        // insert() reports whether the store was new, which also skips a second piece of a store
        // already counted.
        if (known.insert(piece.store.get()).second) {
            bytes += channel_count_ * store_frames(*piece.store) * sizeof(float);
        }
    }
    return bytes;
}

// The serial takes no part, so a copy can equal its original although their serials differ.
bool operator==(const AudioBuffer& a, const AudioBuffer& b) {
    return a.sample_rate_ == b.sample_rate_ &&
           AudioBuffer::same_samples(a, b, [](std::span<const float> x, std::span<const float> y) {
               return std::ranges::equal(x, y);
           });
}

std::expected<AudioBuffer, AudioError> collect(FrameSource& source) {
    if (const AudioBuffer* whole = source.buffer()) {
        // The source already has a buffer, so a copy that shares its stores is enough.
        return *whole;
    }
    constexpr std::uint64_t WINDOW = 65536;
    AudioBuffer::Channels channels(source.channel_count());
    for (auto& channel : channels) {
        channel.reserve(static_cast<std::size_t>(source.frames()));
    }
    // Reads in windows, the last one shorter: 100000 frames come as 65536 and 34464. Each window
    // is copied before the next is asked for, because at() may reuse its memory.
    for (std::uint64_t first = 0; first < source.frames(); first += WINDOW) {
        const auto window = source.at(first, WINDOW);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            channels[c].insert(channels[c].end(), window[c].begin(), window[c].end());
        }
    }
    // create() also checks the source's sample rate and that all channels came out equally long.
    return AudioBuffer::create(source.sample_rate(), std::move(channels));
}

// Gives one span per channel, cut short at the buffer's end. A range inside a single run points
// straight into the store; one that crosses pieces is copied into scratch_. The spans hold until
// the next call, which reuses both spans_ and scratch_.
std::span<const std::span<const float>> FrameWindow::at(std::uint64_t first, std::uint64_t count) {
    const std::uint64_t end = std::min(first + count, buffer_.frames());
    first = std::min(first, end);
    // Every channel starts with an empty span, which is what remains when the range holds no
    // frames.
    spans_.assign(buffer_.channel_count(), {});
    std::size_t runs = 0;
    buffer_.for_each_run(first, end, [&](const AudioBuffer::Run& run) {
        // The first run's spans are kept on the chance that it is the only one; the copy below
        // replaces them if more follow.
        if (++runs == 1) {
            for (std::size_t c = 0; c < spans_.size(); ++c) {
                spans_[c] = run.channel(c);
            }
        }
    });
    if (runs > 1) {
        scratch_.resize(spans_.size());
        for (std::size_t c = 0; c < spans_.size(); ++c) {
            scratch_[c].resize(static_cast<std::size_t>(end - first));
            buffer_.read(c, first, scratch_[c]);
            spans_[c] = scratch_[c];
        }
    }
    return spans_;
}

}  // namespace audio
