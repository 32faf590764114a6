/*
 * Writes sound as a big-endian AIFF file, or as AIFF-C when the samples are 32-bit float.
 * write_aiff works out all sizes first, so the header goes out complete, the samples are streamed
 * after it and the sink never has to go back. The helpers build the chunks in memory, and lengths
 * that do not fit the 32-bit size fields are refused before anything is written.
 */
#include "sound/codecs/export/aiff_writer.hpp"

#include <bit>
#include <limits>
#include <string_view>
#include <vector>

#include "sound/codecs/export/sample_stream.hpp"

namespace codec::aiff {
namespace {

using audio::AudioError;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t K_MAX_SIZE = 0xFFFFFFFFu;
constexpr std::uint32_t AIFC_VERSION = 0xA2805140u;
constexpr std::string_view FLOAT_NAME = "32-bit float";

// Writes the lowest `bytes` bytes, highest first: 0x1234 in two bytes gives 0x12, 0x34. Higher
// bits are dropped, so callers check ranges beforehand.
void push_be(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void push_text(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Gives 18 bytes for integer samples and 36 for float, which adds the compression type and its
// name.
Bytes comm_data(const audio::FrameSource& audio, PcmFormat pcm) {
    Bytes data;
    push_be(data, audio.channel_count(), 2);
    push_be(data, audio.frames(), 4);
    push_be(data, bits_per_sample(pcm), 2);
    const auto rate = extended_rate(audio.sample_rate());
    data.insert(data.end(), rate.begin(), rate.end());
    if (pcm == PcmFormat::F32) {
        push_text(data, "fl32");
        data.push_back(static_cast<std::uint8_t>(FLOAT_NAME.size()));
        push_text(data, FLOAT_NAME);
        data.push_back(0);  // makes the Pascal string's size even
    }
    return data;
}

void push_chunk(Bytes& out, std::string_view id, const Bytes& data) {
    push_text(out, id);
    // The size leaves out the pad byte: three bytes of data are stored with size 3 but take up
    // four.
    push_be(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) {
        out.push_back(0);
    }
}

}  // namespace

std::array<std::uint8_t, 10> extended_rate(std::uint32_t rate) {
    std::array<std::uint8_t, 10> bytes{};
    // Zero has no leading one bit to normalize and would make the shift below 64, so it stays all
    // zero bytes.
    if (rate == 0) {
        return bytes;
    }
    // For 44100, n is 15, the exponent 16398 (0x400E) and the mantissa starts with 0xAC44, its top
    // bit set.
    const int n = std::bit_width(rate) - 1;
    const std::uint16_t exponent = static_cast<std::uint16_t>(16383 + n);
    const std::uint64_t mantissa = static_cast<std::uint64_t>(rate) << (63 - n);
    bytes[0] = static_cast<std::uint8_t>(exponent >> 8);
    bytes[1] = static_cast<std::uint8_t>(exponent);
    for (int i = 0; i < 8; ++i) {
        bytes[2 + i] = static_cast<std::uint8_t>(mantissa >> (8 * (7 - i)));
    }
    return bytes;
}

std::expected<void, AudioError> write_aiff(ByteSink& sink, audio::FrameSource& audio, PcmFormat pcm,
                                           Dithering dither) {
    if (audio.channel_count() > std::numeric_limits<std::uint16_t>::max()) {
        return std::unexpected(AudioError::invalid("too many channels"));
    }
    if (audio.frames() > K_MAX_SIZE) {
        return std::unexpected(AudioError::limit("too long for AIFF"));
    }
    const bool aifc = pcm == PcmFormat::F32;
    const Bytes comm = comm_data(audio, pcm);
    // The two checks above keep this product far from overflowing 64 bits.
    const std::uint64_t data_size = audio.channel_count() * audio.frames() * bytes_per_sample(pcm);
    const bool odd = data_size % 2 != 0;
    // Counts everything after the FORM size field. Stereo 16-bit sound of 1000 frames gives 4 + 8
    // + 18 + 8 + 8 + 4000 = 4046.
    const std::uint64_t form_size =
        4 + 8 + comm.size() + comm.size() % 2 + 8 + 8 + data_size + (odd ? 1 : 0) + (aifc ? 12 : 0);
    if (form_size > K_MAX_SIZE) {
        return std::unexpected(AudioError::limit("AIFF files cannot pass 4 GB"));
    }

    Bytes head;
    push_text(head, "FORM");
    push_be(head, form_size, 4);
    push_text(head, aifc ? "AIFC" : "AIFF");
    if (aifc) {
        Bytes version;
        push_be(version, AIFC_VERSION, 4);
        push_chunk(head, "FVER", version);
    }
    push_chunk(head, "COMM", comm);
    push_text(head, "SSND");
    push_be(head, 8 + data_size, 4);
    push_be(head, 0, 8);  // offset and block size
    if (auto written = write_bytes(sink, head); !written) {
        return written;
    }
    // Has to deliver exactly data_size bytes, since the sizes are already written.
    if (auto samples = write_samples(sink, audio, pcm, dither, std::endian::big); !samples) {
        return samples;
    }
    if (!odd) {
        return {};
    }
    const std::uint8_t pad = 0;
    return write_bytes(sink, std::span(&pad, 1));
}

}  // namespace codec::aiff
