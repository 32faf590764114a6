/*
 * Folds the many errors of projects and audio files into the six classes of OpenError. Errors with
 * a matching class convert without a log record; the rest pass through one helper that logs the
 * detail and answers Damaged, since that class holds no text.
 */
#include "sound/project/open_error.hpp"

#include <fmt/format.h>

#include "base/log.hpp"

namespace project {

namespace {

OpenError refused(std::string_view lead, const std::string& detail) {
    base::log::info(DOCUMENT_LOG_TARGET, "{}{}", lead, detail);
    return {OpenError::Damaged{}};
}

}  // namespace

OpenError OpenError::from_project_error(const ProjectError& error) {
    if (const auto* io = std::get_if<ProjectError::Io>(&error.value)) {
        return {Unreadable{io->error.message()}};
    }
    if (std::holds_alternative<ProjectError::WrongFormat>(error.value)) {
        return {OtherApp{}};
    }
    if (std::holds_alternative<ProjectError::TooNew>(error.value)) {
        return {Newer{}};
    }
    if (std::holds_alternative<ProjectError::Limit>(error.value)) {
        return {TooLarge{}};
    }
    // NotAContainer, Damaged and Migration end up here, so a file that is no project at all is
    // also told as Damaged; the log record keeps the difference.
    return refused("a sound file was refused: ", error.text());
}

OpenError OpenError::from_audio_error(const audio::AudioError& error) {
    using Kind = audio::AudioError::Kind;
    switch (error.kind()) {
        case Kind::File:
            return {Unreadable{error.message()}};
        case Kind::Unsupported:
        case Kind::Codec:
            return {Unsupported{}};
        case Kind::Limit:
            return {TooLarge{}};
        default:
            return refused("an audio file was refused: ", error.fmt());
    }
}

std::string OpenError::debug_text() const {
    // The cases are positions in the variant, so its order and these names must change together.
    switch (value.index()) {
        case 0:
            return "Damaged";
        case 1:
            return "Newer";
        case 2:
            return "OtherApp";
        case 3:
            return "Unsupported";
        case 4:
            return "TooLarge";
        default:
            return fmt::format("Unreadable({})", quote(std::get<Unreadable>(value).text));
    }
}

}  // namespace project
