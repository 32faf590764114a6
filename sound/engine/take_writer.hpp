#pragma once
// The recording writer: drains the capture ring into the take's WAV file on
// the "audio-record" thread, so that neither the input callback nor the UI
// thread touches the disk while a take runs. The file stays playable while it
// grows, never passes the format's 4 GB limit, and after a failure its size
// fields are repaired so that what was recorded is kept.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "base/files.hpp"
#include "sound/buffer/audio_error.hpp"
#include "sound/codecs/export/pcm.hpp"
#include "sound/engine/commands.hpp"
#include "sound/engine/spsc_ring.hpp"
#include "sound/engine/take.hpp"

namespace engine::record {

// The largest RIFF file: its size fields are 32 bits.
inline constexpr std::uint64_t WAV_SIZE_LIMIT = 0xFFFFFFFFu;
// Where the data chunk's size field sits in a take file.
inline constexpr std::uint64_t DATA_SIZE_FIELD_OFFSET = 40;
inline constexpr std::size_t FILE_BUFFER_BYTES = 1048576;

// The 44-byte header of a 32-bit float take file whose sizes are still zero.
std::vector<std::uint8_t> take_header(std::uint16_t channels, std::uint32_t sample_rate);

// A file written behind a fixed-size buffer. `append` writes through when the
// buffer cannot take the bytes; `flushes` counts the times bytes reached the
// file.
class BufferedFile {
public:
    explicit BufferedFile(base::fs_util::UniqueFd fd);
    BufferedFile(BufferedFile&&) = default;
    BufferedFile& operator=(BufferedFile&&) = default;
    // Writes out what the buffer holds, ignoring errors, and closes the file.
    ~BufferedFile();

    std::expected<void, audio::AudioError> append(std::span<const std::uint8_t> bytes);
    std::expected<void, audio::AudioError> flush();
    // Writes `value` little-endian at `offset` without moving the append
    // position.
    std::expected<void, audio::AudioError> patch_u32(std::uint64_t offset, std::uint32_t value);
    std::expected<void, audio::AudioError> sync();
    std::expected<void, audio::AudioError> close();
    std::uint64_t flushes() const { return flushes_; }

private:
    base::fs_util::UniqueFd fd_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t flushes_ = 0;
};

struct TakeFormat {
    std::uint16_t channels = 1;  // 1 or 2
    std::uint32_t sample_rate = 48000;
    // The largest file the take may grow to; below the format's limit only
    // where a test needs to reach it quickly.
    std::uint64_t size_limit = WAV_SIZE_LIMIT;
};

class TakeWriter {
public:
    // Creates the take file (never over an existing one) with its header in
    // the write buffer.
    static std::expected<TakeWriter, audio::AudioError> create(
        const std::filesystem::path& path, const TakeFormat& format,
        engine::RingConsumer<float> capture, std::shared_ptr<std::atomic<bool>> stop,
        std::shared_ptr<engine::TakeState> take_state);

    TakeWriter(TakeWriter&&) = default;
    TakeWriter& operator=(TakeWriter&&) = default;

    // Runs until the stop flag is seen with an empty ring, or until a failure.
    WriterResult run() &&;

    // Writes out the buffer and sets both size fields to the data written so
    // far (plus `pad` bytes after it).
    std::expected<void, audio::AudioError> update_header(std::uint32_t pad);

private:
    TakeWriter(BufferedFile file, const std::filesystem::path& path, const TakeFormat& format,
               engine::RingConsumer<float> capture, std::shared_ptr<std::atomic<bool>> stop,
               std::shared_ptr<engine::TakeState> take_state);

    std::expected<void, audio::AudioError> write_batch(std::span<const float> samples);
    std::expected<void, audio::AudioError> drain();
    WriterResult finish();
    WriterResult recover(const audio::AudioError& error);

    std::unique_ptr<BufferedFile> file;
    std::vector<std::uint8_t> encoder_bytes;
    codec::pcm::Dither dither;
    std::uint64_t data_bytes = 0;
    std::uint64_t size_field_offset = DATA_SIZE_FIELD_OFFSET;
    std::uint16_t channels = 1;
    codec::PcmFormat format = codec::PcmFormat::F32;
    std::filesystem::path path;
    engine::RingConsumer<float> capture;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<engine::TakeState> take_state;
    std::uint64_t frame_width = 1;
    std::uint64_t size_limit = WAV_SIZE_LIMIT;
};

// Sets the size fields of a cut-short WAV file to the whole frames it holds;
// gives the frame count.
std::expected<std::uint64_t, audio::AudioError> repair_wav(const std::filesystem::path& path);

}  // namespace engine::record
