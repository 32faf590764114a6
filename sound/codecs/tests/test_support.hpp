#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"

namespace codec::testing {

using Bytes = std::vector<std::uint8_t>;

// An empty folder of the running test's own under the temporary folder.
inline std::filesystem::path fresh_test_folder(std::string_view prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ranges::replace(name, '/', '-');  // parameterised tests have "Name/Param"
    auto folder =
        std::filesystem::temp_directory_path() / fmt::format("{}-{}-{}", prefix, ::getpid(), name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A `fresh_test_folder` that is removed with all it holds when it goes out of
// scope, so that a test that stops half-way leaves nothing behind either.
class TestFolder {
public:
    explicit TestFolder(std::string_view prefix) : path_(fresh_test_folder(prefix)) {}
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

inline audio::AudioBuffer buffer(std::uint32_t rate, audio::AudioBuffer::Channels channels) {
    return *audio::AudioBuffer::create(rate, std::move(channels));
}

// Frames of a sine-like ramp that covers the full scale and beyond, different
// per channel, so that channel order and clipping both show.
inline audio::AudioBuffer test_signal(std::uint32_t rate, std::size_t channels,
                                      std::size_t frames) {
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            const auto phase = static_cast<float>((i * (c + 3)) % 997) / 997.0f;
            data[c][i] = 2.2f * phase - 1.1f;
        }
    }
    return buffer(rate, std::move(data));
}

// A sink that accepts `capacity` bytes and then fails as a full disk does.
class FailingSink final : public ByteSink {
public:
    explicit FailingSink(std::size_t capacity) : capacity_(capacity) {}
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) override {
        if (written_ + bytes.size() > capacity_) {
            return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
        }
        written_ += bytes.size();
        return {};
    }

private:
    std::size_t capacity_;
    std::size_t written_ = 0;
};

inline std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::uint16_t le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t be32(const Bytes& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) |
           b[at + 3];
}
inline std::string text_at(const Bytes& b, std::size_t at, std::size_t length) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), length);
}
inline bool contains(const Bytes& haystack, std::string_view needle) {
    return std::string_view(reinterpret_cast<const char*>(haystack.data()), haystack.size())
               .find(needle) != std::string_view::npos;
}

}  // namespace codec::testing
