#include "sound/codecs/export/flac_writer.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/par.hpp"
#include "sound/codecs/export/flac_frame.hpp"
#include "sound/codecs/export/md5.hpp"
#include "sound/codecs/export/pcm.hpp"
#include "sound/codecs/export/sample_stream.hpp"
#include "sound/codecs/export/vorbis_comments.hpp"

namespace codec {
namespace {

using audio::AudioError;

constexpr std::uint32_t MAX_BLOCK_LENGTH = 0xFFFFFF;  // the 24-bit length of metadata blocks
constexpr std::uint32_t MAX_SAMPLE_RATE = 0xFFFFF;    // the 20-bit rate of STREAMINFO
constexpr std::size_t STREAM_INFO_LENGTH = 34;
constexpr std::size_t STREAM_INFO_OFFSET = 8;  // after "fLaC" and its block header
constexpr std::uint8_t LAST_BLOCK = 0x80;      // added to the type of the last metadata block

enum class BlockType : std::uint8_t { VorbisComment = 4, Picture = 6 };

struct MetadataBlock {
    BlockType type;
    std::vector<std::uint8_t> body;
};

std::optional<AudioError> check(const audio::FrameSource& audio, std::uint16_t bits) {
    if (bits != 16 && bits != 24) {
        return AudioError::invalid("FLAC is written at 16 or 24 bits");
    }
    if (audio.channel_count() < 1 || audio.channel_count() > 8) {
        return AudioError::invalid("FLAC holds 1 to 8 channels");
    }
    if (audio.sample_rate() < 1 || audio.sample_rate() > MAX_SAMPLE_RATE) {
        return AudioError::invalid("sample rate FLAC cannot hold");
    }
    return std::nullopt;
}

// The comments (tags and chapters; FLAC carries the picture in a block of its
// own), then the picture; blocks too long for their length field are left out.
std::vector<MetadataBlock> metadata_blocks(const ExportMeta& meta,
                                           std::span<const Chapter> chapters) {
    std::vector<MetadataBlock> blocks;
    const auto comments = comment_list(meta, chapters, nullptr);
    if (!comments.empty()) {
        blocks.push_back({BlockType::VorbisComment, comment_header_body(comments)});
    }
    if (meta.picture) {
        blocks.push_back(
            {BlockType::Picture, picture_block(*meta.picture->bytes, meta.picture->format)});
    }
    std::erase_if(blocks,
                  [](const MetadataBlock& block) { return block.body.size() > MAX_BLOCK_LENGTH; });
    return blocks;
}

// `lead` is the block type, with `kLastBlock` added on the last block.
void push_block_header(std::vector<std::uint8_t>& out, std::uint8_t lead, std::size_t length) {
    out.push_back(lead);
    out.push_back(static_cast<std::uint8_t>(length >> 16));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
}

struct StreamFacts {
    std::uint32_t sample_rate = 0;
    std::size_t channels = 0;
    std::uint16_t bits = 0;
    std::uint64_t frames = 0;
    std::uint32_t min_frame_bytes = 0;
    std::uint32_t max_frame_bytes = 0;
    Md5::Digest md5{};
};

// Fields most significant bit first.
class FieldPacker {
public:
    void put(std::uint64_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            const auto bit = static_cast<std::uint8_t>((value >> i) & 1);
            bytes_[used_ / 8] |= static_cast<std::uint8_t>(bit << (7 - used_ % 8));
            ++used_;
        }
    }
    const std::array<std::uint8_t, STREAM_INFO_LENGTH>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, STREAM_INFO_LENGTH> bytes_{};
    std::size_t used_ = 0;
};

std::array<std::uint8_t, STREAM_INFO_LENGTH> stream_info(const StreamFacts& facts) {
    FieldPacker packer;
    packer.put(FLAC_BLOCK_FRAMES, 16);
    packer.put(FLAC_BLOCK_FRAMES, 16);
    packer.put(facts.min_frame_bytes, 24);
    packer.put(facts.max_frame_bytes, 24);
    packer.put(facts.sample_rate, 20);
    packer.put(facts.channels - 1, 3);
    packer.put(facts.bits - 1u, 5);
    packer.put(facts.frames, 36);
    auto bytes = packer.bytes();
    std::ranges::copy(facts.md5, bytes.end() - 16);
    return bytes;
}

std::vector<std::uint8_t> stream_head(const StreamFacts& facts,
                                      std::span<const MetadataBlock> blocks) {
    std::vector<std::uint8_t> head = {'f', 'L', 'a', 'C'};
    push_block_header(head, blocks.empty() ? LAST_BLOCK : 0, STREAM_INFO_LENGTH);
    const auto info = stream_info(facts);
    head.insert(head.end(), info.begin(), info.end());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto type = static_cast<std::uint8_t>(blocks[i].type);
        const bool last = i + 1 == blocks.size();
        push_block_header(head, static_cast<std::uint8_t>(type | (last ? LAST_BLOCK : 0)),
                          blocks[i].body.size());
        head.insert(head.end(), blocks[i].body.begin(), blocks[i].body.end());
    }
    return head;
}

// A run of consecutive blocks: their integer samples, the same samples as
// the MD5 digest reads them, then their frames.
struct Window {
    std::size_t first_block = 0;
    std::size_t blocks = 0;
    std::vector<std::vector<std::int32_t>> samples;  // per channel, from the first block on
    std::vector<std::uint8_t> interleaved;  // little-endian, frame by frame, channels in order
    std::size_t interleaved_length = 0;
    std::vector<std::vector<std::uint8_t>> frames;  // per block
};

// Turns the float samples into integers in time order, one dither state for
// the whole file, and lays them out as STREAMINFO's digest covers them.
class Quantizer {
public:
    Quantizer(audio::FrameSource& audio, std::uint16_t bits, Dithering dither)
        : audio_(audio), dither_(pcm::Dither::start(bits, dither)) {}

    void fill(Window& window) {
        const std::size_t channels = audio_.channel_count();
        const std::uint64_t first = window.first_block * FLAC_BLOCK_FRAMES;
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(window.blocks * FLAC_BLOCK_FRAMES, audio_.frames() - first));
        std::array<std::int32_t*, 8> out{};
        for (std::size_t c = 0; c < channels; ++c) {
            window.samples[c].resize(count);
            out[c] = window.samples[c].data();
        }
        pcm::quantize_frames(audio_.at(first, count), 0, count, dither_,
                             std::span(out.data(), channels));
        interleave(window, std::span(out.data(), channels), count);
    }

private:
    // Each sample goes in as four little-endian bytes, the next one
    // overwriting what lies beyond its own width, so one spare byte follows.
    void interleave(Window& window, std::span<std::int32_t* const> channels, std::size_t count) {
        const std::size_t bytes = dither_.bits / 8u;
        window.interleaved.resize(count * channels.size() * bytes + sizeof(std::uint32_t));
        std::uint8_t* to = window.interleaved.data();
        for (std::size_t i = 0; i < count; ++i) {
            for (std::int32_t* const channel : channels) {
                auto value = static_cast<std::uint32_t>(channel[i]);
                if constexpr (std::endian::native == std::endian::big) {
                    value = std::byteswap(value);
                }
                std::memcpy(to, &value, sizeof value);
                to += bytes;
            }
        }
        window.interleaved_length = count * channels.size() * bytes;
    }

private:
    audio::FrameSource& audio_;
    pcm::Dither dither_;
};

void encode_window(Window& window, std::uint16_t bits) {
    base::par::for_chunks(0, window.blocks, [&](std::size_t first, std::size_t last) {
        FlacScratch scratch;
        std::array<std::span<const std::int32_t>, 8> block{};
        const std::size_t channels = window.samples.size();
        for (std::size_t b = first; b < last; ++b) {
            const std::size_t start = b * FLAC_BLOCK_FRAMES;
            const std::size_t length =
                std::min(FLAC_BLOCK_FRAMES, window.samples[0].size() - start);
            for (std::size_t c = 0; c < channels; ++c) {
                block[c] = std::span(window.samples[c]).subspan(start, length);
            }
            encode_flac_frame(std::span(block.data(), channels), bits, window.first_block + b,
                              scratch, window.frames[b]);
        }
    });
}

// Blocks per window: enough for every worker to take several, few enough
// that three windows stay small.
std::size_t window_blocks() {
    return std::clamp<std::size_t>(4 * base::par::thread_count(), 8, 128);
}

// The frames of the whole file, a window at a time through three windows:
// step s quantizes window s, digests window s - 1 and writes window s - 2,
// each in order on a side of its own, while the pool encodes window s - 1.
class FramePipeline {
public:
    FramePipeline(audio::FrameSource& audio, std::uint16_t bits, Dithering dither, Md5& md5,
                  ByteSink& sink)
        : bits_(bits),
          blocks_(static_cast<std::size_t>((audio.frames() + FLAC_BLOCK_FRAMES - 1) /
                                           FLAC_BLOCK_FRAMES)),
          per_window_(window_blocks()),
          windows_((blocks_ + per_window_ - 1) / per_window_),
          quantizer_(audio, bits, dither),
          md5_(md5),
          sink_(sink) {
        for (auto& window : ring_) {
            window.samples.resize(audio.channel_count());
            window.frames.resize(per_window_);
        }
    }

    // The shortest and longest frame in bytes (0 without frames).
    std::expected<std::pair<std::uint32_t, std::uint32_t>, AudioError> run() {
        for (std::size_t step = 0; step < windows_ + 2 && !failed(); ++step) {
            base::par::join(
                [&] { base::par::join([&] { quantize(step); }, [&] { digest(step - 1); }); },
                [&] { base::par::join([&] { write(step - 2); }, [&] { encode(step - 1); }); });
        }
        if (digest_failed_) {
            return std::unexpected(digest_error());
        }
        if (write_failure_) {
            return std::unexpected(*write_failure_);
        }
        if (blocks_ == 0) {
            return std::pair<std::uint32_t, std::uint32_t>{0, 0};
        }
        return std::pair{min_bytes_, max_bytes_};
    }

    static AudioError digest_error() {
        return AudioError::codec("the MD5 digest of FLAC files failed");
    }

private:
    // A window index that has run off either end (steps reach two past the
    // last window, and below 0 as the unsigned wrap) names nothing to do.
    Window* window(std::size_t index) {
        return index < windows_ ? &ring_[index % ring_.size()] : nullptr;
    }

    bool failed() const { return digest_failed_ || write_failure_.has_value(); }

    void quantize(std::size_t index) {
        if (Window* w = window(index)) {
            w->first_block = index * per_window_;
            w->blocks = std::min(per_window_, blocks_ - w->first_block);
            quantizer_.fill(*w);
        }
    }

    void digest(std::size_t index) {
        if (Window* w = window(index)) {
            if (!md5_.update(std::span(w->interleaved).first(w->interleaved_length))) {
                digest_failed_ = true;
            }
        }
    }

    void encode(std::size_t index) {
        if (Window* w = window(index)) {
            encode_window(*w, bits_);
        }
    }

    void write(std::size_t index) {
        Window* w = window(index);
        for (std::size_t b = 0; w != nullptr && b < w->blocks; ++b) {
            const auto& frame = w->frames[b];
            const auto length =
                static_cast<std::uint32_t>(std::min<std::size_t>(frame.size(), MAX_BLOCK_LENGTH));
            min_bytes_ = std::min(min_bytes_, length);
            max_bytes_ = std::max(max_bytes_, length);
            if (auto written = write_bytes(sink_, frame); !written) {
                write_failure_ = written.error();
                return;
            }
        }
    }

    std::uint16_t bits_;
    std::size_t blocks_;
    std::size_t per_window_;
    std::size_t windows_;
    std::array<Window, 3> ring_;
    Quantizer quantizer_;
    Md5& md5_;
    ByteSink& sink_;
    // Each side has its own outcome, so that no two sides write one value.
    bool digest_failed_ = false;
    std::optional<AudioError> write_failure_;
    std::uint32_t min_bytes_ = UINT32_MAX;
    std::uint32_t max_bytes_ = 0;
};

}  // namespace

std::expected<void, AudioError> write_flac(ByteSink& sink, audio::FrameSource& audio,
                                           std::uint16_t bits, const ExportMeta& meta,
                                           std::span<const Chapter> chapters) {
    if (auto refused = check(audio, bits)) {
        return std::unexpected(*refused);
    }
    auto md5 = Md5::start();
    if (!md5) {
        return std::unexpected(AudioError::codec("the MD5 digest of FLAC files is missing"));
    }
    StreamFacts facts{audio.sample_rate(), audio.channel_count(), bits, audio.frames(), 0, 0, {}};
    const auto blocks = metadata_blocks(meta, chapters);
    if (auto written = write_bytes(sink, stream_head(facts, blocks)); !written) {
        return written;
    }

    FramePipeline frames(audio, bits, meta.dither, *md5, sink);
    const auto sizes = VANTRO_TRY(frames.run());
    const auto sum = md5->finish();
    if (!sum) {
        return std::unexpected(FramePipeline::digest_error());
    }
    facts.md5 = *sum;
    std::tie(facts.min_frame_bytes, facts.max_frame_bytes) = sizes;
    const auto info = stream_info(facts);
    if (auto patched = sink.overwrite(STREAM_INFO_OFFSET, info); !patched) {
        return std::unexpected(AudioError::file(patched.error()));
    }
    return {};
}

}  // namespace codec
