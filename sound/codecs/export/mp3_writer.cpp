#include "sound/codecs/export/mp3_writer.hpp"

#include "base/endian.hpp"
#include "base/expected.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/codecs/export/encoder_input.hpp"
#include "sound/codecs/export/id3_tag.hpp"
#include "sound/codecs/export/lame_search.hpp"

namespace codec {
namespace {

using audio::AudioError;

constexpr std::array<std::uint32_t, 9> LAME_RATES = {8000,  11025, 12000, 16000, 22050,
                                                     24000, 32000, 44100, 48000};
constexpr std::size_t K_BLOCK_FRAMES = 8192;
constexpr std::size_t OUTPUT_CAPACITY = 17440;
constexpr std::size_t LAME_TAG_CAPACITY = 2880;
constexpr int QUALITY = 2;
constexpr int JOINT_STEREO = 1;
constexpr int MONO = 3;

// Frees the encoder state on every path.
class Encoder {
public:
    Encoder(const lame::EntryPoints& entry, lame::Handle state) : entry_(entry), state_(state) {}
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() { entry_.close(state_); }
    lame::Handle get() const { return state_; }

private:
    const lame::EntryPoints& entry_;
    lame::Handle state_;
};

AudioError lame_error(int code) {
    return AudioError::encoder("LAME error " + std::to_string(code));
}

std::expected<void, AudioError> configure(const lame::EntryPoints& entry, lame::Handle state,
                                          const audio::AudioBuffer& working, std::uint32_t kbps) {
    const bool mono = working.channel_count() == 1;
    entry.set_num_channels(state, mono ? 1 : 2);
    entry.set_in_samplerate(state, static_cast<int>(working.sample_rate()));
    entry.set_brate(state, static_cast<int>(std::clamp<std::uint32_t>(kbps, 32, 320)));
    entry.set_quality(state, QUALITY);
    entry.set_mode(state, mono ? MONO : JOINT_STEREO);
    if (entry.init_params(state) < 0) {
        return std::unexpected(AudioError::encoder("LAME refused the settings"));
    }
    return {};
}

// One block of a channel for the library; a NaN or infinity would stay in
// its filters and spoil the rest of the stream, so it becomes silence.
void copy_finite(std::span<const float> samples, std::vector<float>& block) {
    block.resize(samples.size());
    std::ranges::transform(samples, block.begin(),
                           [](float sample) { return std::isfinite(sample) ? sample : 0.0f; });
}

std::expected<std::vector<std::uint8_t>, AudioError> encode_stream(
    const lame::EntryPoints& entry, lame::Handle state, const audio::AudioBuffer& working) {
    const std::size_t right_channel = working.channel_count() > 1 ? 1 : 0;
    audio::FrameWindow window(working);
    std::vector<std::uint8_t> stream;
    stream.reserve(static_cast<std::size_t>(working.frames() / 4 + 8192));
    std::array<unsigned char, OUTPUT_CAPACITY> output{};
    auto append = [&](int length) -> std::expected<void, AudioError> {
        if (length < 0) {
            return std::unexpected(lame_error(length));
        }
        stream.insert(stream.end(), output.begin(), output.begin() + length);
        return {};
    };
    std::vector<float> left_block;
    std::vector<float> right_block;
    const auto frames = static_cast<std::size_t>(working.frames());
    for (std::size_t start = 0; start < frames; start += K_BLOCK_FRAMES) {
        const std::size_t count = std::min(K_BLOCK_FRAMES, frames - start);
        const auto spans = window.at(start, count);
        copy_finite(spans[0], left_block);
        copy_finite(spans[right_channel], right_block);
        const int length = entry.encode_buffer_ieee_float(
            state, left_block.data(), right_block.data(), static_cast<int>(count), output.data(),
            static_cast<int>(output.size()));
        VANTRO_TRY(append(length));
    }
    const int flushed = entry.encode_flush(state, output.data(), static_cast<int>(output.size()));
    VANTRO_TRY(append(flushed));
    return stream;
}

// The final LAME tag frame (encoder delay, padding, lengths) over the
// placeholder frame the library put first.
void patch_lame_tag(const lame::EntryPoints& entry, lame::Handle state,
                    std::vector<std::uint8_t>& stream) {
    if (entry.get_lametag_frame == nullptr) {
        return;
    }
    std::array<unsigned char, LAME_TAG_CAPACITY> frame{};
    const std::size_t length = entry.get_lametag_frame(state, frame.data(), frame.size());
    if (length >= 1 && length <= frame.size() && length <= stream.size()) {
        std::copy_n(frame.begin(), length, stream.begin());
    }
}

// Frames of silence an empty export is encoded from: readers want two audio
// frames after the tag frame, and LAME makes them of this much.
constexpr std::size_t EMPTY_INPUT_FRAMES = 1152;

// CRC-16 with the polynomial 0x8005, bits reflected, as the LAME tag's
// checksum of the first 190 bytes of its frame.
std::uint16_t lame_tag_crc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// Makes the LAME tag of a stream encoded from silence say that nothing of
// it is sound: the padding it states covers every frame after the delay.
// Without a LAME tag the stream is left as it is.
void state_no_sound(std::vector<std::uint8_t>& stream) {
    constexpr std::size_t tag_crc_at = 190;
    if (stream.size() < tag_crc_at + 2) {
        return;
    }
    const std::span<const std::uint8_t> frame(stream.data(), tag_crc_at);
    // The tag follows the frame header and side information: 36 bytes at
    // most.
    std::size_t tag = 0;
    const auto names_tag = [&](std::size_t at) {
        const auto name = frame.subspan(at, 4);
        return std::ranges::equal(name, std::string_view("Info")) ||
               std::ranges::equal(name, std::string_view("Xing"));
    };
    while (tag <= 36 && !names_tag(tag)) {
        ++tag;
    }
    if (tag > 36 || (base::endian::be32(frame, tag + 4) & 0x0f) != 0x0f) {
        return;
    }
    const std::uint32_t frames = base::endian::be32(frame, tag + 8);
    // MPEG-1 frames hold 1152 samples, MPEG-2 and 2.5 frames 576.
    const std::uint32_t samples_per_frame = ((frame[1] >> 3) & 3) == 3 ? 1152 : 576;
    const std::size_t delay_at = tag + 120 + 21;
    if (delay_at + 3 + 10 != tag_crc_at) {
        return;
    }
    const std::uint32_t delay =
        static_cast<std::uint32_t>(frame[delay_at]) << 4 | frame[delay_at + 1] >> 4;
    const std::uint64_t padding = static_cast<std::uint64_t>(frames) * samples_per_frame - delay;
    if (frames == 0 || padding > 0xfff) {
        return;
    }
    stream[delay_at + 1] = static_cast<std::uint8_t>((delay & 0x0f) << 4 | padding >> 8);
    stream[delay_at + 2] = static_cast<std::uint8_t>(padding & 0xff);
    const std::uint16_t crc = lame_tag_crc(frame);
    stream[tag_crc_at] = static_cast<std::uint8_t>(crc >> 8);
    stream[tag_crc_at + 1] = static_cast<std::uint8_t>(crc & 0xff);
}

std::expected<void, AudioError> write_all(ByteSink& sink, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    if (auto written = sink.write_all(bytes); !written) {
        return std::unexpected(AudioError::file(written.error()));
    }
    return {};
}

}  // namespace

namespace lame {

std::uint32_t encoding_rate(std::uint32_t rate) {
    if (std::ranges::find(LAME_RATES, rate) != LAME_RATES.end()) {
        return rate;
    }
    return rate % 44100 == 0 ? 44100 : 48000;
}

std::expected<void, AudioError> encode_mp3(ByteSink& sink, const Library& library,
                                           const audio::AudioBuffer& audio, std::uint32_t kbps,
                                           const ExportMeta& meta,
                                           std::span<const Chapter> chapters) {
    const auto tag = id3::tag(meta, chapters);
    if (tag.size() > id3::MAX_FRAMES_SIZE + 10) {
        return std::unexpected(AudioError::limit("the MP3 tags are over 256 MiB"));
    }
    const auto input = VANTRO_TRY(EncoderInput::prepare(audio, encoding_rate(audio.sample_rate())));
    // An empty document is encoded from a moment of silence that the LAME
    // tag then cuts away: a stream of no audio frames is no file readers
    // open.
    const bool empty = input.audio().frames() == 0;
    const audio::AudioBuffer silence = VANTRO_TRY(audio::AudioBuffer::create(
        input.audio().sample_rate(),
        audio::AudioBuffer::Channels(input.audio().channel_count(),
                                     std::vector<float>(empty ? EMPTY_INPUT_FRAMES : 0, 0.0f))));
    const audio::AudioBuffer& working = empty ? silence : input.audio();
    const EntryPoints& entry = library.entry();
    Handle state = entry.init();
    if (state == nullptr) {
        return std::unexpected(AudioError::encoder("LAME could not start"));
    }
    const Encoder encoder(entry, state);
    if (auto configured = configure(entry, state, working, kbps); !configured) {
        return configured;
    }
    auto stream = VANTRO_TRY(encode_stream(entry, state, working));
    patch_lame_tag(entry, state, stream);
    if (empty) {
        state_no_sound(stream);
    }
    if (auto written = write_all(sink, tag); !written) {
        return written;
    }
    return write_all(sink, stream);
}

}  // namespace lame

std::expected<void, AudioError> write_mp3(ByteSink& sink, const audio::AudioBuffer& audio,
                                          std::uint32_t kbps, const ExportMeta& meta,
                                          std::span<const Chapter> chapters) {
    const auto file = lame::find_library();
    if (!file) {
        return std::unexpected(AudioError::codec(std::string(MP3_LIBRARY_MISSING)));
    }
    const auto library = VANTRO_TRY(lame::Library::load(*file));
    return lame::encode_mp3(sink, library, audio, kbps, meta, chapters);
}

}  // namespace codec
