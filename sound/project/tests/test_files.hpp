#pragma once
// Documents and folders that the container tests write and read.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/document/document.hpp"

namespace project::testing {

// A fresh folder under the temporary folder, removed with the object.
class TempFolder {
public:
    explicit TempFolder(std::string_view name)
        : path_(std::filesystem::temp_directory_path() /
                (std::string(name) + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A single-file document of `frames` frames of a stereo tone (silence
// when `silent`), with one marker.
inline session::document::Document tone_document(std::uint64_t frames, bool silent = false) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    for (std::uint64_t i = 0; i < frames; ++i) {
        const float value = silent ? 0.0f : 0.5f * std::sin(static_cast<float>(i) * 0.01f);
        channels[0][i] = value;
        channels[1][i] = -value;
    }
    auto audio = session::document::AudioData::create(48000, std::move(channels));
    session::Marker marker;
    marker.name = "intro";
    marker.start = frames / 2;
    return session::document::Document(
        session::document::File{*audio, session::markers::into_shared(std::vector{marker})});
}

inline std::vector<std::byte> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::byte*>(chars.data());
    return {data, data + chars.size()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A stereo file of `blocks` whole audio blocks; block k's samples depend on
// `seeds[k]`, so that changing one seed changes exactly one chunk.
inline session::document::Document blocks_document(const std::vector<int>& seeds) {
    const std::uint64_t frames = seeds.size() * session::document::BLOCK_FRAMES;
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    for (std::uint64_t i = 0; i < frames; ++i) {
        const int seed = seeds[i / session::document::BLOCK_FRAMES];
        channels[0][i] =
            static_cast<float>((i * 7 + static_cast<std::uint64_t>(seed)) % 1000) / 1000.0f;
        channels[1][i] = static_cast<float>(seed) / 100.0f;
    }
    auto audio = session::document::AudioData::create(48000, std::move(channels));
    return session::document::Document(session::document::File{*audio, {}});
}

}  // namespace project::testing
