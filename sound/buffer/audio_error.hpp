#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/io_error.hpp"

namespace audio {

// The one error of the audio core. Callers above it only show it, through
// `fmt()`; nobody branches on the message text.
class AudioError {
public:
    // The order is the variant number.
    enum class Kind : std::uint8_t {
        File,
        Unsupported,
        Damaged,
        Limit,
        Codec,
        Invalid,
        Device,
        NoDevice,
        MicrophoneDenied,
        Encoder,
        Cancelled,
    };

    // An operating-system input/output error; `text` replaces the system's
    // own wording where the failure has no error number of its own.
    static AudioError file(std::error_code code, std::string text = {});
    static AudioError file(const base::IoError& error) { return file(error.code, error.message()); }
    static AudioError unsupported(std::string message);
    static AudioError damaged(std::string message);
    static AudioError limit(std::string message);
    static AudioError codec(std::string message);
    static AudioError invalid(std::string message);
    static AudioError device(std::string message);
    static AudioError no_device();
    static AudioError microphone_denied();
    static AudioError encoder(std::string message);
    static AudioError cancelled();

    static AudioError format_chunk_cut_short();

    Kind kind() const { return kind_; }
    // The message of the variants that carry one (for `Kind::File` the I/O
    // error's text); empty for the others.
    const std::string& message() const { return message_; }
    // The operating-system error of `Kind::File`; empty for the others.
    std::error_code io_error() const { return io_error_; }

    // The display text: the variant's prefix with the payload in place.
    std::string fmt() const;

    friend bool operator==(const AudioError&, const AudioError&) = default;

private:
    AudioError(Kind kind, std::string message, std::error_code io_error = {});

    Kind kind_;
    std::string message_;
    std::error_code io_error_;
};

}  // namespace audio

template <>
struct fmt::formatter<audio::AudioError> : fmt::formatter<std::string> {
    template <typename Context>
    auto format(const audio::AudioError& error, Context& context) const {
        return fmt::formatter<std::string>::format(error.fmt(), context);
    }
};
