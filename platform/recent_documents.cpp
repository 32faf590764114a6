/*
 * Puts one document into the desktop's shared list of recent files. add_recent_document reads the
 * file, has it parsed, changed and turned back into text in memory, and replaces the file only
 * after all of that has worked. The xmlNode pointers passed between the helpers are borrowed from
 * the tree that Document owns, and stay valid until the node is removed or the tree is freed.
 * Errors travel up as IoError, so a list that is refused stays untouched on disk.
 */
#include "platform/recent_documents.hpp"

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "base/files.hpp"
#include "platform/folders.hpp"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Larger lists are not read: a list grows by one small entry per file.
constexpr std::uintmax_t LIST_LIMIT = 16 * 1024 * 1024;

// Elements are matched by these namespace names, not by their prefixes, so a list that binds other
// prefixes is still understood. The owner is compared as a plain attribute value.
constexpr const char* BOOKMARK_NS = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr const char* MIME_NS = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr const char* METADATA_OWNER = "http://freedesktop.org";

// Stands in for a missing file and takes the same way through parse_list. Both namespaces are
// declared on the root, so new entries need no declarations of their own.
constexpr std::string_view EMPTY_LIST =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    "></xbel>\n";

struct FreeDocument {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;

// The context is freed apart from the tree: xmlCtxtReadMemory hands the document over to its
// caller.
struct FreeParser {
    void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};

const xmlChar* xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// The pointer lives as long as the string. Passing a temporary to xmlSetProp works because libxml2
// copies the value before the full expression ends.
const xmlChar* xml(const std::string& text) {
    return xml(text.c_str());
}

// Splits the time into whole seconds and a six-digit rest: 1'500'000 microseconds after the epoch
// give "1970-01-01T00:00:01.500000Z". The "Z" holds because gmtime_r breaks the time down in UTC.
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

base::IoError left_alone(std::string_view why) {
    return base::IoError::of(std::errc::illegal_byte_sequence,
                             fmt::format("the recent documents list was left as it is: {}", why));
}

// None means that there is no file, and the caller starts a new list. An existing but empty file
// gives an empty string instead, which parse_list refuses because it has no root element.
std::expected<std::optional<std::string>, base::IoError> read_list(const fs::path& list) {
    std::error_code error;
    const auto size = fs::file_size(list, error);
    if (error == std::errc::no_such_file_or_directory) {
        return std::nullopt;
    }
    if (error) {
        return std::unexpected(base::IoError{error, {}});
    }
    // Exactly 16 MiB still passes. The limit also keeps the size well within the int that libxml2
    // takes in parse_list.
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

// The list as a tree, read by libxml2 without the network, without
// replacing entities and without printing its complaints.
std::expected<Document, base::IoError> parse_list(std::string_view text) {
    // libxml2's global state is set up once, and threads that arrive at the same time wait until
    // that is done.
    static std::once_flag started;
    std::call_once(started, [] { xmlInitParser(); });
    const std::unique_ptr<xmlParserCtxt, FreeParser> parser(xmlNewParserCtxt());
    if (!parser) {
        return std::unexpected(base::IoError::of(std::errc::not_enough_memory,
                                                 "the recent documents list could not be read"));
    }
    // Blank text between elements is dropped because libxml2 does not indent around text nodes;
    // with it kept, the formatted output in updated_list would come out uneven.
    constexpr int options =
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
    Document document(xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()),
                                        nullptr, "UTF-8", options));
    if (!document || parser->wellFormed == 0) {
        // The error belongs to the parser context, so its text is copied while the context still
        // exists.
        const xmlError* error = xmlCtxtGetLastError(parser.get());
        std::string message = error != nullptr && error->message != nullptr
                                  ? std::string(error->message)
                                  : std::string("not well-formed XML");
        // libxml2 ends its messages with a newline, which would break the one-line reason. The
        // cast is needed because isspace is undefined for negative values.
        while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
            message.pop_back();
        }
        const int line = error != nullptr ? error->line : 0;
        return std::unexpected(left_alone(fmt::format("line {}: {}", line, message)));
    }
    // Looks at entities declared in the document's own DTD. Predefined ones such as "&amp;" are
    // not among them and do not lead to a refusal.
    if (document->intSubset != nullptr && document->intSubset->entities != nullptr) {
        return std::unexpected(left_alone("it declares entities"));
    }
    // The root must be "xbel" without a namespace, as the lookups below expect of "bookmark",
    // "info" and "metadata" too.
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (root == nullptr || root->ns != nullptr || xmlStrEqual(root->name, xml("xbel")) == 0) {
        return std::unexpected(left_alone("it is not in the bookmark format"));
    }
    return document;
}

// None for a missing attribute, an empty string for an empty one; namespaced attributes of the
// same name are not seen. libxml2 allocates the value, so it is copied and then freed with
// xmlFree.
std::optional<std::string> attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetNoNsProp(node, xml(name));
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// A null `ns` asks for an element without a namespace; it does not mean that the namespace is
// ignored.
bool is_element(const xmlNode* node, const char* ns, const char* name) {
    if (node->type != XML_ELEMENT_NODE || xmlStrEqual(node->name, xml(name)) == 0) {
        return false;
    }
    if (ns == nullptr) {
        return node->ns == nullptr;
    }
    return node->ns != nullptr && xmlStrEqual(node->ns->href, xml(ns)) != 0;
}

// The child elements of `parent` of one name, in their order.
std::vector<xmlNode*> children(xmlNode* parent, const char* ns, const char* name) {
    // Collected before anything is changed, so callers can unlink or free nodes without disturbing
    // the walk over the siblings.
    std::vector<xmlNode*> found;
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (is_element(child, ns, name)) {
            found.push_back(child);
        }
    }
    return found;
}

// The namespace of `href` as seen from `node`, declared where it is missing:
// on the root when its prefix is free there, else on the node itself.
xmlNs* namespace_of(xmlDoc* document, xmlNode* node, const char* href, const char* prefix) {
    if (xmlNs* found = xmlSearchNsByHref(document, node, xml(href))) {
        return found;
    }
    // xmlNewNs returns null when the root already binds the prefix to another namespace. The
    // declaration then goes on the node, where it overrides the root's for that subtree.
    if (xmlNs* made = xmlNewNs(xmlDocGetRootElement(document), xml(href), xml(prefix))) {
        return made;
    }
    return xmlNewNs(node, xml(href), xml(prefix));
}

// The first child element of one name, made when there is none.
xmlNode* child_element(xmlDoc* document, xmlNode* parent, const char* ns, const char* prefix,
                       const char* name) {
    const auto found = children(parent, ns, name);
    if (!found.empty()) {
        return found.front();
    }
    // Attached first and given its namespace afterwards, since the search in namespace_of climbs
    // from the node to the root. Without a namespace argument xmlNewChild takes the parent's,
    // which is none for the parents used here.
    xmlNode* made = xmlNewChild(parent, nullptr, xml(name), nullptr);
    if (ns != nullptr) {
        xmlSetNs(made, namespace_of(document, made, ns, prefix));
    }
    return made;
}

// xmlFreeNode frees the subtree but does not take it out of the sibling list, so unlinking has to
// come first.
void remove_node(xmlNode* node) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// The first of several nodes, the others removed.
xmlNode* keep_first(const std::vector<xmlNode*>& nodes) {
    // The nodes come in document order, so the earliest stays. Pointers to the others dangle
    // afterwards, and callers go on with the returned one.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        remove_node(nodes[i]);
    }
    return nodes.empty() ? nullptr : nodes.front();
}

// "4" gives 5. A missing count, "4x", "-1" or a number too large for 64 bits starts again at 1,
// since the whole text must be a number. The largest value stays as it is instead of wrapping to
// 0.
std::uint64_t next_count(const std::optional<std::string>& count) {
    std::uint64_t value = 0;
    if (count) {
        const auto read = std::from_chars(count->data(), count->data() + count->size(), value);
        if (read.ec != std::errc{} || read.ptr != count->data() + count->size()) {
            value = 0;
        }
    }
    return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

// Our one <bookmark:application/> in an entry, other programs' kept.
void register_application(xmlDoc* document, xmlNode* applications, const RecentDocument& entry,
                          const std::string& now) {
    std::vector<xmlNode*> ours;
    for (xmlNode* application : children(applications, BOOKMARK_NS, "application")) {
        // An element without a name compares unequal to the string and is left alone.
        if (attribute(application, "name") == entry.app_name) {
            ours.push_back(application);
        }
    }
    xmlNode* application = keep_first(ours);
    if (application == nullptr) {
        application = xmlNewChild(applications, nullptr, xml("application"), nullptr);
        xmlSetNs(application, namespace_of(document, application, BOOKMARK_NS, "bookmark"));
        xmlSetProp(application, xml("name"), xml(entry.app_name));
    }
    // A command "viewer %u" is stored as "'viewer %u'". xmlSetProp replaces an earlier value, so
    // the kept element takes on the current command.
    xmlSetProp(application, xml("exec"), xml("'" + entry.app_exec + "'"));
    xmlSetProp(application, xml("modified"), xml(now));
    xmlSetProp(application, xml("count"),
               xml(std::to_string(next_count(attribute(application, "count")))));
}

// The document's one entry, moved to the end of the list: copies of it
// are removed, so that one call adds one entry at most.
void place_entry(xmlDoc* document, const RecentDocument& entry, const std::string& now) {
    xmlNode* root = xmlDocGetRootElement(document);
    // Entries are matched by the exact text of this URI, and among the root's direct children.
    const std::string href = file_uri(entry.path);
    std::vector<xmlNode*> copies;
    for (xmlNode* bookmark : children(root, nullptr, "bookmark")) {
        if (attribute(bookmark, "href") == href) {
            copies.push_back(bookmark);
        }
    }
    xmlNode* bookmark = keep_first(copies);
    if (bookmark == nullptr) {
        bookmark = xmlNewNode(nullptr, xml("bookmark"));
        xmlSetProp(bookmark, xml("href"), xml(href));
    } else {
        // Taken out of its old place so that it can go to the end. Its namespace pointers stay
        // good because it returns under the same root.
        xmlUnlinkNode(bookmark);
    }
    // This must come before the child elements are made: from a detached bookmark, namespace_of
    // could not find the declarations on the root.
    xmlAddChild(root, bookmark);
    // A kept entry holds on to the time it was first added; the other two times move to `now`.
    if (!attribute(bookmark, "added")) {
        xmlSetProp(bookmark, xml("added"), xml(now));
    }
    xmlSetProp(bookmark, xml("modified"), xml(now));
    xmlSetProp(bookmark, xml("visited"), xml(now));

    xmlNode* info = child_element(document, bookmark, nullptr, nullptr, "info");
    xmlNode* metadata = nullptr;
    // An entry may carry metadata of several owners. Only the block with this owner is changed,
    // and one is made when there is none.
    for (xmlNode* candidate : children(info, nullptr, "metadata")) {
        if (attribute(candidate, "owner") == METADATA_OWNER) {
            metadata = candidate;
            break;
        }
    }
    if (metadata == nullptr) {
        metadata = xmlNewChild(info, nullptr, xml("metadata"), nullptr);
        xmlSetProp(metadata, xml("owner"), xml(METADATA_OWNER));
    }
    xmlNode* mime = child_element(document, metadata, MIME_NS, "mime", "mime-type");
    xmlSetProp(mime, xml("type"), xml(entry.mime_type));
    register_application(document,
                         child_element(document, metadata, BOOKMARK_NS, "bookmark", "applications"),
                         entry, now);
}

std::expected<std::string, base::IoError> updated_list(std::string_view text,
                                                       const RecentDocument& entry,
                                                       const std::string& now) {
    auto document = parse_list(text);
    if (!document) {
        return std::unexpected(document.error());
    }
    place_entry(document->get(), entry, now);
    // libxml2 allocates the output and leaves `out` null when it fails. The text is copied by its
    // size, then given back with xmlFree.
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document->get(), &out, &size, "UTF-8", 1);
    if (out == nullptr || size < 0) {
        return std::unexpected(base::IoError::of(std::errc::not_enough_memory,
                                                 "the recent documents list could not be written"));
    }
    std::string written(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
    xmlFree(out);
    return written;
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
        // A plain char may be negative, which isalnum does not accept and which would not format
        // as two hex digits.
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
    try {
        auto existing = read_list(list);
        if (!existing) {
            return std::unexpected(existing.error());
        }
        const auto out =
            updated_list(existing->value_or(std::string(EMPTY_LIST)), document, iso_time(now));
        if (!out) {
            return std::unexpected(out.error());
        }
        // Folders are made only after the update has succeeded, so a refused list leaves no new
        // ones behind. A bare file name has an empty parent and needs none.
        if (const auto folder = list.parent_path(); !folder.empty()) {
            if (auto made = create_private_folders(folder); !made) {
                return std::unexpected(made.error());
            }
        }
        return base::fs_util::write_atomically(list, std::as_bytes(std::span(*out)));
    } catch (const std::bad_alloc&) {
        // A courtesy to other programs is not worth the process.
        return std::unexpected(base::IoError::of(std::errc::not_enough_memory,
                                                 "the recent documents list is too large"));
    }
}

}  // namespace platform
