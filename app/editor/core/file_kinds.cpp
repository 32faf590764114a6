/*
 * Classifies a path purely by its file name, without touching the file itself. The extension is
 * cut off and lower-cased, then looked up in one constant table whose row gives both the kind and
 * the MIME type, so the two answers agree. A path with no row falls back to the unknown kind and a
 * generic type. The remaining functions make text for display: names with a fallback for paths
 * that have none, and a sentence for each reason a project failed to open.
 */
#include "app/editor/core/file_kinds.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "app/editor/core/texts.hpp"
#include "base/utf8.hpp"
#include "sound/codecs/decode/file_types.hpp"

namespace sound_app::editor {

namespace {

// The extension is written in lower case and without its dot, because the lookup compares it
// exactly with the lowered text of a path.
struct KnownExtension {
    std::string_view extension;
    FileKind kind;
    std::string_view mime;
};

// The one table of what the editor opens, also read for the recent list.
constexpr std::array KNOWN = {
    KnownExtension{"zsound", FileKind::Project, "application/x-suite-sound+zip"},
    KnownExtension{"wav", FileKind::Audio, "audio/x-wav"},
    KnownExtension{"wave", FileKind::Audio, "audio/x-wav"},
    KnownExtension{"aif", FileKind::Audio, "audio/x-aiff"},
    KnownExtension{"aiff", FileKind::Audio, "audio/x-aiff"},
    KnownExtension{"aifc", FileKind::Audio, "audio/x-aifc"},
    KnownExtension{"caf", FileKind::Audio, "audio/x-caf"},
    KnownExtension{"flac", FileKind::Audio, "audio/flac"},
    KnownExtension{"mp3", FileKind::Audio, "audio/mpeg"},
    KnownExtension{"ogg", FileKind::Audio, "audio/ogg"},
    KnownExtension{"opus", FileKind::Audio, "audio/x-opus+ogg"},
    KnownExtension{"m4a", FileKind::Audio, "audio/mp4"},
    KnownExtension{"aac", FileKind::Audio, "audio/aac"},
    KnownExtension{"mp4", FileKind::Audio, "video/mp4"},
    KnownExtension{"mov", FileKind::Audio, "video/quicktime"},
    KnownExtension{"m4v", FileKind::Audio, "video/x-m4v"},
    KnownExtension{"webm", FileKind::Audio, "video/webm"},
    KnownExtension{"mka", FileKind::Audio, "audio/x-matroska"},
};

// Built at compile time from the table, so the list cannot drift from it. Being a constant with
// static storage, it also keeps the span returned by open_extensions valid for the whole run.
constexpr auto NAMES = [] {
    std::array<std::string_view, KNOWN.size()> names{};
    for (std::size_t i = 0; i < KNOWN.size(); ++i) {
        names[i] = KNOWN[i].extension;
    }
    return names;
}();
// The decoders' list of what opens is this table's, in its order.
static_assert(NAMES == codec::OPEN_EXTENSIONS);

// For "Take.WAV" the lowered extension is "wav", which matches the second row and yields Audio and
// "audio/x-wav". The pointer leads into the constant table, so callers may keep it; null means no
// extension or one the table lacks.
const KnownExtension* known(const std::filesystem::path& path) {
    const auto extension = lower_extension(path);
    if (!extension) {
        return nullptr;
    }
    const auto found = std::ranges::find(KNOWN, *extension, &KnownExtension::extension);
    return found == KNOWN.end() ? nullptr : &*found;
}

// Cuts at the last dot only: "take.1.wav" gives "take.1", while ".wav" stays whole because its dot
// is at index 0.
std::string_view stem_of(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::optional<std::string> lower_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    // In "take." the dot is at 4 and the size is 5, so nothing follows it and there is no
    // extension. "take.1.wav" passes with the dot at 6.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || name == "..") {
        return std::nullopt;
    }
    // Full case mapping: the Kelvin sign lowers to "k" as a file chooser
    // does. The root locale's: a Turkish one would lower "AIF" to "aıf".
    std::string lowered;
    // Invalid bytes are replaced before the text reaches ICU. toUTF8String appends to its target,
    // so the string has to start out empty.
    icu::UnicodeString::fromUTF8(base::utf8::replace_invalid(name.substr(dot + 1)))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    return lowered;
}

std::span<const std::string_view> open_extensions() {
    return NAMES;
}

bool is_audio_path(const std::filesystem::path& path) {
    return file_kind(path) == FileKind::Audio;
}

FileKind file_kind(const std::filesystem::path& path) {
    const KnownExtension* found = known(path);
    return found == nullptr ? FileKind::Unknown : found->kind;
}

std::string_view mime_type(const std::filesystem::path& path) {
    const KnownExtension* found = known(path);
    return found == nullptr ? "application/octet-stream" : found->mime;
}

std::string file_name_or_untitled(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    // A path ending in a separator has an empty file name, and "." and ".." name folders, so these
    // show the untitled text instead.
    if (name.empty() || name == "." || name == "..") {
        return std::string(texts::tr(texts::UNTITLED));
    }
    return base::utf8::replace_invalid(name.string());
}

std::string name_stem_or_untitled(std::string_view display_name) {
    // Going through a path drops leading folders: "mixes/song.wav" becomes "song.wav" here and
    // "song" on return.
    const std::string name = std::filesystem::path(display_name).filename().string();
    if (name.empty() || name == "." || name == "..") {
        return std::string(texts::tr(texts::UNTITLED));
    }
    return std::string(stem_of(name));
}

// The branch is picked at compile time for each alternative of the error. Only Unreadable carries
// its own text into the sentence, in brackets. The last branch takes every alternative not named
// above it, so a new one compiles without a change here and gets the general sentence.
std::string load_error_text(const project::OpenError& error) {
    return std::visit(
        [](const auto& reason) -> std::string {
            using R = std::decay_t<decltype(reason)>;
            if constexpr (std::is_same_v<R, project::OpenError::Newer>) {
                return std::string(texts::TOO_NEW);
            } else if constexpr (std::is_same_v<R, project::OpenError::OtherApp>) {
                return std::string(texts::OTHER_APP);
            } else if constexpr (std::is_same_v<R, project::OpenError::Unsupported>) {
                return std::string(texts::NOT_SUPPORTED);
            } else if constexpr (std::is_same_v<R, project::OpenError::TooLarge>) {
                return std::string(texts::TOO_LARGE);
            } else if constexpr (std::is_same_v<R, project::OpenError::Unreadable>) {
                return std::string(texts::tr(texts::COULD_NOT_OPEN)) + " (" + reason.text + ")";
            } else {
                return std::string(texts::tr(texts::COULD_NOT_OPEN));
            }
        },
        error.value);
}

}  // namespace sound_app::editor
