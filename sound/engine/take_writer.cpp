/*
 * Moves captured samples from the ring into a float WAV file and keeps its two size fields in step
 * with the data on disk. `run` sets the order: `drain` pops and writes until the stop flag is seen
 * with nothing left to take, then `finish` sets the final sizes, syncs and closes. A failure in
 * either leads to `recover`, which closes the file and has `repair_wav` work the sizes out again
 * from the length on disk. `data_bytes` ties the steps together: `write_batch` advances it, and
 * the limit check, the header and the frame count use it.
 */
#include "sound/engine/take_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "base/endian.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/codecs/export/riff.hpp"

namespace engine::record {
namespace {

using audio::AudioError;
using base::fs_util::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t BITS_PER_SAMPLE = 32;
constexpr std::uint64_t RIFF_SIZE_OFFSET = 4;
constexpr std::size_t K_STAGING_SAMPLES = 65536;
constexpr std::size_t ENCODER_BYTES = 65536;
constexpr auto HEADER_REFRESH = std::chrono::seconds(2);
constexpr auto IDLE_SLEEP = std::chrono::milliseconds(5);
constexpr std::size_t REPAIR_WINDOW = 4096;
// The highest value `pos + data` may take in `repair_wav`. The data begins 8 bytes after `pos`, so
// its counted end stays within 0xFFFFFFFF, and the RIFF size, which is `pos + data`, fits its 32
// bits.
constexpr std::uint64_t LARGEST_DATA_END = 0xFFFFFFF7u;

AudioError os_error() {
    return AudioError::file(std::error_code(errno, std::system_category()));
}

std::expected<void, AudioError> write_all(int fd, std::span<const std::uint8_t> bytes) {
    if (auto written = base::fs_util::write_all(fd, std::as_bytes(bytes)); !written) {
        return std::unexpected(AudioError::file(written.error()));
    }
    return {};
}

// Uses `pwrite`, which leaves the file position alone, so later appends still land at the end. The
// shifts fix the byte order whatever the host: 0x01020304 is stored as 04 03 02 01.
std::expected<void, AudioError> write_u32_at(int fd, std::uint64_t offset, std::uint32_t value) {
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + done));
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(os_error());
        }
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

bool id_at(std::span<const std::uint8_t> bytes, std::size_t at, const char (&id)[5]) {
    return std::memcmp(bytes.data() + at, id, 4) == 0;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Opens an existing regular file for reading and writing; a FIFO or a device
// is refused without blocking on it.
std::expected<UniqueFd, AudioError> open_for_repair(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return std::unexpected(os_error());
    }
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0) {
        return std::unexpected(os_error());
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(AudioError::unsupported("not a WAV file"));
    }
    return fd;
}

}  // namespace

std::vector<std::uint8_t> take_header(std::uint16_t channels, std::uint32_t sample_rate) {
    // A frame is one 4-byte float per channel. Stereo at 48000 Hz gives a block align of 8 and a
    // byte rate of 384000.
    const auto block_align = static_cast<std::uint16_t>(4 * channels);
    std::vector<std::uint8_t> format;
    codec::riff::push_u16_le(format, FORMAT_FLOAT);
    codec::riff::push_u16_le(format, channels);
    codec::riff::push_u32_le(format, sample_rate);
    codec::riff::push_u32_le(format, sample_rate * block_align);
    codec::riff::push_u16_le(format, block_align);
    codec::riff::push_u16_le(format, BITS_PER_SAMPLE);

    std::vector<std::uint8_t> header;
    codec::riff::push_id(header, codec::riff::chunk_id("RIFF"));
    codec::riff::push_u32_le(header, 0);
    codec::riff::push_id(header, codec::riff::chunk_id("WAVE"));
    codec::riff::push_chunk(header, codec::riff::chunk_id("fmt "), format);
    codec::riff::push_id(header, codec::riff::chunk_id("data"));
    codec::riff::push_u32_le(header, 0);
    return header;
}

BufferedFile::BufferedFile(UniqueFd fd) : fd_(std::move(fd)) {
    buffer_.reserve(FILE_BUFFER_BYTES);
}

BufferedFile::~BufferedFile() {
    if (fd_) {
        (void)flush();
    }
}

std::expected<void, AudioError> BufferedFile::append(std::span<const std::uint8_t> bytes) {
    // Older bytes go out first, so the order in the file is kept. With 1,000,000 bytes held and
    // 65,536 more coming, the sum passes 1,048,576: the held bytes are written and the new ones
    // start the buffer afresh.
    if (buffer_.size() + bytes.size() > FILE_BUFFER_BYTES) {
        if (auto flushed = flush(); !flushed) {
            return flushed;
        }
    }
    // The buffer is empty at this point, since anything held plus this many bytes exceeds the
    // limit and was flushed above. The write counts as a flush so that `write_batch` notices it.
    if (bytes.size() >= FILE_BUFFER_BYTES) {
        ++flushes_;
        return write_all(fd_.get(), bytes);
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
}

std::expected<void, AudioError> BufferedFile::flush() {
    if (buffer_.empty()) {
        return {};
    }
    ++flushes_;
    auto written = write_all(fd_.get(), buffer_);
    // What could not be written is not tried again: a later write would land
    // after a gap and the repair counts only what is on disk.
    buffer_.clear();
    return written;
}

std::expected<void, AudioError> BufferedFile::patch_u32(std::uint64_t offset, std::uint32_t value) {
    return write_u32_at(fd_.get(), offset, value);
}

// Covers only what has been handed to the system; bytes still in `buffer_` need a `flush` first,
// which `finish` gets through `update_header`.
std::expected<void, AudioError> BufferedFile::sync() {
    if (::fsync(fd_.get()) != 0) {
        return std::unexpected(os_error());
    }
    return {};
}

std::expected<void, AudioError> BufferedFile::close() {
    if (auto flushed = flush(); !flushed) {
        return flushed;
    }
    if (auto closed = fd_.close(); !closed) {
        return std::unexpected(AudioError::file(closed.error()));
    }
    return {};
}

std::expected<TakeWriter, AudioError> TakeWriter::create(
    const std::filesystem::path& path, const TakeFormat& format,
    engine::RingConsumer<float> capture, std::shared_ptr<std::atomic<bool>> stop,
    std::shared_ptr<engine::TakeState> take_state) {
    // `O_CREAT` with `O_EXCL` checks and creates in one step, so two takes given the same path
    // cannot both open it.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) {
        return std::unexpected(os_error());
    }
    BufferedFile file(std::move(fd));
    if (auto header = file.append(take_header(format.channels, format.sample_rate)); !header) {
        return std::unexpected(header.error());
    }
    return TakeWriter(std::move(file), path, format, std::move(capture), std::move(stop),
                      std::move(take_state));
}

TakeWriter::TakeWriter(BufferedFile file_, const std::filesystem::path& path_,
                       const TakeFormat& take_format, engine::RingConsumer<float> capture_,
                       std::shared_ptr<std::atomic<bool>> stop_,
                       std::shared_ptr<engine::TakeState> take_state_)
    : file(std::make_unique<BufferedFile>(std::move(file_))),
      dither(codec::pcm::Dither::start(codec::PcmFormat::F32, codec::Dithering::Off)),
      channels(take_format.channels),
      path(path_),
      capture(std::move(capture_)),
      stop(std::move(stop_)),
      take_state(std::move(take_state_)),
      frame_width(take_format.channels),
      size_limit(take_format.size_limit) {
    encoder_bytes.reserve(ENCODER_BYTES);
}

std::expected<void, AudioError> TakeWriter::update_header(std::uint32_t pad) {
    // The flush comes first for two reasons. The sizes must not count bytes that are still in
    // memory, and the header itself may be in the buffer: written after the patch, its zero sizes
    // would replace the patched ones.
    if (auto flushed = file->flush(); !flushed) {
        return flushed;
    }
    // The RIFF size counts what follows its own field, that is the file length less 8. For 800
    // data bytes and no pad it is 40 + 800 - 4 = 836 in a file of 844 bytes. The casts lose
    // nothing as long as `size_limit` is at most `WAV_SIZE_LIMIT`, since `write_batch` holds the
    // file to it.
    if (auto riff = file->patch_u32(
            RIFF_SIZE_OFFSET,
            static_cast<std::uint32_t>(size_field_offset + data_bytes + pad - RIFF_SIZE_OFFSET));
        !riff) {
        return riff;
    }
    return file->patch_u32(size_field_offset, static_cast<std::uint32_t>(data_bytes));
}

std::expected<void, AudioError> TakeWriter::write_batch(std::span<const float> samples) {
    const std::uint64_t bytes = samples.size() * codec::bytes_per_sample(format);
    // The sum is the file's length with this batch in it, the 4 being the data size field itself.
    // The test comes before anything is encoded, so a batch that would pass the limit is refused
    // whole: with a limit of 1000, 900 bytes written and 80 coming make 1024.
    if (size_field_offset + data_bytes + bytes + 4 > size_limit) {
        return std::unexpected(AudioError::limit("recording reached the 4 GB WAV limit"));
    }
    encoder_bytes.clear();
    for (const float sample : samples) {
        codec::pcm::write_sample(encoder_bytes, sample, format, dither, std::endian::little);
    }
    const std::uint64_t flushes_before = file->flushes();
    if (auto appended = file->append(encoder_bytes); !appended) {
        return appended;
    }
    // Advanced only after `append` succeeds, and before `update_header`, which flushes this batch
    // as well and must count it.
    data_bytes += bytes;
    // Whenever samples reached the file, its sizes follow at once: a process
    // killed now leaves a file that opens with everything written so far.
    if (file->flushes() != flushes_before) {
        return update_header(0);
    }
    return {};
}

std::expected<void, AudioError> TakeWriter::drain() {
    std::vector<float> staging(K_STAGING_SAMPLES);
    Clock::time_point last_refresh = Clock::now();
    for (;;) {
        // Tested on every pass, idle ones included, so samples do not wait in the buffer for the 1
        // MiB that would force a write. Roughly every two seconds they reach the file together
        // with matching sizes.
        if (Clock::now() - last_refresh >= HEADER_REFRESH) {
            if (auto refreshed = update_header(0); !refreshed) {
                return refreshed;
            }
            last_refresh = Clock::now();
        }
        // The flag is read before the ring: everything pushed before it was
        // raised is then seen below.
        const bool stopping = stop->load(std::memory_order_acquire);
        const std::size_t available = capture.available();
        // The flag alone does not end the loop: what is left in the ring is written first, and
        // only an empty ring seen after the flag ends it.
        if (available == 0) {
            if (stopping) {
                return {};
            }
            std::this_thread::sleep_for(IDLE_SLEEP);
            continue;
        }
        // Only whole frames are taken. With 7 stereo samples available, 6 are popped and the
        // seventh waits for its partner.
        const std::size_t count = available - available % frame_width;
        if (count == 0) {
            if (stopping) {
                // A torn last frame: its partner never comes, and waiting for
                // it would keep the take from ever ending.
                capture.skip(available);
                return {};
            }
            std::this_thread::sleep_for(IDLE_SLEEP);
            continue;
        }
        if (staging.size() < count) {
            staging.resize(count);
        }
        const std::span<float> batch(staging.data(), count);
        capture.pop_some(batch);
        if (auto written = write_batch(batch); !written) {
            return written;
        }
    }
}

WriterResult TakeWriter::finish() {
    const std::uint64_t frames = data_bytes / (channels * codec::bytes_per_sample(format));
    // RIFF chunks begin at even offsets. An odd data length gets one zero byte, counted in the
    // RIFF size but not in the data size.
    const std::uint32_t pad = data_bytes % 2;
    if (pad != 0) {
        const std::array<std::uint8_t, 1> zero{0};
        if (auto padded = file->append(zero); !padded) {
            return std::unexpected(padded.error());
        }
    }
    // Sizes, sync, close, in this order: the sync then covers the final header along with the
    // samples, and closing comes last because the other two need the descriptor.
    if (auto updated = update_header(pad); !updated) {
        return std::unexpected(updated.error());
    }
    if (auto synced = file->sync(); !synced) {
        return std::unexpected(synced.error());
    }
    if (auto closed = file->close(); !closed) {
        return std::unexpected(closed.error());
    }
    return WrittenTake{.frames = frames, .completion = Completion::Complete};
}

WriterResult TakeWriter::recover(const AudioError& error) {
    // Destroying the file writes out what the buffer still holds and closes it, so `repair_wav`
    // measures the final length. After a limit error these are samples accepted earlier, and they
    // are kept.
    file.reset();
    take_state->writer_failed.store(true, std::memory_order_release);
    base::log::warn("audio", "recording cut short: {}", error.fmt());
    auto repaired = repair_wav(path);
    if (!repaired) {
        base::log::warn("audio", "the take file could not be repaired: {}", repaired.error().fmt());
        return std::unexpected(error);
    }
    // The count comes from the file, not from `data_bytes`, which can include samples that never
    // reached the disk.
    return WrittenTake{.frames = *repaired,
                       .completion = error.kind() == AudioError::Kind::Limit
                                         ? Completion::AtSizeLimit
                                         : Completion::AfterError};
}

WriterResult TakeWriter::run() && {
    // Consumed here, so that the ring's consumer end, the stop flag and the
    // take state are released whatever the result.
    TakeWriter writer = std::move(*this);
    if (auto drained = writer.drain(); !drained) {
        return writer.recover(drained.error());
    }
    WriterResult finished = writer.finish();
    if (!finished) {
        return writer.recover(finished.error());
    }
    return finished;
}

// Ignores the stored data size and treats all that follows the data chunk's header as samples, so
// it suits files whose data chunk comes last, as in a take. A stereo take of 1003 bytes has `pos`
// 36 and 959 bytes after the header: 7 are a torn frame, 952 stay, the RIFF size becomes 988, the
// file is cut to 996 and 119 is returned.
std::expected<std::uint64_t, AudioError> repair_wav(const std::filesystem::path& path) {
    auto fd = open_for_repair(path);
    if (!fd) {
        return std::unexpected(fd.error());
    }
    struct stat status{};
    if (::fstat(fd->get(), &status) != 0) {
        return std::unexpected(os_error());
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(size, REPAIR_WINDOW));
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t read =
            ::pread(fd->get(), head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return std::unexpected(os_error());
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    head.resize(got);
    const std::uint64_t window = head.size();
    if (size <= 11 || window < 12 || !id_at(head, 0, "RIFF") || !id_at(head, 8, "WAVE")) {
        return std::unexpected(AudioError::unsupported("not a WAV file"));
    }
    std::uint64_t block_align = 0;
    for (std::uint64_t pos = 12;;) {
        if (pos + 8 > window) {
            return std::unexpected(AudioError::damaged("no data chunk"));
        }
        const std::uint32_t chunk_size = base::endian::le32(head, pos + 4);
        if (id_at(head, pos, "fmt ")) {
            if (chunk_size < 16) {
                return std::unexpected(AudioError::damaged("format chunk too short"));
            }
            // The block align is 12 bytes into the chunk's content: with the format chunk at 12 it
            // is read from 32 and 33. The test ensures that both bytes are present.
            if (pos + 22 > window) {
                return std::unexpected(AudioError::format_chunk_cut_short());
            }
            block_align = base::endian::le16(head, pos + 20);
        } else if (id_at(head, pos, "data")) {
            if (block_align == 0) {
                return std::unexpected(AudioError::damaged("data before format"));
            }
            const std::uint64_t start = pos + 8;
            const std::uint64_t have = size - start;
            const std::uint64_t data = std::min(have - have % block_align, LARGEST_DATA_END - pos);
            if (auto riff = write_u32_at(fd->get(), RIFF_SIZE_OFFSET,
                                         static_cast<std::uint32_t>(pos + data));
                !riff) {
                return std::unexpected(riff.error());
            }
            if (auto field = write_u32_at(fd->get(), pos + 4, static_cast<std::uint32_t>(data));
                !field) {
                return std::unexpected(field.error());
            }
            // A torn last frame at the end of the file is cut off: readers
            // would take its bytes for the start of another chunk.
            const bool torn_tail = data == have - have % block_align && have % block_align != 0;
            if (torn_tail && ::ftruncate(fd->get(), static_cast<off_t>(start + data)) != 0) {
                return std::unexpected(os_error());
            }
            if (::fsync(fd->get()) != 0) {
                return std::unexpected(os_error());
            }
            return data / block_align;
        }
        // Steps over the id, the size field, the content and the pad byte of an odd content: 16
        // bytes of format at 12 lead to 36, and 5 bytes at 12 would lead to 26.
        pos = saturating_add(pos, 8 + std::uint64_t{chunk_size} + chunk_size % 2);
    }
}

}  // namespace engine::record
