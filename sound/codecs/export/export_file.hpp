#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/codecs/export/export_meta.hpp"

// The export pipeline: from a sample buffer to a finished file on disk, never
// leaving a half-written target behind.
namespace codec {

// A target without write permission for anyone is not replaced; the code
// compares equal to std::errc::permission_denied.
enum class TargetError { ReadOnly = 2 };
std::error_code make_error_code(TargetError error);

// Writes the audio in the format onto the sink, without kept chunks. AAC is
// refused here: its encoder writes a file of its own (see `export_file`).
std::expected<void, audio::AudioError> write_audio_file(ByteSink& sink,
                                                        const audio::AudioBuffer& audio,
                                                        const ExportFormat& format,
                                                        const ExportMeta& meta);

// Writes the audio to `path` through a temporary file in the target's folder
// that replaces the target only when complete; the kept chunks go into WAV
// files only. A symbolic link is followed, so the file it points to is
// replaced and the link stays; a target that is not a regular file (a
// folder, FIFO, socket or device) is refused. The temporary file has the
// target's mode from the start. WAV, AIFF and FLAC are written a window of
// frames at a time, so a source that makes its frames as it goes (a
// session's mix) is never held whole; the lossy encoders take it whole.
std::expected<void, audio::AudioError> export_file(audio::FrameSource& audio,
                                                   const ExportFormat& format,
                                                   const ExportMeta& meta,
                                                   std::span<const CarriedChunk> kept,
                                                   const std::filesystem::path& path);
std::expected<void, audio::AudioError> export_file(const audio::AudioBuffer& audio,
                                                   const ExportFormat& format,
                                                   const ExportMeta& meta,
                                                   std::span<const CarriedChunk> kept,
                                                   const std::filesystem::path& path);

using BodyWriter = std::function<std::expected<void, audio::AudioError>(ByteSink&)>;

// The file steps of `export_file` around any body: resolve the target, refuse
// anything but a regular file and a read-only file, write the body into a temporary sibling
// (buffered), flush it to the disk and put it in place. On any failure the
// temporary file is deleted and the target keeps its old content.
std::expected<void, audio::AudioError> write_replacing(const std::filesystem::path& path,
                                                       const BodyWriter& write_body);

// What the export job is asked to write.
struct ExportRequest {
    std::string title;
    std::string artist;
    std::string album;
    std::string comment;
    std::shared_ptr<const Picture> picture;
    std::vector<Marker> markers;
    ExportFormat format;
    bool markers_file = false;  // also write the marker list beside the audio
    bool chapters = false;
};

// The export job: the audio with its tags, picture and markers, dithered, and
// when asked the marker list as "{stem}.txt" beside it. Returns the paths
// written, the audio file first. A failed marker file leaves the audio file
// in place. The frames are read once, in order (see `export_file`).
std::expected<std::vector<std::filesystem::path>, audio::AudioError> export_document(
    audio::FrameSource& audio, const ExportRequest& request, const std::filesystem::path& path);
std::expected<std::vector<std::filesystem::path>, audio::AudioError> export_document(
    const audio::AudioBuffer& audio, const ExportRequest& request,
    const std::filesystem::path& path);

// The path in the same folder whose file name is the given name's stem, the
// suffix, "." and the extension. Only the last extension is cut; a name whose
// only dot is its first character is all stem.
std::filesystem::path output_name(const std::filesystem::path& path, std::string_view suffix,
                                  std::string_view extension);

}  // namespace codec

template <>
struct std::is_error_code_enum<codec::TargetError> : std::true_type {};
