// Peak memory of opening a session: `open_session_bench make FOLDER WAV...`
// writes FOLDER/bench.zsound with one track per file; `open_session_bench
// open PROJECT` then reads it and decodes its media into the media cache as
// the editor's media loading does, and prints the decoded bytes and the
// process's resident high-water mark (VmHWM) before and after.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/high_water.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/document/document.hpp"
#include "sound/document/media_loading.hpp"
#include "sound/project/reader.hpp"
#include "sound/project/writer.hpp"

namespace {

namespace fs = std::filesystem;

using bench::high_water_bytes;

// Building and measuring are two runs of the program because the high-water mark belongs to a
// process and never falls: decoding done while building would otherwise hide the cost of opening.
// make lays each file down as a track with one clip over its whole length and writes the package;
// open reads that package, fills a media cache from it and adds up the buffers it finds there.
// Both report failure on standard error and return 1, which main passes on as the exit status.
int make(const fs::path& folder, int count, char** wavs) {
    session::Session session(48000);
    for (int i = 0; i < count; ++i) {
        // Id 0 only holds the place; the real id is drawn once the file has been both referenced
        // and decoded.
        auto media = session::MediaRef::from_path(0, wavs[i], folder);
        // Decoded only for its rate, channel count and length, which the reference must carry; the
        // samples do not go into the session.
        auto decoded = codec::media_decoder()(wavs[i], session::DecodeLimits::STANDARD);
        if (!media || !decoded) {
            std::fprintf(stderr, "cannot take %s\n", wavs[i]);
            return 1;
        }
        media->sample_rate = decoded->sample_rate();
        media->channels = decoded->channel_count();
        media->frames = decoded->frames();
        // Copied out now, because media is moved from before the clip needs the length.
        const std::uint64_t frames = media->frames;
        session.add_track("Track", session::TrackKind::Other);
        media->id = session.draw_id();
        const std::uint64_t id = session.intern_media(std::move(*media));
        // Index i is the track added in this same pass, which relies on a new session having no
        // tracks. The clip takes the id intern_media returned, not the one drawn above.
        session.add_clip(static_cast<std::size_t>(i), id, "clip", 0, frames);
    }
    const session::document::Document document{std::move(session)};
    if (!project::write_package(folder / "bench.zsound",
                                document.to_json(session::package::Manifest{}),
                                project::Backup::No)) {
        std::fprintf(stderr, "cannot write the project\n");
        return 1;
    }
    return 0;
}

int open(const fs::path& project_file) {
    // Read before the package is, so the rise to the peak covers reading the project as well as
    // decoding its media.
    const std::uint64_t before = high_water_bytes();
    auto opened = project::read_package(project_file);
    if (!opened) {
        std::fprintf(stderr, "cannot open: %s\n", opened.error().debug_text().c_str());
        return 1;
    }
    // The project must hold a session; std::get throws for any other content.
    const auto& session = std::get<session::Session>(opened->document.content);
    session::MediaCache cache;
    // Media is looked for from the project's own folder, the same one make gave to from_path.
    const auto report =
        session::load_media(cache, *session.media, project_file.parent_path(),
                            session::DecodeLimits::STANDARD, codec::media_decoder());
    // A partial load would make the figures too small, and the loop below dereferences each cache
    // entry without a check.
    if (!report.missing.empty() || !report.changed.empty() || !report.failed.empty()) {
        std::fprintf(stderr, "media did not load\n");
        return 1;
    }
    std::uint64_t decoded = 0;
    for (const auto& media : *session.media) {
        const auto* buffer = cache.find(media->id);
        // One minute of stereo at 48 kHz counts as 2,880,000 * 2 * 4 = 23,040,000 bytes.
        decoded += (*buffer)->frames() * (*buffer)->channel_count() * sizeof(float);
    }
    // A second reading of the peak to set beside VmHWM; Linux gives ru_maxrss in units of 1024
    // bytes, hence the factor when printing.
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("decoded %llu\nbefore %llu\npeak %llu\nmaxrss %llu\n",
                static_cast<unsigned long long>(decoded), static_cast<unsigned long long>(before),
                static_cast<unsigned long long>(high_water_bytes()),
                static_cast<unsigned long long>(usage.ru_maxrss) * 1024);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // At least one WAV is required: "make out a.wav b.wav" has argc 5, so count is 2 and the list
    // starts at argv[3].
    if (argc >= 4 && std::string(argv[1]) == "make") {
        return make(argv[2], argc - 3, argv + 3);
    }
    if (argc == 3 && std::string(argv[1]) == "open") {
        return open(argv[2]);
    }
    std::fprintf(stderr, "usage: open_session_bench make FOLDER WAV... | open PROJECT\n");
    return 2;
}
