/*
 * Assembles a WAV file in memory except for the samples, which are streamed. `write_wav` builds
 * the chunks before the data in `head_part` and the markers and tags in `markers_and_tags`,
 * because the RIFF size at the very front counts them both. Only when that total fits 32 bits does
 * it write the header, the samples, a pad byte if needed and the tail, in this order. Cue points
 * and their texts are tied together by ids, counted from 1 in the order of the markers.
 */
#include "sound/codecs/export/wav_writer.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "sound/codecs/export/sample_stream.hpp"

namespace codec::wav {
namespace {

using audio::AudioError;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t MAX_CHUNK_SIZE = 0xFFFFFFFFu;
constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT without their first byte, in file order.
constexpr std::array<std::uint8_t, 15> SUB_FORMAT_TAIL = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Clamps instead of wrapping: 2^32 becomes 0xFFFFFFFF, where a plain cast would give 0.
std::uint32_t saturate_u32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, MAX_CHUNK_SIZE));
}

bool is_extensible(const audio::FrameSource& audio) {
    return audio.channel_count() > 2;
}

Bytes fmt_chunk(const audio::FrameSource& audio, PcmFormat pcm) {
    const auto channels = static_cast<std::uint16_t>(audio.channel_count());
    const std::uint16_t bits = bits_per_sample(pcm);
    const bool extensible = is_extensible(audio);
    const std::uint16_t tag =
        extensible ? FORMAT_EXTENSIBLE : (pcm == PcmFormat::F32 ? FORMAT_FLOAT : FORMAT_PCM);
    const auto block_align =
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(bits * channels) / 8);
    // The data comes to 16 bytes for integer PCM, 18 for float and 40 for the extensible format.
    Bytes data;
    riff::push_u16_le(data, tag);
    riff::push_u16_le(data, channels);
    riff::push_u32_le(data, audio.sample_rate());
    riff::push_u32_le(data, audio.sample_rate() * block_align);
    riff::push_u16_le(data, block_align);
    riff::push_u16_le(data, bits);
    if (extensible) {
        // The extension is 22 bytes: 2 for the valid bits, 4 for the speaker mask and 16 for the
        // sub-format.
        riff::push_u16_le(data, 22);
        riff::push_u16_le(data, bits);
        riff::push_u32_le(data, 0);  // no speaker positions
        // The sub-format's first byte is the plain format code, which the extensible tag has
        // displaced; the other 15 bytes are the same for both.
        data.push_back(pcm == PcmFormat::F32 ? FORMAT_FLOAT : FORMAT_PCM);
        data.insert(data.end(), SUB_FORMAT_TAIL.begin(), SUB_FORMAT_TAIL.end());
    } else if (pcm == PcmFormat::F32) {
        // Formats other than integer PCM carry the extension size, here 0.
        riff::push_u16_le(data, 0);
    }
    Bytes chunk;
    riff::push_chunk(chunk, riff::chunk_id("fmt "), data);
    return chunk;
}

// Files whose format tag is not plain integer PCM (float, extensible) carry
// the frame count in a "fact" chunk, which their readers expect.
void push_fact(Bytes& out, const audio::FrameSource& audio) {
    Bytes data;
    // This runs before the total size is checked, so the frame count may still exceed 32 bits
    // here.
    riff::push_u32_le(data, saturate_u32(audio.frames()));
    riff::push_chunk(out, riff::chunk_id("fact"), data);
}

std::expected<Bytes, AudioError> head_part(const audio::FrameSource& audio, PcmFormat pcm,
                                           std::span<const CarriedChunk> kept) {
    Bytes head = fmt_chunk(audio, pcm);
    if (pcm == PcmFormat::F32 || is_extensible(audio)) {
        push_fact(head, audio);
    }
    for (const auto& chunk : kept) {
        // `push_chunk` would cut a longer size to 32 bits, so the check has to come first. A chunk
        // that passes still counts toward the limit in `write_wav`.
        if (chunk.bytes.size() > MAX_CHUNK_SIZE) {
            return std::unexpected(AudioError::invalid("a kept chunk is too large"));
        }
        riff::push_chunk(head, chunk.id, chunk.bytes);
    }
    return head;
}

void push_cue_points(Bytes& out, const std::vector<Marker>& markers) {
    // Each point takes 24 bytes after the 4-byte count, so two markers give 4 + 2 * 24 = 52 bytes
    // of data.
    Bytes cue;
    riff::push_u32_le(cue, static_cast<std::uint32_t>(markers.size()));
    std::uint32_t cue_id = 1;
    for (const auto& marker : markers) {
        const std::uint32_t position = saturate_u32(marker.start);
        riff::push_u32_le(cue, cue_id++);
        riff::push_u32_le(cue, position);
        riff::push_id(cue, riff::chunk_id("data"));
        riff::push_u32_le(cue, 0);  // chunk start
        riff::push_u32_le(cue, 0);  // block start
        riff::push_u32_le(cue, position);
    }
    riff::push_chunk(out, riff::chunk_id("cue "), cue);
}

void push_labelled_text(Bytes& out, riff::ChunkId id, std::uint32_t cue_id, std::string_view text) {
    Bytes data;
    riff::push_u32_le(data, cue_id);
    // The name "Hi" becomes 3 bytes with its NUL, so the data is 7 bytes long and `push_chunk`
    // pads it.
    const Bytes bytes = riff::text_bytes(text);
    data.insert(data.end(), bytes.begin(), bytes.end());
    riff::push_chunk(out, id, data);
}

void push_region(Bytes& out, std::uint32_t cue_id, std::uint64_t length) {
    Bytes data;
    riff::push_u32_le(data, cue_id);
    riff::push_u32_le(data, saturate_u32(length));
    riff::push_id(data, riff::chunk_id("rgn "));
    for (int field = 0; field < 4; ++field) {
        riff::push_u16_le(data, 0);  // country, language, dialect, code page
    }
    riff::push_chunk(out, riff::chunk_id("ltxt"), data);
}

// Every label comes first: common readers stop taking labels at the first
// note or region.
void push_marker_texts(Bytes& out, const std::vector<Marker>& markers) {
    Bytes list;
    riff::push_id(list, riff::chunk_id("adtl"));
    std::uint32_t cue_id = 1;
    for (const auto& marker : markers) {
        // A marker without a name still gets a label, holding just the NUL.
        push_labelled_text(list, riff::chunk_id("labl"), cue_id++, marker.name);
    }
    cue_id = 1;
    for (const auto& marker : markers) {
        if (!marker.note.empty()) {
            push_labelled_text(list, riff::chunk_id("note"), cue_id, marker.note);
        }
        if (marker.length != 0) {
            push_region(list, cue_id, marker.length);
        }
        // Advances even for a marker with no note and no length; otherwise later texts would point
        // at the wrong cue.
        ++cue_id;
    }
    riff::push_chunk(out, riff::chunk_id("LIST"), list);
}

void push_info(Bytes& out, const ExportMeta& meta) {
    Bytes list;
    riff::push_id(list, riff::chunk_id("INFO"));
    const std::array<std::pair<riff::ChunkId, const std::string*>, 4> tags = {{
        {riff::chunk_id("INAM"), &meta.title},
        {riff::chunk_id("IART"), &meta.artist},
        {riff::chunk_id("IPRD"), &meta.album},
        {riff::chunk_id("ICMT"), &meta.comment},
    }};
    for (const auto& [id, text] : tags) {
        if (!text->empty()) {
            riff::push_chunk(list, id, riff::text_bytes(*text));
        }
    }
    riff::push_chunk(out, riff::chunk_id("LIST"), list);
}

Bytes markers_and_tags(const ExportMeta& meta) {
    Bytes tail;
    if (!meta.markers.empty()) {
        push_cue_points(tail, meta.markers);
        push_marker_texts(tail, meta.markers);
    }
    // The picture itself never goes into a WAV file, but it still asks for the
    // (then empty) INFO list.
    if (meta.has_tags() || meta.picture) {
        push_info(tail, meta);
    }
    return tail;
}

}  // namespace

std::expected<void, AudioError> write_wav(ByteSink& sink, audio::FrameSource& audio, PcmFormat pcm,
                                          const ExportMeta& meta,
                                          std::span<const CarriedChunk> kept) {
    // "fmt " stores the channel count in 16 bits, so a larger one is refused before the cast
    // there.
    if (audio.channel_count() > std::numeric_limits<std::uint16_t>::max()) {
        return std::unexpected(AudioError::invalid("too many channels"));
    }
    auto head = VANTRO_TRY(head_part(audio, pcm, kept));
    const std::uint64_t data_size = audio.channel_count() * audio.frames() * bytes_per_sample(pcm);
    // 24-bit mono with 3 frames has 9 data bytes and needs a pad; the pad counts in the RIFF size
    // but not in the "data" size.
    const bool odd = data_size % 2 != 0;
    Bytes tail = markers_and_tags(meta);
    if (data_size == 0) {
        // Readers take an empty "data" chunk to run to the end of the file,
        // so nothing may follow it.
        head.insert(head.end(), tail.begin(), tail.end());
        // These bytes are now part of `head`; left in place they would be counted twice and
        // written again at the end.
        tail.clear();
    }
    // The 4 is "WAVE" and the 8 the "data" id and size; the 8 bytes of "RIFF" and this field
    // itself are left out. Two 16-bit stereo frames without extras give 4 + 24 + 8 + 8 = 44, in a
    // 52-byte file.
    const std::uint64_t riff_size = 4 + head.size() + 8 + data_size + (odd ? 1 : 0) + tail.size();
    if (riff_size > MAX_CHUNK_SIZE) {
        return std::unexpected(
            AudioError::limit("WAV files cannot pass 4 GB; choose FLAC or a shorter range"));
    }

    Bytes start;
    riff::push_id(start, riff::chunk_id("RIFF"));
    riff::push_u32_le(start, static_cast<std::uint32_t>(riff_size));
    riff::push_id(start, riff::chunk_id("WAVE"));
    start.insert(start.end(), head.begin(), head.end());
    riff::push_id(start, riff::chunk_id("data"));
    riff::push_u32_le(start, static_cast<std::uint32_t>(data_size));
    if (auto written = write_bytes(sink, start); !written) {
        return written;
    }
    if (auto samples = write_samples(sink, audio, pcm, meta.dither, std::endian::little);
        !samples) {
        return samples;
    }
    // The pad has to precede the tail so that its first chunk starts at an even offset.
    if (odd) {
        const std::uint8_t pad = 0;
        if (auto written = write_bytes(sink, std::span(&pad, 1)); !written) {
            return written;
        }
    }
    return tail.empty() ? std::expected<void, AudioError>() : write_bytes(sink, tail);
}

}  // namespace codec::wav
