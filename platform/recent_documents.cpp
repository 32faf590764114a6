#include "platform/recent_documents.hpp"

#include <fmt/format.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "base/files.hpp"
#include "platform/folders.hpp"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Larger lists are not read: a list grows by one small entry per file.
constexpr std::uintmax_t LIST_LIMIT = 16 * 1024 * 1024;

constexpr std::string_view HEADER =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n";
constexpr std::string_view FOOTER = "</xbel>\n";

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string iso_time(std::chrono::system_clock::time_point now) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                       micros % 1'000'000);
}

// One <bookmark> element of the list as it stands in the text.
struct Entry {
    std::string_view text;
    std::string href;  // as written, still escaped
};

std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    const std::string key = fmt::format(" {}=\"", name);
    const auto at = tag.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto start = at + key.size();
    const auto end = tag.find('"', start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(tag.substr(start, end - start));
}

bool is_bookmark_start(std::string_view text, std::size_t at) {
    constexpr std::string_view open = "<bookmark";
    if (text.substr(at, open.size()) != open || at + open.size() >= text.size()) {
        return false;
    }
    const char next = text[at + open.size()];
    return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>';
}

// The entries of a list in the bookmark format; none when the text is not one.
std::optional<std::vector<Entry>> entries_of(std::string_view text) {
    const auto root = text.find("<xbel");
    const auto end = text.rfind("</xbel>");
    if (root == std::string_view::npos || end == std::string_view::npos || end < root) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (std::size_t at = text.find("<bookmark", root); at < end;
         at = text.find("<bookmark", at + 1)) {
        if (!is_bookmark_start(text, at)) {
            continue;
        }
        const auto tag_end = text.find('>', at);
        if (tag_end == std::string_view::npos || tag_end > end) {
            return std::nullopt;
        }
        std::size_t stop = tag_end + 1;
        if (text[tag_end - 1] != '/') {
            constexpr std::string_view close = "</bookmark>";
            const auto closed = text.find(close, tag_end);
            if (closed == std::string_view::npos || closed > end) {
                return std::nullopt;
            }
            stop = closed + close.size();
        }
        const std::string_view element = text.substr(at, stop - at);
        entries.push_back(
            {element, attribute(element.substr(0, tag_end - at), "href").value_or("")});
        at = stop - 1;
    }
    return entries;
}

// The <bookmark:application/> elements of other programs in an entry.
std::vector<std::string_view> other_applications(std::string_view entry,
                                                 std::string_view our_name) {
    std::vector<std::string_view> found;
    constexpr std::string_view open = "<bookmark:application ";
    for (auto at = entry.find(open); at != std::string_view::npos; at = entry.find(open, at + 1)) {
        const auto stop = entry.find("/>", at);
        if (stop == std::string_view::npos) {
            break;
        }
        const std::string_view element = entry.substr(at, stop + 2 - at);
        if (attribute(element, "name") != escaped(our_name)) {
            found.push_back(element);
        }
    }
    return found;
}

std::string entry_text(const RecentDocument& document, std::string_view href,
                       std::string_view added, std::string_view now,
                       const std::vector<std::string_view>& others) {
    std::string text = fmt::format(
        "  <bookmark href=\"{}\" added=\"{}\" modified=\"{}\" visited=\"{}\">\n"
        "    <info>\n"
        "      <metadata owner=\"http://freedesktop.org\">\n"
        "        <mime:mime-type type=\"{}\"/>\n"
        "        <bookmark:applications>\n",
        href, added, now, now, escaped(document.mime_type));
    for (const std::string_view other : others) {
        text += fmt::format("          {}\n", other);
    }
    text += fmt::format(
        "          <bookmark:application name=\"{}\" exec=\"{}\" modified=\"{}\" count=\"1\"/>\n"
        "        </bookmark:applications>\n"
        "      </metadata>\n"
        "    </info>\n"
        "  </bookmark>\n",
        escaped(document.app_name), escaped("'" + document.app_exec + "'"), now);
    return text;
}

std::expected<std::optional<std::string>, base::IoError> read_list(const fs::path& list) {
    std::error_code error;
    const auto size = fs::file_size(list, error);
    if (error == std::errc::no_such_file_or_directory) {
        return std::nullopt;
    }
    if (error) {
        return std::unexpected(base::IoError{error, {}});
    }
    if (size > LIST_LIMIT) {
        return std::unexpected(
            base::IoError::of(std::errc::file_too_large, "the recent documents list is too large"));
    }
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        return std::unexpected(base::IoError::last());
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::optional<fs::path> recent_documents_file() {
    const auto folder = roaming_data_folder();
    if (!folder) {
        return std::nullopt;
    }
    return *folder / RECENT_DOCUMENTS_FILE_NAME;
}

std::string file_uri(const fs::path& path) {
    std::string uri = "file://";
    for (const char c : path.native()) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            uri += fmt::format("%{:02X}", byte);
        }
    }
    return uri;
}

std::expected<void, base::IoError> add_recent_document(const fs::path& list,
                                                       const RecentDocument& document,
                                                       std::chrono::system_clock::time_point now) {
    auto existing = read_list(list);
    if (!existing) {
        return std::unexpected(existing.error());
    }
    const std::string text = existing->value_or(std::string(HEADER) + std::string(FOOTER));
    const auto entries = entries_of(text);
    if (!entries) {
        return std::unexpected(
            base::IoError::of(std::errc::illegal_byte_sequence,
                              "the recent documents list is not in the bookmark format"));
    }
    const std::string href = escaped(file_uri(document.path));
    const std::string time = iso_time(now);
    std::string added = time;
    std::vector<std::string_view> others;
    std::string out(HEADER);
    for (const Entry& entry : *entries) {
        if (entry.href == href) {
            added = attribute(entry.text, "added").value_or(time);
            others = other_applications(entry.text, document.app_name);
            continue;
        }
        out += "  ";
        out += entry.text;
        out += "\n";
    }
    out += entry_text(document, href, added, time, others);
    out += FOOTER;
    if (const auto folder = list.parent_path(); !folder.empty()) {
        if (auto made = create_private_folders(folder); !made) {
            return std::unexpected(made.error());
        }
    }
    return base::fs_util::write_atomically(list, std::as_bytes(std::span(out)));
}

}  // namespace platform
