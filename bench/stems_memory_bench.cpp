// Peak memory of exporting a session with its stems: 16 tracks, each
// playing the same one-hour media file, mixed down and written as FLAC with
// one stem per track. Prints the resident memory once the session's audio
// is decoded and the high-water mark after the export, in bytes.
//
//   stems_memory_bench MEDIA.wav OUTPUT_FOLDER

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/editor/commands/export.hpp"
#include "bench/high_water.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/document/media_loading.hpp"

namespace {

namespace commands = sound_app::editor::commands;
namespace fs = std::filesystem;

// Decodes the media file for its properties, builds a session whose tracks all play that one media
// entry, loads the audio into a cache and hands both to the export job. The order matters: the
// resident reading falls between the load and the export, so it serves as the baseline for the
// peak.
constexpr std::size_t TRACKS = 16;

// Linux reports this figure in kB, after a label of six characters. The number parser skips the
// blanks and stops at the unit, so "VmRSS: 2048 kB" gives 2097152 bytes. Returns 0 when the file
// or the line is absent.
std::uint64_t resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stems_memory_bench MEDIA.wav OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path media_path = argv[1];
    const fs::path output = argv[2];
    session::Session session(48000);
    auto media = session::MediaRef::from_path(session.draw_id(), media_path, std::nullopt);
    if (!media) {
        std::fprintf(stderr, "%s\n", media.error().fmt().c_str());
        return 1;
    }
    auto decoded = codec::media_decoder()(media_path, session::DecodeLimits::STANDARD);
    if (!decoded) {
        std::fprintf(stderr, "%s\n", decoded.error().fmt().c_str());
        return 1;
    }
    // These come from the decoded audio and must be set before the reference is copied into the
    // session and its length used for the clips.
    media->sample_rate = decoded->sample_rate();
    media->channels = decoded->channel_count();
    media->frames = decoded->frames();
    // Lets go of this first decode, which would otherwise be held beside the cache's audio and
    // raise the loaded figure.
    decoded = {};
    session.media_mut().emplace_back(*media);
    for (std::size_t t = 0; t < TRACKS; ++t) {
        session.add_track("Track " + std::to_string(t + 1), session::TrackKind::Other);
        session.add_clip(t, media->id, "clip", 0, media->frames);
    }
    auto render = std::make_shared<session::GuardedMediaCache>();
    const auto report =
        session::load_media(render->cache, *session.media, std::nullopt,
                            session::DecodeLimits::STANDARD, codec::media_decoder());
    // Without its audio the session would give a meaningless measurement, so the run stops here.
    if (!report.failed.empty() || !report.missing.empty()) {
        std::fprintf(stderr, "the media did not load\n");
        return 1;
    }
    const std::uint64_t loaded = resident_bytes();

    commands::ExportWork work;
    work.source = session;
    // The job shares ownership of the cache filled above.
    work.render_state = render;
    work.request.format = codec::ExportFormat::flac(16);
    work.stems = true;
    const auto written = commands::run_export_job(output / "mix.flac", work);
    if (!written) {
        std::fprintf(stderr, "the export failed: %s\n", written.error().c_str());
        return 1;
    }
    std::printf("files %zu\nloaded %llu\npeak %llu\n", written->paths.size(),
                static_cast<unsigned long long>(loaded),
                static_cast<unsigned long long>(bench::high_water_bytes()));
    return 0;
}
