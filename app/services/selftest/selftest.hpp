#pragma once
// The self-test: eight checks of the audio and project core, run headless on
// signals the program makes itself, with a plain-text report.
//
// The checks reach the sound stack through `Subsystems`, a table of the entry
// points they exercise; the program runs them over the real ones, and a
// damaged entry point shows that its check catches the damage.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/decode/byte_source.hpp"
#include "sound/codecs/decode/decoded_audio.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/codecs/export/export_meta.hpp"
#include "sound/document/effect.hpp"
#include "sound/document/media_loading.hpp"
#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/repair/region_edit.hpp"
#include "sound/engine/mixdown.hpp"
#include "sound/project/reader.hpp"

namespace selftest {

using audio::AudioBuffer;
using audio::AudioError;

// Success, or the one-line message of a failure.
using Outcome = std::expected<void, std::string>;

// The entry points of the sound stack that the checks run.
struct Subsystems {
    std::function<std::expected<void, AudioError>(
        codec::ByteSink&, const AudioBuffer&, const codec::ExportFormat&, const codec::ExportMeta&)>
        write_audio_file;
    std::function<std::expected<codec::DecodedAudio, AudioError>(std::unique_ptr<codec::ByteSource>,
                                                                 std::optional<std::string_view>,
                                                                 const session::DecodeLimits&)>
        decode;
    std::function<void(AudioBuffer&, const session::Effect&, std::uint64_t, std::uint64_t)>
        apply_effect;
    std::function<std::expected<std::optional<double>, AudioError>(AudioBuffer&, double, double)>
        match_loudness;
    std::function<std::expected<dsp::LoudnessStats, AudioError>(const AudioBuffer&)>
        analyze_loudness;
    std::function<std::expected<void, AudioError>(AudioBuffer&, const dsp::Region&, dsp::RegionOp)>
        edit_region;
    std::function<std::expected<session::Session, std::string>(const std::filesystem::path&)>
        build_session;
    session::MediaDecoder media_decoder;
    std::function<std::expected<AudioBuffer, AudioError>(const session::Session&,
                                                         session::MediaCache&)>
        mixdown;
    std::function<std::expected<std::filesystem::path, std::string>(const std::filesystem::path&)>
        make_demo_document;
    std::function<std::expected<project::OpenedProject, project::OpenError>(
        const std::filesystem::path&)>
        read_package;

    // The program's own: the writers, decoders, processors, mixdown, demo
    // and container the editor uses.
    static Subsystems standard();
};

struct Check {
    std::string_view name;
    Outcome (*run)(const Subsystems&);
};

// The eight checks, in the order they run and are reported.
std::span<const Check> checks();

// The reference tone in `format` through an in-memory file and back: the
// decoded channels, or the writer's, header check's or decoder's error text,
// or "{} channels came back" for anything but two.
std::expected<AudioBuffer, std::string> save_and_open(const Subsystems& subsystems,
                                                      const codec::ExportFormat& format,
                                                      std::string_view extension);

// "sound-selftest-{name}-{pid}" in the temporary folder, emptied of an
// earlier run's leftovers and created afresh, private to this user.
std::expected<std::filesystem::path, std::string> temp_folder(std::string_view name);

// The report's first line without its line break, naming this build's
// platform: "Vantro 1.2.1 self-test on linux x86_64".
std::string header();

struct Report {
    std::string text;  // header, one line per check, summary; each line ends with "\n"
    std::size_t failed = 0;
};

// Runs every check once, in order, and builds the report.
Report run_checks(const Subsystems& subsystems);

// The self-test role: installs the descriptor, runs the checks, prints the
// report and writes it to `report_path` when given. Exit code 0 when every
// check passed and the report was written, else 1.
int run(const std::optional<std::filesystem::path>& report_path,
        const Subsystems& subsystems = Subsystems::standard());

}  // namespace selftest
