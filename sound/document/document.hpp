#pragma once
// The state of one open document at one step of its history: a single audio
// file (its samples and markers) or a multitrack session, with an optional
// cover picture and the other members of its JSON object, the tags among
// them. A document is never changed once committed; every change builds a
// new one, sharing what did not change.
//
// On disk a document is "document.json" of a project container. A single
// file's samples and the picture do not stand in the JSON: they travel as
// chunks named by the BLAKE3 hash of their bytes, and the JSON names them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/hash.hpp"
#include "base/json.hpp"
#include "sound/document/audio_data.hpp"
#include "sound/document/package.hpp"
#include "sound/document/picture.hpp"
#include "sound/document/session.hpp"

namespace session::document {

// The channels of a single file, which is held whole in memory and written
// back in its own format.
inline constexpr std::uint64_t MAX_CHANNELS = 8;
inline constexpr std::size_t MARKER_NAME_CHARS = 1000;
inline constexpr std::size_t MARKER_NOTE_CHARS = 4000;
inline constexpr std::size_t TAG_CHARS = 16384;

// The members of "tags", the object of tag texts in the document's `extra`.
namespace tag_key {
inline constexpr std::string_view TITLE = "title";
inline constexpr std::string_view ARTIST = "artist";
inline constexpr std::string_view ALBUM = "album";
inline constexpr std::string_view COMMENT = "comment";
}  // namespace tag_key

// The four texts of the tag set, kept in the document's `extra` as "tags".
struct Tags {
    std::string title;
    std::string artist;
    std::string album;
    std::string comment;
};

struct File {
    SharedAudio audio;  // never null
    session::SharedList<session::Marker> markers;

    friend bool operator==(const File& a, const File& b);
};

// Why a stored document could not be read.
struct DocError {
    enum class Kind : std::uint8_t { Damaged, Limit };

    Kind kind;
    std::string message;

    static DocError damaged(std::string message) { return {Kind::Damaged, std::move(message)}; }
    static DocError limit(std::string message) { return {Kind::Limit, std::move(message)}; }

    // "damaged: {}" or "over a limit: {}".
    std::string fmt() const;

    friend bool operator==(const DocError&, const DocError&) = default;
};

struct Document {
    using Content = std::variant<File, session::Session>;

    // Every member of the stored object that the record does not hold itself
    // ("tags" and members unknown to this version), written back unchanged.
    base::json::Value extra = base::json::Value::object();
    std::optional<Picture> picture;
    Content content;

    explicit Document(Content content) : content(std::move(content)) {}

    // The package of this state for the project writer or the journal: a
    // copy of `manifest`, the document object and exactly the chunks it
    // names; no parts, no thumbnail. Never fails, and hashes no audio whose
    // hashes an earlier call worked out.
    session::package::Package to_json(const session::package::Manifest& manifest) const;

    // Reads the package's document, looking its chunks up in the package. A
    // session is checked against the standard limits and its `next_id` is
    // raised above every id in use. The document tree is taken apart, not
    // copied: pass a package that is no longer needed as an rvalue.
    static std::expected<Document, DocError> from_json(session::package::Package package);

    // Takes the picture when it has one of at most PICTURE_LIMIT bytes (else
    // the document has none), and sets "tags" to all four texts when any is
    // not empty, or removes it when all are.
    void set_metadata(const Tags& tags, const std::optional<Picture>& new_picture);

    friend bool operator==(const Document&, const Document&) = default;
};

// Stores bytes under their BLAKE3 hash unless the map holds that hash already
// (the chunk stored first keeps its kind); gives the hash.
base::hash::Hash store_chunk(session::package::ChunkMap& chunks, std::string kind,
                             session::package::SharedBytes bytes);

// The session of a session document, checked as `from_json` checks it.
std::expected<session::Session, DocError> read_session(const base::json::Value& value);

// The markers of a single-file document (none when `value` is null), fitted
// to `frames` and sorted by start.
std::expected<std::vector<session::Marker>, DocError> read_file_markers(
    const base::json::Value* value, std::uint64_t frames);

// A text of exactly 64 lowercase hex digits; else "not a chunk id".
std::expected<base::hash::Hash, std::string> parse_chunk_id(const base::json::Value& value);

// How the text of "document.json" stands: a document object, or, in a
// format-1 container, a bare session object.
enum class StoredForm { Document, BareSession };

// Parses the text of "document.json" with the document's limits applied
// while it is read: a list over its limit stops the reading at once (as
// "over a limit: too many markers" and the like), before the tree holds it.
// A bare session may nest one level less, as it gains one when wrapped.
std::expected<base::json::Value, DocError> parse_document_json(std::string_view text,
                                                               StoredForm form);

// The document value of a format-1 container (a bare session object) as a
// session document; else "the document is not an object", or the depth
// message when the wrapped document would nest deeper than documents are
// read.
std::expected<base::json::Value, std::string> wrap_session_value(base::json::Value value);

// A tag's text ("title", "artist", "album" or "comment"), cut to TAG_CHARS;
// empty when absent.
std::string read_tags(const base::json::Value& extra, std::string_view key);

}  // namespace session::document
