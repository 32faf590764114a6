/*
 * Encodes audio into a temporary file and puts that file in the target's place once every step has
 * succeeded. `export_document` builds the metadata and calls `export_file`, which settles the
 * dither and hands `write_replacing` a body that picks the writer. The body sees only a
 * `ByteSink`, here the buffer in front of the temporary file. The marker list takes the same route
 * through `write_replacing`, as a second file written after the audio.
 */
#include "sound/codecs/export/export_file.hpp"

#include "base/expected.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "base/files.hpp"
#include "sound/codecs/export/aac_writer.hpp"
#include "sound/codecs/export/aiff_writer.hpp"
#include "sound/codecs/export/chapters.hpp"
#include "sound/codecs/export/flac_writer.hpp"
#include "sound/codecs/export/marker_list.hpp"
#include "sound/codecs/export/mp3_writer.hpp"
#include "sound/codecs/export/opus_writer.hpp"
#include "sound/codecs/export/sample_stream.hpp"
#include "sound/codecs/export/wav_writer.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using audio::AudioError;

class TargetErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "export target"; }
    // The text after the switch serves integer values that match no enumerator, which an error
    // code can carry.
    std::string message(int code) const override {
        switch (static_cast<TargetError>(code)) {
            case TargetError::ReadOnly:
                return "the file is read-only";
        }
        return "the target cannot be written";
    }
    // Comparing an error code with a `std::errc` value goes through this mapping, so callers can
    // test for denied permission without knowing `TargetError`. The code's value is ignored: the
    // whole category maps to the one condition.
    std::error_condition default_error_condition(int) const noexcept override {
        return std::errc::permission_denied;
    }
};

// The I/O error's own text stays: "too many temporary files exist" says more
// than the code's "File exists".
AudioError file_error(const base::IoError& error) {
    return AudioError::file(error);
}

// The temporary file behind an 8192-byte buffer; larger blocks go straight
// through.
class TempFileSink final : public ByteSink {
public:
    explicit TempFileSink(base::fs_util::TempFile& file) : file_(file) { buffer_.reserve(SIZE); }

    // Keeps the buffer at 8192 bytes or fewer, so the reserved storage never has to grow. With
    // 8000 bytes held, a block of 300 first sends out the 8000 and is then held itself; with 100
    // held, a block of 10000 sends out the 100 and then goes to the file directly. The held bytes
    // must leave first, or the file would get the blocks out of order.
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) override {
        if (buffer_.size() + bytes.size() > SIZE) {
            if (auto flushed = flush(); !flushed) {
                return flushed;
            }
        }
        if (bytes.size() >= SIZE) {
            return pass_on(bytes);
        }
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return {};
    }

    std::expected<void, std::error_code> overwrite(std::uint64_t offset,
                                                   std::span<const std::uint8_t> bytes) override {
        // The bytes to replace may still be in the buffer. Flushing puts them in the file first;
        // otherwise they would be written after the patch instead of under it.
        if (auto flushed = flush(); !flushed) {
            return flushed;
        }
        if (auto written = file_.write_at(offset, std::as_bytes(bytes)); !written) {
            return std::unexpected(written.error().code);
        }
        return {};
    }

    // Must be called after the last write, since the class has no destructor that does it. The
    // buffer is emptied even when the write fails, so a second call does not send the same bytes
    // again and the returned error is the only sign of the loss.
    std::expected<void, std::error_code> flush() {
        auto written = pass_on(buffer_);
        buffer_.clear();
        return written;
    }

private:
    static constexpr std::size_t SIZE = 8192;

    std::expected<void, std::error_code> pass_on(std::span<const std::uint8_t> bytes) {
        if (bytes.empty()) {
            return {};
        }
        if (auto written = file_.write_all(std::as_bytes(bytes)); !written) {
            return std::unexpected(written.error().code);
        }
        return {};
    }

    // Not owned: the temporary file has to outlive the sink.
    base::fs_util::TempFile& file_;
    std::vector<std::uint8_t> buffer_;
};

// The file to replace (links followed), or why it cannot be: not a regular
// file, or a file without write permission for anyone.
std::expected<base::fs_util::SaveTarget, AudioError> find_target(const fs::path& path) {
    auto target = base::fs_util::find_save_target(path);
    if (!target) {
        return std::unexpected(file_error(target.error()));
    }
    // A target that does not exist yet has no mode to judge. For an existing one only the
    // permission bits count, not whether this process may write: 0444 is refused, while 0464
    // passes through its group bit.
    if (target->was == base::fs_util::TargetWas::Present &&
        (target->mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return std::unexpected(AudioError::file(make_error_code(TargetError::ReadOnly)));
    }
    return *target;
}

// The chapters the FLAC, Opus and MP3 writers embed: none unless asked for.
std::vector<Chapter> embedded_chapters(const audio::FrameSource& audio, const ExportMeta& meta) {
    if (!meta.chapters) {
        return {};
    }
    return chapters_from_markers(meta.markers, audio.sample_rate(), audio.frames());
}

}  // namespace

std::error_code make_error_code(TargetError error) {
    // An `error_code` keeps a pointer to its category, and categories are compared by address, so
    // there has to be one object that lives as long as the program.
    static const TargetErrorCategory CATEGORY;
    return {static_cast<int>(error), CATEGORY};
}

std::expected<void, AudioError> write_replacing(const fs::path& path,
                                                const BodyWriter& write_body) {
    const base::fs_util::SaveTarget target = VANTRO_TRY(find_target(path));
    auto temporary = base::fs_util::TempFile::create_for(target);
    if (!temporary) {
        return std::unexpected(file_error(temporary.error()));
    }
    TempFileSink sink(*temporary);
    // The target has not been touched up to here, so a failing body can simply return its error.
    if (auto written = write_body(sink); !written) {
        return written;
    }
    // The last bytes, up to 8192 of them, may exist only in the sink's buffer. They have to reach
    // the file before it is synced and put in place, or the target would end short.
    if (auto flushed = sink.flush(); !flushed) {
        return std::unexpected(AudioError::file(flushed.error()));
    }
    // Syncing comes before the replacement so that the target's name does not lead to content that
    // has yet to reach the disk.
    if (auto synced = temporary->sync(); !synced) {
        return std::unexpected(file_error(synced.error()));
    }
    if (auto replaced = temporary->replace(target.path, target.was); !replaced) {
        return std::unexpected(file_error(replaced.error()));
    }
    return {};
}

namespace {

// The integer depth the format rounds samples to with dither; none where
// it never dithers (floats, 32-bit integers, the lossy encoders).
std::optional<std::uint16_t> dithered_bits(const ExportFormat& format) {
    switch (format.kind) {
        case ExportKind::Wav:
        case ExportKind::Aiff:
            // `I32` and `F32` drop through to the empty result, which makes `with_needed_dither`
            // leave the setting as it was.
            if (format.pcm == PcmFormat::I16 || format.pcm == PcmFormat::I24) {
                return bits_per_sample(format.pcm);
            }
            return std::nullopt;
        case ExportKind::Flac:
            return format.bits;
        case ExportKind::Opus:
        case ExportKind::Mp3:
        case ExportKind::Aac:
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether every sample is already a value of `bits` bits, as those of an
// untouched file of that depth are. Scaling by a power of two is exact, so
// the test is too; NaN, the infinities and the clamped +1.0 fail it.
// Processed audio mostly fails in its first stretch, so only exact audio is
// read to its end.
bool exact_at(std::span<const float> samples, float scale) {
    // The inner loop gathers its verdict in `off` without leaving early, which keeps it simple
    // enough to vectorise; the way out is between stretches. Audio that fails at sample 10 thus
    // costs 4096 samples at most, not the whole channel.
    constexpr std::size_t STRETCH = 4096;
    for (std::size_t at = 0; at < samples.size(); at += STRETCH) {
        bool off = false;
        for (const float sample : samples.subspan(at, std::min(STRETCH, samples.size() - at))) {
            const float y = sample * scale;
            // With a scale of 32768, 0.5 becomes 16384 and passes, 0.1 becomes about 3276.8 and
            // fails the `trunc` test, -1.0 becomes -32768 and passes, and +1.0 becomes 32768 and
            // fails the upper bound. NaN fails because it equals nothing, the infinities because
            // of the bounds.
            off |= !(y == std::trunc(y) && y >= -scale && y < scale);
        }
        if (off) {
            return false;
        }
    }
    return true;
}

bool exact_at(const audio::AudioBuffer& audio, std::uint16_t bits) {
    // The full scale of a signed integer of `bits` bits: 16 gives 32768 and 24 gives 8388608. As a
    // power of two it is exact in a float. `bits` must be at least 1 for the shift to be valid.
    const auto scale = static_cast<float>(std::int64_t{1} << (bits - 1));
    bool exact = true;
    audio.for_each_run(0, audio.frames(), [&](const audio::AudioBuffer::Run& run) {
        // The walk over the runs cannot be stopped from in here, so once a channel has failed,
        // `exact` in the condition makes the remaining runs cost nothing.
        for (std::size_t c = 0; exact && c < audio.channel_count(); ++c) {
            exact = exact_at(run.channel(c), scale);
        }
    });
    return exact;
}

// Dither is for reducing resolution: audio that is already exact at the
// depth written (an untouched file of that depth) is written bit for bit;
// audio processed or of more resolution keeps the dither asked for.
// A source made as it is written (a session's mix) is processed audio and
// keeps its dither.
ExportMeta with_needed_dither(const ExportMeta& meta, const audio::FrameSource& audio,
                              const ExportFormat& format) {
    ExportMeta used = meta;
    const audio::AudioBuffer* whole = audio.buffer();
    // Only `Triangular` can be switched off, and only when the samples can be examined beforehand:
    // a source without a buffer returns null here, and reading its frames for the test would use
    // them up before the writer gets them.
    if (meta.dither == Dithering::Triangular && whole != nullptr) {
        const std::optional<std::uint16_t> bits = dithered_bits(format);
        if (bits && exact_at(*whole, *bits)) {
            used.dither = Dithering::Off;
        }
    }
    return used;
}

// The lossy encoders take the audio whole: the buffer behind the frames, or
// the frames read into one.
template <class Write>
std::expected<void, AudioError> with_whole(audio::FrameSource& audio, Write&& write) {
    // A buffer that already exists is passed on without a copy. A collected one lives only until
    // `write` returns, so `write` must not keep a reference to it.
    if (const audio::AudioBuffer* buffer = audio.buffer()) {
        return write(*buffer);
    }
    const audio::AudioBuffer whole = VANTRO_TRY(audio::collect(audio));
    return write(whole);
}

std::expected<void, AudioError> write_frames(ByteSink& sink, audio::FrameSource& audio,
                                             const ExportFormat& format, const ExportMeta& meta) {
    // Adapts the writers that share one signature, so that Opus and MP3 differ only in the
    // function passed in.
    const auto lossy = [&](auto&& writer) {
        return with_whole(audio, [&](const audio::AudioBuffer& whole) {
            return writer(sink, whole, format.kbps, meta, embedded_chapters(audio, meta));
        });
    };
    switch (format.kind) {
        case ExportKind::Wav:
            return wav::write_wav(sink, audio, format.pcm, meta, {});
        case ExportKind::Aiff:
            return aiff::write_aiff(sink, audio, format.pcm, meta.dither);
        case ExportKind::Aac:
            // `export_file` handles AAC and WAV itself before it gets to this function, so this
            // branch and the WAV one are reached only from `write_audio_file`.
            return std::unexpected(AudioError::invalid("AAC is written with export_file"));
        case ExportKind::Flac:
            return write_flac(sink, audio, format.bits, meta, embedded_chapters(audio, meta));
        case ExportKind::Opus:
            return lossy(write_opus);
        case ExportKind::Mp3:
            return lossy(write_mp3);
    }
    return std::unexpected(AudioError::invalid("no such export format"));
}

}  // namespace

std::expected<void, AudioError> write_audio_file(ByteSink& sink, const audio::AudioBuffer& audio,
                                                 const ExportFormat& format,
                                                 const ExportMeta& meta) {
    audio::FrameWindow frames(audio);
    return write_frames(sink, frames, format, with_needed_dither(meta, frames, format));
}

std::expected<void, AudioError> export_file(audio::FrameSource& audio, const ExportFormat& format,
                                            const ExportMeta& meta,
                                            std::span<const CarriedChunk> kept,
                                            const fs::path& path) {
    // Refused before `write_replacing` runs, so no temporary file is created for it.
    if (audio.channel_count() == 0) {
        return std::unexpected(AudioError::invalid("no channels to write"));
    }
    const ExportMeta used = with_needed_dither(meta, audio, format);
    // The body captures locals by reference, which holds because `write_replacing` runs it before
    // returning.
    return write_replacing(path, [&](ByteSink& sink) {
        if (format.kind == ExportKind::Aac) {
            return with_whole(audio, [&](const audio::AudioBuffer& whole) {
                return aac::write_m4a(sink, whole, format.kbps, used);
            });
        }
        // WAV is taken out of the common path because `write_frames` has no parameter for the kept
        // chunks and passes an empty list.
        if (format.kind == ExportKind::Wav) {
            return wav::write_wav(sink, audio, format.pcm, used, kept);
        }
        return write_frames(sink, audio, format, used);
    });
}

std::expected<void, AudioError> export_file(const audio::AudioBuffer& audio,
                                            const ExportFormat& format, const ExportMeta& meta,
                                            std::span<const CarriedChunk> kept,
                                            const fs::path& path) {
    audio::FrameWindow frames(audio);
    return export_file(frames, format, meta, kept, path);
}

std::expected<std::vector<fs::path>, AudioError> export_document(audio::FrameSource& audio,
                                                                 const ExportRequest& request,
                                                                 const fs::path& path) {
    // Dither is always asked for here; `with_needed_dither` takes it back for audio that is
    // already exact at the depth written.
    const ExportMeta meta{.title = request.title,
                          .artist = request.artist,
                          .album = request.album,
                          .comment = request.comment,
                          .picture = request.picture,
                          .markers = request.markers,
                          .dither = Dithering::Triangular,
                          .chapters = request.chapters};
    VANTRO_TRY(export_file(audio, request.format, meta, {}, path));
    std::vector<fs::path> paths = {path};
    // Asking for the list is not enough: without markers no text file is written, and the result
    // names the audio file alone.
    if (!request.markers_file || request.markers.empty()) {
        return paths;
    }
    // For "/music/song.flac" this gives "/music/song.txt". An existing file of that name is
    // replaced under the same rules as the audio target.
    const auto list_path = output_name(path, "", "txt");
    const std::string text = write_marker_list(request.markers, audio.sample_rate());
    const auto written = write_replacing(list_path, [&](ByteSink& sink) {
        return write_bytes(
            sink, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    });
    if (!written) {
        return std::unexpected(written.error());
    }
    paths.push_back(list_path);
    return paths;
}

std::expected<std::vector<fs::path>, AudioError> export_document(const audio::AudioBuffer& audio,
                                                                 const ExportRequest& request,
                                                                 const fs::path& path) {
    audio::FrameWindow frames(audio);
    return export_document(frames, request, path);
}

// The name is put together as text because `replace_extension` would also cut a dot that belongs
// to the stem. "/a/mix.v2.wav" with "-L" and "txt" gives "/a/mix.v2-L.txt", and ".take" with an
// empty suffix gives ".take.txt".
fs::path output_name(const fs::path& path, std::string_view suffix, std::string_view extension) {
    std::string name = path.filename().stem().string();
    name += suffix;
    name += '.';
    name += extension;
    return path.parent_path() / name;
}

}  // namespace codec
