/*
 * Makes the audio errors and their display text. Each factory fixes the kind and stores the
 * caller's message, and fmt joins the kind's prefix to that message. Only file errors carry a
 * system error code.
 */
#include "sound_app/document/audio_error.hpp"

#include <string_view>
#include <utility>

namespace audio {

namespace {

// Prefixes ending in a colon and a space expect a message after them. The three without one belong
// to kinds whose factories store an empty message, so the prefix is the whole text. A new kind
// needs a case here, or it shows its message alone.
std::string_view prefix(AudioError::Kind kind) {
    using enum AudioError::Kind;
    switch (kind) {
        case File:
            return "file error: ";
        case Unsupported:
            return "not a supported audio format: ";
        case Damaged:
            return "damaged audio data: ";
        case Limit:
            return "over a limit: ";
        case Codec:
            return "codec not available: ";
        case Invalid:
            return "invalid request: ";
        case Device:
            return "audio device: ";
        case NoDevice:
            return "no audio device";
        case MicrophoneDenied:
            return "access to the microphone was not allowed";
        case Encoder:
            return "encoder: ";
        case Cancelled:
            return "cancelled";
    }
    return {};
}

}  // namespace

AudioError AudioError::file(std::error_code code, std::string text) {
    // Without a text of its own the error takes the system's wording for the code, so message()
    // has something to show.
    if (text.empty()) {
        text = code.message();
    }
    return {Kind::File, std::move(text), code};
}

AudioError AudioError::unsupported(std::string message) {
    return {Kind::Unsupported, std::move(message)};
}
AudioError AudioError::damaged(std::string message) {
    return {Kind::Damaged, std::move(message)};
}
AudioError AudioError::limit(std::string message) {
    return {Kind::Limit, std::move(message)};
}
AudioError AudioError::codec(std::string message) {
    return {Kind::Codec, std::move(message)};
}
AudioError AudioError::invalid(std::string message) {
    return {Kind::Invalid, std::move(message)};
}
AudioError AudioError::device(std::string message) {
    return {Kind::Device, std::move(message)};
}
AudioError AudioError::no_device() {
    return {Kind::NoDevice, {}};
}
AudioError AudioError::microphone_denied() {
    return {Kind::MicrophoneDenied, {}};
}
AudioError AudioError::encoder(std::string message) {
    return {Kind::Encoder, std::move(message)};
}
AudioError AudioError::cancelled() {
    return {Kind::Cancelled, {}};
}

// Displayed as "damaged audio data: format chunk cut short".
AudioError AudioError::format_chunk_cut_short() {
    return damaged("format chunk cut short");
}

std::string AudioError::fmt() const {
    std::string text(prefix(kind_));
    text += message_;
    return text;
}

}  // namespace audio
