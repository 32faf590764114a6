/*
 * Removes old model versions, work files and catalogues from a models folder that several
 * applications may share. Each application records the versions it uses in a catalogue, and
 * clean_leftovers writes its own first, then gathers the versions named by all recent catalogues.
 * The version sweep has to come last, since it deletes what that set does not name. File errors
 * are passed over, and what could not be removed stays.
 */
#include "app/speech/cleanup.hpp"

#include <fmt/format.h>

#include <set>

#include "app/speech/model_files.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "platform/folders.hpp"

namespace ml::models {
namespace {

constexpr std::size_t MAX_SAFE_IDENTITY = 96;

bool kept_in_file_name(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// Characters of a UTF-8 text; an ill-formed byte counts as one character.
std::size_t next_character(std::string_view text, std::size_t at) {
    // Needs a position inside the text. The lead byte gives the expected length; if the sequence
    // is cut off or invalid, the step is a single byte, so the caller's loop always moves on.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 1;
    if (at + length > text.size() || !base::utf8::is_valid(text.substr(at, length))) {
        return at + 1;
    }
    return at + length;
}

void read_catalogue(const std::filesystem::directory_entry& entry, std::set<std::string>& kept) {
    std::error_code error;
    if (!entry.is_regular_file(error) || entry.file_size(error) > MAX_CATALOGUE_BYTES || error) {
        return;
    }
    auto bytes = base::fs_util::read_limited(entry.path(), MAX_CATALOGUE_BYTES);
    if (!bytes) {
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (base::utf8::is_valid(text)) {
        ::ml::insert_lines(kept, text);
    }
}

void sweep_catalogues(const std::filesystem::path& folder, std::set<std::string>& kept) {
    ::ml::FolderEntries entries(folder);
    while (auto entry = entries.next()) {
        const auto age = ::ml::file_age(entry->path());
        // A file whose age can't be told counts as recent: it is read, not removed.
        if (!age || *age <= CATALOGUE_KEPT) {
            read_catalogue(*entry, kept);
        } else {
            std::error_code ignored;
            if (!entry->is_directory(ignored)) {
                std::filesystem::remove(entry->path(), ignored);
            }
        }
    }
}

void sweep_work_files(const std::filesystem::path& folder) {
    ::ml::FolderEntries entries(folder);
    while (auto entry = entries.next()) {
        const auto age = ::ml::file_age(entry->path());
        std::error_code ignored;
        // Here too an unknown age leaves the file alone. Directories are skipped because remove
        // would delete an empty one.
        if (age && *age > WORK_FILE_KEPT && !entry->is_directory(ignored)) {
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

// Looks just into the folders of models in this list, so other models' folders are not touched.
// The symlink test is separate because is_directory follows links, and a linked version is left in
// place.
void sweep_versions(const std::filesystem::path& models_dir, const ::ml::ModelList& list,
                    const std::set<std::string>& kept) {
    for (const ::ml::Model& model : list.model) {
        ::ml::FolderEntries entries(models_dir / model.name);
        while (auto entry = entries.next()) {
            const std::string version = entry->path().filename().string();
            std::error_code ignored;
            if (!base::utf8::is_valid(version) || !entry->is_directory(ignored) ||
                entry->is_symlink(ignored) ||
                kept.contains(fmt::format("{}/{}", model.name, version))) {
                continue;
            }
            std::filesystem::remove_all(entry->path(), ignored);
        }
    }
}

}  // namespace

// Each character gives one byte, so the name has at most 96 bytes before the extension. "my app/2"
// becomes "my_app_2.txt", and a two-byte letter becomes one underscore, not two.
std::string catalogue_file_name(std::string_view identity) {
    std::string safe;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < identity.size() && characters < MAX_SAFE_IDENTITY; ++characters) {
        const std::size_t next = next_character(identity, at);
        safe += next == at + 1 && kept_in_file_name(static_cast<unsigned char>(identity[at]))
                    ? identity[at]
                    : '_';
        at = next;
    }
    return safe + ".txt";
}

// The "name/version" form must stay the same as the key that sweep_versions looks up, or versions
// in use would be deleted.
std::string catalogue_text(const ::ml::ModelList& list) {
    std::string text;
    for (const ::ml::Model& model : list.model) {
        text += fmt::format("{}/{}\n", model.name, model.version);
    }
    return text;
}

void clean_leftovers(const std::filesystem::path& models_dir, std::string_view identity,
                     const ::ml::ModelList& list) {
    const std::string text = catalogue_text(list);
    const auto catalogues = models_dir / ".catalogues";
    if (platform::create_private_folders(catalogues)) {
        // Written whole through a temporary sibling, so that another
        // application's clean-up never reads half of it.
        (void)base::fs_util::write_atomically(catalogues / catalogue_file_name(identity),
                                              std::as_bytes(std::span(text)));
    }
    // This list's versions are added from the text in memory, so they are kept even if the
    // catalogue could not be written.
    std::set<std::string> kept;
    ::ml::insert_lines(kept, text);
    sweep_catalogues(catalogues, kept);
    sweep_work_files(models_dir / ".partial");
    sweep_versions(models_dir, list, kept);
}

void clean_leftovers(const std::filesystem::path& models_dir, std::string_view identity) {
    clean_leftovers(models_dir, identity, ::ml::ModelList::builtin());
}

}  // namespace ml::models
