// 10,000 marker moves on a one-hour stereo file, each its own undo step,
// then undo all and redo all. Prints the time per step (commit, undo and
// redo alike) and how much the resident memory grew beyond the audio, which
// every step shares:
//   steps N, µs per step T, growth G MB
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/editor/core/open_document.hpp"

namespace {

using namespace std::chrono_literals;
using sound_app::editor::OpenDocument;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t FRAMES = std::uint64_t{RATE} * 3600;
constexpr std::size_t MARKERS = 20;

// Resident set size in bytes, from /proc/self/statm.
double resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * 4096.0;
}

session::document::Document one_hour_stereo() {
    audio::AudioBuffer::Channels channels(2, std::vector<float>(FRAMES));
    for (auto& channel : channels) {
        for (std::size_t i = 0; i < channel.size(); i += 4096) {
            channel[i] = 0.25f;  // touch every page, so the audio is resident
        }
    }
    std::vector<session::Marker> markers;
    for (std::size_t i = 0; i < MARKERS; ++i) {
        markers.push_back({.name = "Marker " + std::to_string(i + 1),
                           .start = i * RATE * 60,
                           .length = 0,
                           .note = ""});
    }
    return session::document::Document(
        session::document::File{*session::document::AudioData::create(RATE, std::move(channels)),
                                session::into_shared(std::move(markers))});
}

// The state with marker `index` moved by `delta` frames.
session::document::Document moved(const session::document::Document& state, std::size_t index,
                                  std::uint64_t delta) {
    session::document::Document next = state;
    auto& file = std::get<session::document::File>(next.content);
    auto& marker = file.markers.make_mut()[index].make_mut();
    marker.start = (marker.start + delta) % FRAMES;
    return next;
}

}  // namespace

int main(int argc, char** argv) {
    const int edits = argc > 1 ? std::stoi(argv[1]) : 10000;
    OpenDocument doc(one_hour_stereo(), std::nullopt, "bench", OpenDocument::standard_size_of());
    const double before = resident_bytes();
    auto now = std::chrono::steady_clock::time_point{};
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < edits; ++i) {
        now += 1s;
        auto next = moved(doc.history.current_state(), static_cast<std::size_t>(i) % MARKERS, 480);
        if (!doc.commit("Move marker", std::move(next), doc.selection, now)) {
            std::fprintf(stderr, "history: a commit was refused\n");
            return 1;
        }
    }
    while (doc.step(OpenDocument::Direction::Back, now)) {
    }
    while (doc.step(OpenDocument::Direction::Forward, now)) {
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - started;
    const double growth = resident_bytes() - before;
    if (doc.history.steps().size() != static_cast<std::size_t>(edits) + 1 ||
        doc.history.current() != static_cast<std::size_t>(edits)) {
        std::fprintf(stderr, "history: %zu steps, at %zu\n", doc.history.steps().size(),
                     doc.history.current());
        return 1;
    }
    const double steps = 3.0 * edits;
    std::printf("steps %.0f, µs per step %.3f, growth %.2f MB\n", steps, spent.count() / steps,
                growth / 1e6);
    return 0;
}
