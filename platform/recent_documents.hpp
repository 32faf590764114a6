#pragma once
// The desktop's list of recently used files, "recently-used.xbel" in the
// data folder (the freedesktop bookmark format that file choosers and
// launchers read). Entries of other programs are kept as they stand.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/io_error.hpp"

namespace platform {

inline constexpr std::string_view RECENT_DOCUMENTS_FILE_NAME = "recently-used.xbel";

// "recently-used.xbel" in the roaming data folder; none without one.
std::optional<std::filesystem::path> recent_documents_file();

struct RecentDocument {
    std::filesystem::path path;  // absolute
    std::string mime_type;
    std::string app_name;
    std::string app_exec;  // the command line that opens it, "%u" for the file
};

// Adds the document to the list at `list`, or moves its entry to the end
// with `now` as its time, and writes the list atomically. The list is read
// and written by an XML parser (libxml2); copies of the document's entry, and
// of our application in it, are merged, so one call adds one entry at most.
// A list that is there but not well-formed, declares entities or is not in
// the bookmark format is left alone and refused with the reason, so that
// another program's data is never lost.
std::expected<void, base::IoError> add_recent_document(const std::filesystem::path& list,
                                                       const RecentDocument& document,
                                                       std::chrono::system_clock::time_point now);

// The file URI of an absolute path: bytes outside the unreserved set and "/"
// percent-encoded.
std::string file_uri(const std::filesystem::path& path);

}  // namespace platform
