// How long the UI thread is held while the editor saves large documents: a
// one-hour 24-bit stereo 48 kHz WAV saved back over itself, and a session of
// 8 tracks, each playing a one-hour media file, saved as a project (its media
// references renewed against the project's folder, which fingerprints every
// media file). The editor runs on the test platform with real saving; its
// background jobs are held and run by the bench apart from the UI thread's
// work, which is timed piece by piece (the save command, then the foreground
// work each finished job wakes) until the "Saved as" toast arrives. The
// media files are sparse, so they take no room. Prints one line per round:
//   round R: wav A ms, session B ms, longest gap C ms
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/core/file_services.hpp"
#include "app/editor/core/tests/fake_services.hpp"

namespace {

using namespace sound_app::editor;
namespace fs = std::filesystem;
using Watch = std::chrono::steady_clock;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t FRAMES = std::uint64_t{RATE} * 3600;
constexpr std::size_t TRACKS = 8;

double ms_since(Watch::time_point start) {
    return std::chrono::duration<double, std::milli>(Watch::now() - start).count();
}

void put_u32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}
void put_u16(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

// A one-hour mono 16-bit WAV of silence, its data a hole in the file.
void write_sparse_wav(const fs::path& path) {
    const std::uint32_t data = static_cast<std::uint32_t>(FRAMES * 2);
    std::string header = "RIFF";
    put_u32(header, 36 + data);
    header += "WAVEfmt ";
    put_u32(header, 16);
    put_u16(header, 1);
    put_u16(header, 1);
    put_u32(header, RATE);
    put_u32(header, RATE * 2);
    put_u16(header, 2);
    put_u16(header, 16);
    header += "data";
    put_u32(header, data);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 ||
        ::write(fd, header.data(), header.size()) != static_cast<ssize_t>(header.size()) ||
        ::ftruncate(fd, static_cast<off_t>(header.size() + data)) != 0) {
        std::fprintf(stderr, "save-stall: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

OpenDocument one_hour_stereo(const fs::path& path) {
    audio::AudioBuffer::Channels channels(2, std::vector<float>(FRAMES));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < FRAMES; ++i) {
            channels[c][i] = static_cast<float>((i + c * 7) % 1000) * 1e-3f - 0.5f;
        }
    }
    auto audio = *session::document::AudioData::create(RATE, std::move(channels));
    OpenDocument document(session::document::Document(session::document::File{
                              audio, session::into_shared(std::vector<session::Marker>{})}),
                          path, "hour", OpenDocument::standard_size_of());
    document.source_format =
        SourceFormat::of_audio(codec::ExportFormat::wav(codec::PcmFormat::I24));
    return document;
}

OpenDocument eight_track_session(const fs::path& folder) {
    session::Session session(RATE);
    for (std::size_t t = 0; t < TRACKS; ++t) {
        session.add_track("T" + std::to_string(t + 1), session::TrackKind::Other);
    }
    for (std::size_t t = 0; t < TRACKS; ++t) {
        const fs::path media_path = folder / "media" / ("track" + std::to_string(t) + ".wav");
        write_sparse_wav(media_path);
        auto media = *session::MediaRef::from_path(session.draw_id(), media_path, std::nullopt);
        media.sample_rate = RATE;
        media.frames = FRAMES;
        media.channels = 1;
        const std::uint64_t id = media.id;
        session.media_mut().emplace_back(media);
        session.add_clips(t, std::vector<session::NewClip>{{id, "take", 0, FRAMES}});
    }
    OpenDocument document(session::document::Document(std::move(session)), folder / "song.zsound",
                          "song", OpenDocument::standard_size_of());
    document.source_format = SourceFormat::project();
    return document;
}

std::size_t index_of(const Editor& editor, std::uint32_t id) {
    for (std::size_t i = 0; i < editor.documents.size(); ++i) {
        if (editor.documents[i].id == id) {
            return i;
        }
    }
    std::fprintf(stderr, "save-stall: the document is gone\n");
    std::exit(1);
}

// Background jobs wait until the bench runs them, so that their time is
// told apart from the UI thread's.
struct Fixture : testing::EditorFixture {
    Fixture() : EditorFixture(fw::testing::BackgroundMode::Held) {}
    bool test_platform_job() { return app.test_platform().run_queued_job(); }
    // Whatever opening the documents started, done before the timing.
    void settle() {
        while (test_platform_job()) {
            app.run_until_parked();
        }
    }
};

struct Timing {
    double whole = 0.0;
    double longest_gap = 0.0;
};

// Saves the active document and times the UI thread's pieces of work: the
// save command, then after each background job (run here but not timed, as
// a worker would run it) the foreground work it woke, until the save's toast
// is shown.
Timing save_active(Fixture& fx) {
    fx.log->clear();
    Timing timing;
    const auto start = Watch::now();
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.save(cx, editor.active_document()->id, Editor::SaveAs::No, nullptr);
    });
    fx.app.run_until_parked();
    timing.longest_gap = ms_since(start);
    while (fx.test_platform_job()) {
        const auto piece = Watch::now();
        fx.app.run_until_parked();
        timing.longest_gap = std::max(timing.longest_gap, ms_since(piece));
    }
    timing.whole = ms_since(start);
    const bool saved = std::ranges::any_of(
        *fx.log, [](const std::string& line) { return line.starts_with("toast Saved as"); });
    if (!saved) {
        for (const auto& line : *fx.log) {
            std::fprintf(stderr, "save-stall: %s\n", line.c_str());
        }
        std::fprintf(stderr, "save-stall: the save did not finish\n");
        std::exit(1);
    }
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : 3;
    // The files go to memory (SAVE_STALL_DIR, else /dev/shm): what is timed is
    // the UI thread, not the disk, and the saved hour takes a gigabyte.
    const char* base = std::getenv("SAVE_STALL_DIR");
    const fs::path folder = fs::path(base != nullptr ? base : "/dev/shm") /
                            ("vantro-save-stall-" + std::to_string(::getpid()));
    static fs::path made;
    made = folder;
    // Also when a failure ends the program early.
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(made, ignored);
    });
    fs::create_directories(folder / "media");
    fs::create_directories(folder / "journal");
    ::setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
    {
        Fixture fx;
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.services.saver = std::make_unique<EditorSaver>();
            editor.services.journal = std::make_unique<RecoveryJournal>(folder / "journal");
            editor.push_document(cx, one_hour_stereo(folder / "hour.wav"), OpenDocument::NO_TASK);
        });
        const std::uint32_t wav_id = fx.read().active_document()->id;
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(cx, eight_track_session(folder), OpenDocument::NO_TASK);
        });
        const std::uint32_t session_id = fx.read().active_document()->id;
        fx.settle();
        for (int round = 1; round <= rounds; ++round) {
            fx.update([&](Editor& editor, EditorContext& cx) {
                editor.activate_document(cx, index_of(editor, wav_id));
            });
            const Timing wav = save_active(fx);
            fx.update([&](Editor& editor, EditorContext& cx) {
                editor.activate_document(cx, index_of(editor, session_id));
            });
            const Timing song = save_active(fx);
            std::printf("round %d: wav %.0f ms, session %.0f ms, longest gap %.2f ms\n", round,
                        wav.whole, song.whole, std::max(wav.longest_gap, song.longest_gap));
            std::fflush(stdout);
        }
    }
    return 0;
}
