/*
 * Builds the audio core's errors and turns them into display text. The constructor is private, so
 * an error comes from one of the named functions, which pair a kind with its message. The message
 * is stored without a prefix, and fmt() adds the prefix when the error is shown.
 */
#include "sound/buffer/audio_error.hpp"

#include <utility>

namespace audio {

AudioError::AudioError(Kind kind, std::string message, std::error_code io_error)
    : kind_(kind), message_(std::move(message)), io_error_(io_error) {}

AudioError AudioError::file(std::error_code code, std::string text) {
    // Without a text the system's own wording is used, so a missing file reads "No such file or
    // directory" on Linux. The code is kept either way.
    if (text.empty()) {
        text = code.message();
    }
    return AudioError(Kind::File, std::move(text), code);
}

AudioError AudioError::unsupported(std::string message) {
    return AudioError(Kind::Unsupported, std::move(message));
}

AudioError AudioError::damaged(std::string message) {
    return AudioError(Kind::Damaged, std::move(message));
}

AudioError AudioError::limit(std::string message) {
    return AudioError(Kind::Limit, std::move(message));
}

AudioError AudioError::codec(std::string message) {
    return AudioError(Kind::Codec, std::move(message));
}

AudioError AudioError::invalid(std::string message) {
    return AudioError(Kind::Invalid, std::move(message));
}

AudioError AudioError::device(std::string message) {
    return AudioError(Kind::Device, std::move(message));
}

AudioError AudioError::no_device() {
    // The kind says everything here, so the message stays empty and fmt() returns a fixed
    // sentence.
    return AudioError(Kind::NoDevice, {});
}

AudioError AudioError::microphone_denied() {
    return AudioError(Kind::MicrophoneDenied, {});
}

AudioError AudioError::encoder(std::string message) {
    return AudioError(Kind::Encoder, std::move(message));
}

AudioError AudioError::cancelled() {
    return AudioError(Kind::Cancelled, {});
}

AudioError AudioError::format_chunk_cut_short() {
    // Goes through damaged(), so callers see Kind::Damaged and not a kind of its own.
    return damaged("format chunk cut short");
}

std::string AudioError::fmt() const {
    // There is no default branch, so a compiler can warn when a new kind is not handled here.
    switch (kind_) {
        case Kind::File:
            return "file error: " + message_;
        case Kind::Unsupported:
            return "not a supported audio format: " + message_;
        case Kind::Damaged:
            return "damaged audio data: " + message_;
        case Kind::Limit:
            return "over a limit: " + message_;
        case Kind::Codec:
            return "codec not available: " + message_;
        case Kind::Invalid:
            return "invalid request: " + message_;
        case Kind::Device:
            return "audio device: " + message_;
        case Kind::NoDevice:
            return "no audio device";
        case Kind::MicrophoneDenied:
            return "access to the microphone was not allowed";
        case Kind::Encoder:
            return "encoder: " + message_;
        case Kind::Cancelled:
            return "cancelled";
    }
    // Reached just for a value outside the enumerators, and needed so that every path returns a
    // string.
    return {};
}

}  // namespace audio
