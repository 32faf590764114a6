#include "sound/codecs/export/mp3_writer.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sound/codecs/export/encoder_input.hpp"
#include "sound/codecs/export/id3_tag.hpp"
#include "sound/codecs/export/lame_search.hpp"

namespace codec {
namespace {

using audio::AudioError;

constexpr std::array<std::uint32_t, 9> kLameRates = {8000,  11025, 12000, 16000, 22050,
                                                     24000, 32000, 44100, 48000};
constexpr std::size_t kBlockFrames = 8192;
constexpr std::size_t kOutputCapacity = 17440;
constexpr std::size_t kLameTagCapacity = 2880;
constexpr int kQuality = 2;
constexpr int kJointStereo = 1;
constexpr int kMono = 3;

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
    entry.set_quality(state, kQuality);
    entry.set_mode(state, mono ? kMono : kJointStereo);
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
    std::array<unsigned char, kOutputCapacity> output{};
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
    for (std::size_t start = 0; start < frames; start += kBlockFrames) {
        const std::size_t count = std::min(kBlockFrames, frames - start);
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
    std::array<unsigned char, kLameTagCapacity> frame{};
    const std::size_t length = entry.get_lametag_frame(state, frame.data(), frame.size());
    if (length >= 1 && length <= frame.size() && length <= stream.size()) {
        std::copy_n(frame.begin(), length, stream.begin());
    }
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
    if (std::ranges::find(kLameRates, rate) != kLameRates.end()) {
        return rate;
    }
    return rate % 44100 == 0 ? 44100 : 48000;
}

std::expected<void, AudioError> encode_mp3(ByteSink& sink, const Library& library,
                                           const audio::AudioBuffer& audio, std::uint32_t kbps,
                                           const ExportMeta& meta,
                                           std::span<const Chapter> chapters) {
    const auto tag = id3::tag(meta, chapters);
    if (tag.size() > id3::max_frames_size + 10) {
        return std::unexpected(AudioError::limit("the MP3 tags are over 256 MiB"));
    }
    const auto input = VANTRO_TRY(EncoderInput::prepare(audio, encoding_rate(audio.sample_rate())));
    const audio::AudioBuffer& working = input.audio();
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
        return std::unexpected(AudioError::codec(std::string(mp3_library_missing)));
    }
    const auto library = VANTRO_TRY(lame::Library::load(*file));
    return lame::encode_mp3(sink, library, audio, kbps, meta, chapters);
}

}  // namespace codec
