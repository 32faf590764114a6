/*
 * Takes the thumbnail out of a project file without reading its manifest or document.
 * read_thumbnail opens the zip directory, bounds the number of entries, lets check_first_entry
 * confirm that this is a project container, and then looks up the picture. The kind of error
 * depends on how far it got: until the type is confirmed most failures mean "not a container", and
 * after that they mean a damaged one.
 */
#include "sound/project/thumbnail.hpp"

#include "base/expected.hpp"

#include <array>
#include <new>
#include <string_view>

#include <fmt/format.h>

#include "sound/project/reader.hpp"
#include "sound/project/zip/reader.hpp"

namespace project {

namespace {

using Thumbnail = std::optional<std::vector<std::byte>>;

std::unexpected<ProjectError> not_a_container() {
    return std::unexpected(ProjectError{ProjectError::NotAContainer{}});
}

std::unexpected<ProjectError> damaged(std::string text) {
    return std::unexpected(ProjectError{ProjectError::Damaged{std::move(text)}});
}

std::unexpected<ProjectError> over_limit(std::string text) {
    return std::unexpected(ProjectError{ProjectError::Limit{std::move(text)}});
}

// The first entry is a stored "mimetype" of the suite.
std::expected<void, ProjectError> check_first_entry(const zip::Source& source,
                                                    zip::Directory& directory,
                                                    const ReadLimits& limits) {
    auto first = directory.next();
    if (!first || !*first) {
        return not_a_container();
    }
    const zip::Entry& entry = **first;
    // The size compared here is the one stated in the directory, so an oversized type entry is
    // turned away before its data is opened.
    if (entry.name != MIMETYPE_NAME ||
        entry.method != static_cast<std::uint16_t>(zip::Method::Stored) ||
        entry.unpacked_size > limits.mimetype) {
        return not_a_container();
    }
    auto reader = zip::EntryReader::open(source, entry);
    if (!reader) {
        return not_a_container();
    }
    // The buffer has a fixed size, so the read stays bounded whatever the entry turns out to hold.
    // Only the filled part is compared, since the zeros behind it would spoil the match.
    std::array<char, 129> text{};
    std::size_t filled = 0;
    // A read may give fewer bytes than asked, so reading goes on behind those already there until
    // the buffer is full or a read gives 0.
    while (filled < text.size()) {
        auto got = reader->read(std::as_writable_bytes(std::span(text)).subspan(filled));
        if (!got) {
            return not_a_container();
        }
        if (*got == 0) {
            break;
        }
        filled += *got;
    }
    if (!mimetype_key(std::string_view(text.data(), filled))) {
        return not_a_container();
    }
    return {};
}

}  // namespace

std::expected<Thumbnail, ProjectError> read_thumbnail(const zip::Source& source,
                                                      const ReadLimits& limits) {
    auto directory = zip::Directory::open(source);
    if (!directory || directory->entry_count() == 0) {
        return not_a_container();
    }
    // Tested before the directory is walked, as the search for the thumbnail may pass over every
    // entry.
    if (directory->entry_count() > limits.entries) {
        return over_limit(fmt::format("{} entries", directory->entry_count()));
    }
    VANTRO_TRY(check_first_entry(source, *directory, limits));
    auto found = directory->find(THUMBNAIL_NAME);
    if (!found) {
        return damaged(found.error().text);
    }
    // A container without a picture is a normal file: the caller gets a success that holds
    // nothing, not an error.
    if (!*found) {
        return Thumbnail{};
    }
    const zip::Entry& entry = **found;
    VANTRO_TRY(check_entry_size(THUMBNAIL_NAME, EntryClass::Thumbnail, entry.unpacked_size,
                                entry.packed_size, limits));
    auto reader = zip::EntryReader::open(source, entry);
    if (!reader) {
        return damaged(fmt::format("{}: {}", quote(THUMBNAIL_NAME), reader.error().text));
    }
    auto bytes = VANTRO_TRY(read_entry_data(*reader, THUMBNAIL_NAME, entry.unpacked_size));
    return Thumbnail{std::move(bytes)};
}

std::expected<Thumbnail, ProjectError> read_thumbnail(std::span<const std::byte> file,
                                                      const ReadLimits& limits) {
    // The temporary source lives until the call has returned, and the result owns its bytes, so
    // nothing points back into it. The caller's span has to stay valid just as long.
    return read_thumbnail(zip::MemorySource(file), limits);
}

}  // namespace project
