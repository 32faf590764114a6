/*
 * Turns file addresses, start-up arguments and dropped files into paths and hands them to the
 * editor. Decoding goes through one function, which strips the scheme, resolves the percent
 * escapes and then repairs the text; the list functions call it for each entry. Dropped files take
 * one of two roads, chosen by whether a session is active and whether there is audio among them.
 */
#include "app/editor/commands/file_commands.hpp"

#include <utility>

#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/gesture.hpp"
#include "app/editor/core/texts.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace sound_app::editor::commands {

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

// Works on bytes, not characters, because one character may be spread over several escapes:
// "%C3%A9" becomes the two bytes of "é". The result can therefore be ill-formed UTF-8, which the
// caller repairs.
std::string percent_decoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. In "a%4" the "%" is at 1 and 1 + 2 is not below 3,
        // so it is kept as plain text.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = base::hex_digit(text[i + 1]);
            const auto low = base::hex_digit(text[i + 2]);
            if (high && low) {
                bytes.push_back(static_cast<char>((*high << 4) | *low));
                // Skips the two digits; the loop's own step passes the "%".
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

}  // namespace

std::optional<std::filesystem::path> path_from_file_url(std::string_view url) {
    if (!url.starts_with(FILE_SCHEME)) {
        return std::nullopt;
    }
    return std::filesystem::path(
        base::utf8::replace_invalid(percent_decoded(url.substr(FILE_SCHEME.size()))));
}

std::vector<std::filesystem::path> paths_from_file_urls(std::span<const std::string> urls) {
    std::vector<std::filesystem::path> paths;
    for (const auto& url : urls) {
        if (auto path = path_from_file_url(url)) {
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

std::vector<std::filesystem::path> argument_paths(
    std::span<const std::filesystem::path> arguments) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(arguments.size());
    for (const auto& argument : arguments) {
        auto decoded = path_from_file_url(argument.native());
        std::filesystem::path path = decoded ? std::move(*decoded) : argument;
        // With an error code, a failing lookup of the working folder does not throw, and the path
        // is kept as it was given.
        std::error_code failed;
        std::filesystem::path whole = std::filesystem::absolute(path, failed);
        paths.push_back(failed ? std::move(path) : std::move(whole));
    }
    return paths;
}

void open_paths(Editor& editor, EditorContext& cx, std::span<const std::filesystem::path> paths) {
    for (const auto& path : paths) {
        editor.open_path(cx, path, OpenDocument::NO_TASK);
    }
}

void forget_recent_path(Editor& editor, EditorContext& cx, const std::filesystem::path& path) {
    editor.recent_files.remove(path);
    if (editor.services.data_folder) {
        (void)editor.recent_files.save(*editor.services.data_folder);
    }
    cx.notify();
}

void open_dropped_files(Editor& editor, EditorContext& cx,
                        std::span<const std::filesystem::path> paths,
                        std::optional<std::size_t> lane) {
    std::vector<std::filesystem::path> audio;
    for (const auto& path : paths) {
        if (is_audio_path(path)) {
            audio.push_back(path);
        }
    }
    const OpenDocument* active = editor.active_document();
    const auto* session = active == nullptr ? nullptr : active->history.session();
    // A drop without any audio file falls through to the loop below even on a session, so a lone
    // project file is still opened.
    if (session != nullptr && !audio.empty()) {
        for (const auto& path : audio) {
            editor.add_files_to_session(cx, path, lane, Editor::AtStart::No);
        }
        return;
    }
    for (const auto& path : paths) {
        if (file_kind(path) == FileKind::Unknown) {
            show_sticky_toast(*editor.services.toasts, std::string(texts::NOT_SUPPORTED));
        } else {
            editor.open_path(cx, path, OpenDocument::NO_TASK);
        }
    }
}

}  // namespace sound_app::editor::commands
