#pragma once
// The demuxing and decoding library (FFmpeg) behind the decoders' seam: a
// container opened over a byte source, its packets, and a decoder that turns
// them into planar float blocks.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/codecs/decode/byte_source.hpp"
#include "sound/codecs/decode/ogg_pages.hpp"
#include "sound/codecs/decode/packet_decoding.hpp"

struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace codec {

// A library error code as a failure of its kind, with a text in our words
// that names `what` the library was reading ("the MP4 file's header"); the
// library's own text goes to the log.
FacilityError facility_error(int code, std::string_view what);

class MediaInput {
public:
    // Probes the bytes (the extension, when given, is a hint) and opens the
    // container. Only the audio containers the program reads are accepted,
    // and a container can never open other files or addresses.
    static std::expected<MediaInput, FacilityError> open(ByteSource& source,
                                                         std::optional<std::string_view> hint);
    MediaInput(MediaInput&&) noexcept;
    MediaInput& operator=(MediaInput&&) = delete;
    ~MediaInput();

    AVFormatContext* context() const { return context_; }
    // Where the library stands in the source, for reading the source
    // otherwise and putting it back.
    std::uint64_t source_position() const;
    // A library error code of this input as a failure, an input/output
    // failure where the byte source failed.
    FacilityError failure(int code, std::string_view what) const;
    // "the MP4 file", and the like.
    std::string file_name() const;

private:
    struct Bridge;

    MediaInput(std::unique_ptr<Bridge> bridge, AVFormatContext* context);

    std::unique_ptr<Bridge> bridge_;
    AVFormatContext* context_ = nullptr;
};

// The container's packets in file order, marked by whether they belong to
// the chosen track; trims come from the container's skip counts.
class MediaPackets final : public PacketSource {
public:
    MediaPackets(const MediaInput& input, int track);
    // The damaged pages found in an Ogg file, told in their places among
    // the packets, and the chosen track's lost pages, told by the edges of
    // each loss: it begins after the last packet that ends on the page
    // before it (a packet running on into the loss is dropped, the library
    // would join it to bytes of another packet), and ends after the last
    // packet that ends on the first page after it that states a granule
    // position. The chosen track's stream ending before its last good page
    // is a failure, never the end of the file.
    void tell_damage(OggPageScan scan);
    ~MediaPackets() override;
    MediaPackets(const MediaPackets&) = delete;
    MediaPackets& operator=(const MediaPackets&) = delete;

    std::expected<std::optional<Packet>, FacilityError> next() override;
    // The packet last read, as the library holds it.
    const AVPacket& current() const { return *packet_; }

private:
    std::expected<void, FacilityError> read_ahead();
    // The edge of a loss due before the held packet, if one is.
    std::optional<LossEdge> loss_edge(std::uint64_t place);
    // Whether the packet at `place` is the one that runs on from `page`.
    bool runs_on_from(const OggPageFacts& page, std::uint64_t place) const;

    const MediaInput& input_;
    int track_;
    AVPacket* packet_;
    // `packet_` holds a packet read but not given yet.
    bool held_ = false;
    bool ended_ = false;
    std::vector<std::uint64_t> damaged_at_;
    std::size_t damage_told_ = 0;
    std::optional<std::uint64_t> last_sound_page_;
    std::optional<std::uint64_t> last_chosen_position_;
    std::vector<OggLoss> losses_;
    std::size_t loss_told_ = 0;
    bool in_loss_ = false;
    // The chosen track's packets so far that began on the page at
    // `last_chosen_position_`.
    std::uint32_t packets_on_page_ = 0;
};

// Decoded frames as blocks: float and 16- and 32-bit integer samples,
// planar or interleaved, are read where the frame holds them; the library
// converts other formats to planar float first.
class FrameBlocks {
public:
    FrameBlocks();
    ~FrameBlocks();
    FrameBlocks(const FrameBlocks&) = delete;
    FrameBlocks& operator=(const FrameBlocks&) = delete;

    // The frame's samples; the block stays valid until the next call and
    // while the frame is left as it is.
    std::expected<Block, FacilityError> view(const AVFrame& frame);
    // The frame converted by the library whatever its format, into a
    // scratch buffer kept across calls.
    std::expected<Block, FacilityError> convert(const AVFrame& frame);

private:
    std::expected<void, FacilityError> prepare_converter(int format, int channel_count, int rate);

    SwrContext* converter_ = nullptr;
    // The input format the converter was set up for.
    int converter_format_ = -1;
    int converter_channels_ = 0;
    int converter_rate_ = 0;
    std::vector<float> scratch_;
    std::vector<std::uint8_t*> converted_channels_;
    std::vector<const void*> channels_;
};

// A library decoder whose output becomes blocks.
class MediaDecoder final : public BlockDecoder {
public:
    // Decodes the packets that `packets` reads for its track.
    static std::expected<std::unique_ptr<MediaDecoder>, FacilityError> open(
        const AVCodecParameters& parameters, const MediaPackets& packets);
    ~MediaDecoder() override;
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    std::expected<void, FacilityError> send(const Packet* packet) override;
    std::expected<std::optional<Block>, FacilityError> receive() override;

private:
    struct State;
    explicit MediaDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace codec
