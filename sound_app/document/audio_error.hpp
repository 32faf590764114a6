#pragma once
// The one error type of the audio core. The session model is its lowest
// producer (validation, bus order, media references), so it lives here and
// every audio library above reuses it.

#include <cstdint>
#include <string>
#include <system_error>

#include "base/io_error.hpp"

namespace audio {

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
    // The message text of the variants that carry one; the I/O error's text
    // for `File`; empty otherwise.
    const std::string& message() const { return message_; }
    // The I/O error of a `File` error; empty for every other variant.
    std::error_code code() const { return code_; }

    // The display text: the variant's prefix followed by its message.
    std::string fmt() const;

    friend bool operator==(const AudioError&, const AudioError&) = default;

private:
    AudioError(Kind kind, std::string message, std::error_code code = {})
        : kind_(kind), message_(std::move(message)), code_(code) {}

    Kind kind_;
    std::string message_;
    std::error_code code_;
};

}  // namespace audio
