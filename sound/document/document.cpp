/*
 * Turns a document, either one audio file or a session, into a package of JSON and chunks named by
 * their hashes, and back. Writing puts audio blocks and the picture into chunks and leaves their
 * hashes in the JSON. Reading has two stages: parse_document_json bounds depth, list lengths and
 * unknown members while parsing, and Document::from_json then takes out and checks the content.
 * What remains of the object is kept in `extra` and written back on saving, so members unknown
 * here survive. Failures are sorted into damaged data and exceeded limits.
 */
#include "sound/document/document.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/expected.hpp"
#include "base/par.hpp"
#include "base/utf8.hpp"
#include "sound/document/check.hpp"
#include "sound/document/session_json.hpp"
#include "sound/document/validate.hpp"

namespace session::document {

namespace {

namespace json = base::json;
using json::Value;
using session::Marker;
using session::Session;

// The members of the document object, of its single file, of its picture
// reference and of its tags: the readers and the writers below take them
// from here.
namespace key {
constexpr std::string_view KIND = "kind";
// "file" and "session" each serve twice: as a value of "kind" and as the name of the member
// holding that content.
constexpr std::string_view FILE = "file";
constexpr std::string_view SESSION = "session";
constexpr std::string_view PICTURE = "picture";
constexpr std::string_view DATA = "data";
constexpr std::string_view SAMPLE_RATE = "sample_rate";
constexpr std::string_view CHANNELS = "channels";
constexpr std::string_view FRAMES = "frames";
constexpr std::string_view BLOCKS = "blocks";
constexpr std::string_view MARKERS = "markers";
constexpr std::string_view TAGS = "tags";
}  // namespace key

// The kind stored with each audio chunk. find_blocks refuses a block whose chunk has another one,
// so changing it would shut out documents already saved.
constexpr std::string_view AUDIO_KIND = "f32";
constexpr std::string_view PICTURE_KIND = "picture";
// The largest id accepted when reading. One above it, which may become next_id, is 2^63 - 1 and
// still fits a signed 64-bit number.
constexpr std::uint64_t MAX_ID = (std::uint64_t{1} << 63) - 2;

// The first `count` characters (Unicode scalar values) of UTF-8 text.
std::string first_chars(std::string_view text, std::size_t count) {
    return std::string(base::utf8::first_chars(text, count));
}

// Joins several lambdas into one callable, so that std::visit picks the one matching the type the
// content holds.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// --- writing ---------------------------------------------------------------

session::package::ChunkData audio_chunk(const SharedAudio& audio, std::size_t block) {
    // The function captures the shared audio by value, so the chunk can still produce its bytes
    // after the document has gone. The size stated here must equal what write_block fills.
    return {std::string(AUDIO_KIND),
            session::package::ChunkBytes(
                audio->block_size(block),
                [audio, block](std::span<std::byte> out) { audio->write_block(block, out); })};
}

Value write_file(const File& file, session::package::ChunkMap& chunks) {
    const AudioData& audio = *file.audio;
    Value blocks = Value::array();
    const auto hashes = audio.block_hashes();
    for (std::size_t block = 0; block < hashes.size(); ++block) {
        // Two blocks of equal bytes, such as two of silence, have the same hash. The id then
        // appears twice in `blocks`, and it is this list's order that rebuilds the audio.
        chunks.insert(hashes[block], audio_chunk(file.audio, block));
        blocks.push_back(base::hash::hash_to_hex(hashes[block]));
    }
    Value object = Value::object();
    object[key::SAMPLE_RATE] = audio.sample_rate();
    object[key::CHANNELS] = audio.channel_count();
    object[key::FRAMES] = audio.frames();
    object[key::BLOCKS] = std::move(blocks);
    Value markers = Value::array();
    for (const auto& marker : *file.markers) {
        markers.push_back(session::write_marker(*marker));
    }
    object[key::MARKERS] = std::move(markers);
    return object;
}

// --- reading ---------------------------------------------------------------

std::optional<Picture> read_picture(const std::optional<Value>& member,
                                    const session::package::ChunkMap& chunks) {
    // Anything wrong with the picture, here or below, reads as no picture. It does not stop the
    // document from opening.
    if (!member || !member->is_object()) {
        return std::nullopt;
    }
    const auto data = member->find(key::DATA);
    if (data == member->end()) {
        return std::nullopt;
    }
    const auto id = parse_chunk_id(*data);
    const session::package::ChunkData* chunk = id ? chunks.get(*id) : nullptr;
    // The kind is checked so that an audio chunk is not taken for a picture, and the size before
    // the bytes are loaded, so an oversized one is not brought into memory.
    if (chunk == nullptr || chunk->kind != PICTURE_KIND || chunk->bytes.size() > PICTURE_LIMIT) {
        return std::nullopt;
    }
    return Picture::from_bytes(chunk->bytes.load());
}

// A member that is absent and one that is not a fitting number give the same error, "... is
// missing".
std::expected<std::uint64_t, DocError> read_size(const Value& file, std::string_view name) {
    const auto member = file.find(name);
    auto number =
        member == file.end() ? json::Result<std::uint64_t>(std::unexpect) : json::read_u64(*member);
    if (!number) {
        return std::unexpected(DocError::damaged(fmt::format("{} is missing", name)));
    }
    return *number;
}

std::expected<AudioShape, DocError> read_shape(const Value& file) {
    const std::uint64_t rate = VANTRO_TRY(read_size(file, key::SAMPLE_RATE));
    // Tested before the cast to 32 bits, which would turn 4295015296 into a believable 48000.
    if (rate > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(DocError::damaged("sample rate"));
    }
    const std::uint64_t channels = VANTRO_TRY(read_size(file, key::CHANNELS));
    const std::uint64_t frames = VANTRO_TRY(read_size(file, key::FRAMES));
    const AudioShape shape{static_cast<std::uint32_t>(rate), channels, frames};
    // Later steps build on this check: it makes sure there is at least one channel, so a frame's
    // byte count is not zero when dividing by it, and that frames times channels does not
    // overflow.
    if (auto excess = shape_over_limits(shape)) {
        return std::unexpected(DocError::limit(std::move(*excess)));
    }
    return shape;
}

// Every block is checked before any sample is decoded.
std::expected<std::vector<const session::package::ChunkData*>, DocError> find_blocks(
    const Value& file, const AudioShape& shape, const session::package::ChunkMap& chunks) {
    const auto blocks = file.find(key::BLOCKS);
    if (blocks == file.end() || !blocks->is_array()) {
        return std::unexpected(DocError::damaged("no blocks"));
    }
    // Rounds up as AudioData::block_count does: 300000 frames need exactly 2 entries, and no
    // frames need an empty list.
    if (blocks->size() != (shape.frames + BLOCK_FRAMES - 1) / BLOCK_FRAMES) {
        return std::unexpected(DocError::damaged("the blocks do not cover the audio"));
    }
    const std::uint64_t frame_bytes = shape.channels * sizeof(float);
    std::vector<const session::package::ChunkData*> found;
    found.reserve(blocks->size());
    std::uint64_t total = 0;
    for (const Value& entry : *blocks) {
        const auto id = parse_chunk_id(entry);
        if (!id) {
            return std::unexpected(DocError::damaged("a block id"));
        }
        const session::package::ChunkData* chunk = chunks.get(*id);
        if (chunk == nullptr) {
            return std::unexpected(DocError::damaged("a block is missing"));
        }
        const std::uint64_t size = chunk->bytes.size();
        // A chunk must hold whole frames. In stereo a frame takes 8 bytes, so a chunk of 12 is
        // refused: the samples after it would land in the wrong channels. The blocks' own lengths
        // are not compared with 262144, just their total below.
        if (chunk->kind != AUDIO_KIND || size % frame_bytes != 0) {
            return std::unexpected(DocError::damaged("a block has the wrong size"));
        }
        // The sum stops at the top of the range instead of wrapping, since a wrapped sum could
        // match the expected total by chance.
        total = size > std::numeric_limits<std::uint64_t>::max() - total
                    ? std::numeric_limits<std::uint64_t>::max()
                    : total + size;
        found.push_back(chunk);
    }
    // deinterleave relies on this: with the totals equal, the blocks fill each channel to its end
    // and write nothing past it.
    if (total != shape.frames * frame_bytes) {
        return std::unexpected(DocError::damaged("the blocks do not hold the audio"));
    }
    return found;
}

// A sample that is not a finite number would poison every mix and analysis
// it enters: it reads as silence.
float take_sample(const std::byte* at) {
    // The counterpart of put_sample in audio_data.cpp: little-endian bytes, at any alignment, back
    // to a float.
    std::uint32_t bits = 0;
    std::memcpy(&bits, at, sizeof bits);
    if constexpr (std::endian::native == std::endian::big) {
        bits = std::byteswap(bits);
    }
    const float sample = std::bit_cast<float>(bits);
    return std::isfinite(sample) ? sample : 0.0f;
}

// Blocks fill frames of their own, so they are taken apart on the pool.
AudioData::Channels deinterleave(const std::vector<const session::package::ChunkData*>& blocks,
                                 const AudioShape& shape) {
    // Each channel made on its own: copying one made first would hold a
    // channel more than the audio while they are made.
    AudioData::Channels channels(shape.channels);
    for (std::vector<float>& channel : channels) {
        channel.resize(shape.frames);
    }
    const std::uint64_t frame_bytes = shape.channels * sizeof(float);
    std::vector<std::uint64_t> first_frames(blocks.size());
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        // The starting frames are worked out ahead, because the tasks below may run in any order.
        // Blocks of 262144 and 37856 frames start at 0 and 262144.
        first_frames[b] = first_frames[b - 1] + blocks[b - 1]->bytes.size() / frame_bytes;
    }
    // The tasks need no lock: the channels already have their full size, and each task writes a
    // range of frames that no other task touches.
    base::par::for_each(0, blocks.size(), [&](std::size_t b) {
        // Holding the shared bytes here keeps `at` valid until the block is done.
        const session::package::SharedBytes bytes = blocks[b]->bytes.load();
        const std::byte* at = bytes->data();
        const std::uint64_t end = first_frames[b] + bytes->size() / frame_bytes;
        for (std::uint64_t frame = first_frames[b]; frame < end; ++frame) {
            // `at` moves on by one sample per channel, so the channels have to be the inner loop:
            // the bytes hold frame after frame.
            for (auto& channel : channels) {
                channel[frame] = take_sample(at);
                at += sizeof(float);
            }
        }
    });
    return channels;
}

std::expected<File, DocError> read_file(const Value& member,
                                        const session::package::ChunkMap& chunks) {
    // A "file" that is not an object reads as if all its members were missing.
    static const Value NO_MEMBERS = Value::object();
    // So a "file" that is a plain number fails with "sample_rate is missing".
    const Value& file = member.is_object() ? member : NO_MEMBERS;
    const AudioShape shape = VANTRO_TRY(read_shape(file));
    // Shape and blocks are both checked before deinterleave sets memory aside, so a text that
    // merely claims a lot of audio fails before any is allocated.
    const auto blocks = VANTRO_TRY(find_blocks(file, shape, chunks));
    auto audio = AudioData::create(shape.sample_rate, deinterleave(blocks, shape));
    if (!audio) {
        return std::unexpected(DocError::damaged(audio.error().fmt()));
    }
    const auto markers_member = file.find(key::MARKERS);
    auto markers = VANTRO_TRY(
        read_file_markers(markers_member == file.end() ? nullptr : &*markers_member, shape.frames));
    return File{std::move(*audio), session::markers::into_shared(std::move(markers))};
}

// Covers tracks, clips, buses and media, which draw new ids from the one next_id counter. An empty
// session gives 0.
std::uint64_t largest_id(const Session& session) {
    std::uint64_t largest = 0;
    for (const auto& track : *session.tracks) {
        largest = std::max(largest, track->id);
        for (const auto& clip : *track->clips) {
            largest = std::max(largest, clip->id);
        }
    }
    for (const auto& bus : *session.buses) {
        largest = std::max(largest, bus->id);
    }
    for (const auto& media : *session.media) {
        largest = std::max(largest, media->id);
    }
    return largest;
}

// Takes the member named by the kind out of `object` and leaves the rest for the caller to keep. A
// session document that also has a "file" member therefore still has it afterwards.
std::expected<Document::Content, DocError> read_content(std::string_view kind, Value& object,
                                                        const session::package::ChunkMap& chunks) {
    if (kind == key::FILE) {
        const auto file = json::remove(object, key::FILE);
        if (!file) {
            return std::unexpected(DocError::damaged("no file"));
        }
        return read_file(*file, chunks);
    }
    if (kind == key::SESSION) {
        const auto session = json::remove(object, key::SESSION);
        if (!session) {
            return std::unexpected(DocError::damaged("no session"));
        }
        return read_session(*session);
    }
    // A document with no kind, or one that is not text, also ends here, because the caller then
    // passes an empty string.
    return std::unexpected(DocError::damaged("unknown kind"));
}

// --- limits while reading --------------------------------------------------

using session::Limits;

// Whether a list's text is held while it is read, to be read one element at
// a time (lists of many small records).
enum class Held : std::uint8_t { No, AsText };

// A list limit at a path below `prefix` (none, or "session"), "*" standing
// for any key or position.
struct LimitRow {
    // The way from the prefix to the list, one member name or "*" for each level.
    std::vector<std::string_view> steps;
    std::uint64_t max_values;
    std::string_view message;
    // Says whether the limit holds for each matching list on its own or for all of them together:
    // the clips of all tracks share one allowance.
    json::Counted counted;
    Held held = Held::No;
};

// A record's object form at a path below the prefix: the members it knows,
// and whether it keeps the others.
struct ShapeRow {
    std::vector<std::string_view> steps;
    std::span<const std::string_view> known;
    json::Unknown unknown;
};

// The most blocks that audio within the limits can need. That is the mono case, where every sample
// is a frame of its own. More channels mean fewer frames and so fewer blocks.
constexpr std::uint64_t MAX_BLOCKS =
    (session::DecodeLimits::STANDARD.max_samples + BLOCK_FRAMES - 1) / BLOCK_FRAMES;

// The lists of a session that the limits bound, with validation's texts. The
// automation points are counted where the lanes are objects (their usual
// form), so that no session validation accepts is refused here.
std::vector<LimitRow> session_rows() {
    using json::Counted;
    const Limits& limits = Limits::STANDARD;
    std::vector<LimitRow> rows = {
        {{"tracks"}, limits.max_tracks, "too many tracks", Counted::EachList},
        {{"buses"}, limits.max_buses, "too many buses", Counted::EachList},
        {{"media"}, limits.max_media, "too many media files", Counted::EachList},
        {{"markers"}, limits.max_markers, "too many markers", Counted::EachList},
        {{"tracks", "*", "clips"}, limits.max_clips, "too many clips", Counted::AcrossLists},
    };
    // Adds the limit for one automation lane, given the path to the lane. All these rows have the
    // same maximum and message, and their points are held as text to be read one at a time.
    const auto points = [&](std::vector<std::string_view> steps) {
        steps.push_back("points");
        rows.push_back({std::move(steps), limits.max_automation_points,
                        "too many automation points", Counted::AcrossLists, Held::AsText});
    };
    for (std::string_view owner : {"tracks", "buses"}) {
        points({owner, "*", "strip", "volume_automation"});
        points({owner, "*", "strip", "pan_automation"});
        points({owner, "*", "sends", "*", "automation"});
        // A send has one lane, while an insert has a collection of them, hence the extra "*" at
        // the end.
        points({owner, "*", "inserts", "*", "automation", "*"});
    }
    points({"master", "volume_automation"});
    points({"master", "pan_automation"});
    points({"master_inserts", "*", "automation", "*"});
    return rows;
}

// The records of a session, with the members each knows: only `Session`,
// `Track`, `Bus` and `Clip` keep the others.
std::vector<ShapeRow> session_shapes() {
    using json::Unknown;
    const session::RecordKeys& keys = session::record_keys();
    std::vector<ShapeRow> rows = {
        {{}, keys.session, Unknown::Keep},
        {{"tracks", "*"}, keys.track, Unknown::Keep},
        {{"tracks", "*", "clips", "*"}, keys.clip, Unknown::Keep},
        {{"tracks", "*", "clips", "*", "fade_in"}, keys.fade, Unknown::Skip},
        {{"tracks", "*", "clips", "*", "fade_out"}, keys.fade, Unknown::Skip},
        {{"tracks", "*", "ducking"}, keys.ducking, Unknown::Skip},
        {{"buses", "*"}, keys.bus, Unknown::Keep},
        {{"media", "*"}, keys.media_ref, Unknown::Skip},
        {{"markers", "*"}, keys.marker, Unknown::Skip},
        {{"loop_span"}, keys.span, Unknown::Skip},
        {{"punch"}, keys.span, Unknown::Skip},
        {{"loudness_target"}, keys.loudness_target, Unknown::Skip},
    };
    using Steps = std::vector<std::string_view>;
    // A lane makes two rows: one for the lane itself and, with "points" and "*" added to its path,
    // one for each of its points. The first row copies the path before it is extended.
    const auto lane = [&](Steps steps) {
        rows.push_back({steps, keys.automation, Unknown::Skip});
        steps.insert(steps.end(), {"points", "*"});
        rows.push_back({std::move(steps), keys.auto_point, Unknown::Skip});
    };
    // A strip brings a row of its own and the rows of its two lanes, so tracks, buses and the
    // master share one description.
    const auto strip = [&](Steps steps) {
        rows.push_back({steps, keys.strip, Unknown::Skip});
        for (std::string_view automation : {"volume_automation", "pan_automation"}) {
            Steps to_lane = steps;
            to_lane.push_back(automation);
            lane(std::move(to_lane));
        }
    };
    const auto insert = [&](Steps steps) {
        rows.push_back({steps, keys.insert, Unknown::Skip});
        steps.insert(steps.end(), {"automation", "*"});
        lane(std::move(steps));
    };
    for (std::string_view owner : {"tracks", "buses"}) {
        strip({owner, "*", "strip"});
        rows.push_back({{owner, "*", "sends", "*"}, keys.send, Unknown::Skip});
        lane({owner, "*", "sends", "*", "automation"});
        insert({owner, "*", "inserts", "*"});
    }
    // The master is itself a strip, so its path has no "strip" step, and its inserts sit in a list
    // beside it.
    strip({"master"});
    insert({"master_inserts", "*"});
    return rows;
}

constexpr std::array<std::string_view, 5> DOCUMENT_KEYS = {key::KIND, key::FILE, key::SESSION,
                                                           key::PICTURE, key::TAGS};
constexpr std::array<std::string_view, 5> FILE_KEYS = {key::SAMPLE_RATE, key::CHANNELS, key::FRAMES,
                                                       key::BLOCKS, key::MARKERS};
constexpr std::array<std::string_view, 1> PICTURE_KEYS = {key::DATA};

// The reading rules for one stored form, their paths spelt out in `paths`.
struct DocumentLimits {
    // Owns the steps that the spans in the other three members point to, so it must live as long
    // as they are used. The spans of a copy would still point into the original.
    std::vector<std::vector<std::string_view>> paths;
    std::vector<json::ListLimit> limits;
    std::vector<json::RecordShape> records;
    std::vector<std::span<const std::string_view>> held_lists;
};

DocumentLimits document_limits(StoredForm form) {
    std::vector<LimitRow> rows;
    for (LimitRow& row : session_rows()) {
        if (form == StoredForm::Document) {
            // Puts the session's paths one level down for a whole document: "tracks" becomes
            // "session", "tracks". In a bare session the same rows start at the top.
            row.steps.insert(row.steps.begin(), key::SESSION);
        }
        rows.push_back(std::move(row));
    }
    std::vector<ShapeRow> shapes;
    for (ShapeRow& row : session_shapes()) {
        if (form == StoredForm::Document) {
            // The session record has an empty path, which becomes just "session" here, leaving the
            // empty path free for the document object added below.
            row.steps.insert(row.steps.begin(), key::SESSION);
        }
        shapes.push_back(std::move(row));
    }
    if (form == StoredForm::Document) {
        const session::RecordKeys& keys = session::record_keys();
        // "file" is a kept member of a session document, whose "kind" may
        // come after it: its members are held rather than skipped.
        shapes.push_back({{}, DOCUMENT_KEYS, json::Unknown::Keep});
        shapes.push_back({{key::FILE}, FILE_KEYS, json::Unknown::Keep});
        shapes.push_back({{key::FILE, key::MARKERS, "*"}, keys.marker, json::Unknown::Keep});
        shapes.push_back({{key::PICTURE}, PICTURE_KEYS, json::Unknown::Skip});
    }
    if (form == StoredForm::Document) {
        rows.push_back({{key::FILE, key::MARKERS},
                        Limits::STANDARD.max_markers,
                        "too many markers",
                        json::Counted::EachList});
        rows.push_back({{key::FILE, key::BLOCKS},
                        MAX_BLOCKS,
                        "too many audio blocks",
                        json::Counted::EachList});
    }
    DocumentLimits made;
    // The spans point into `paths`, which therefore never grows past this.
    made.paths.reserve(rows.size() + shapes.size());
    for (LimitRow& row : rows) {
        made.paths.push_back(std::move(row.steps));
        // The span is taken after the steps have moved to their final place, as `row.steps` is
        // empty by now.
        made.limits.push_back({made.paths.back(), static_cast<std::size_t>(row.max_values),
                               row.message, row.counted});
        if (row.held == Held::AsText) {
            made.held_lists.push_back(made.paths.back());
        }
    }
    for (ShapeRow& row : shapes) {
        made.paths.push_back(std::move(row.steps));
        made.records.push_back({made.paths.back(), row.known, row.unknown});
    }
    return made;
}

}  // namespace

// The unknown members a document keeps and writes back, over all its
// records: room for what a later version adds to every clip of a large
// session, while a text of countless unknown keys costs no more than the
// members the reader knows.
constexpr std::size_t MAX_KEPT_MEMBERS = 65536;

// Parses the text of either stored form under the limits above, so a list that is too long is
// refused during parsing. Whether the values make sense is checked later, by from_json or
// read_session.
std::expected<Value, DocError> parse_document_json(std::string_view text, StoredForm form) {
    // Each table is built once, on the first call, and then shared. C++ makes this safe when
    // several threads call at the same time.
    static const DocumentLimits DOCUMENT = document_limits(StoredForm::Document);
    static const DocumentLimits BARE = document_limits(StoredForm::BareSession);
    const DocumentLimits& limits = form == StoredForm::Document ? DOCUMENT : BARE;
    // A bare session gets one level less, because wrap_session_value later puts it inside a
    // document object, one level deeper. Both forms thus end up within the same depth.
    const std::size_t depth = json::DEFAULT_DEPTH_LIMIT - (form == StoredForm::BareSession ? 1 : 0);
    auto value = json::parse(text, json::ParseOptions{.depth_limit = depth,
                                                      .list_limits = limits.limits,
                                                      .records = limits.records,
                                                      .held_lists = limits.held_lists,
                                                      .max_kept_members = MAX_KEPT_MEMBERS});
    if (!value) {
        // Too many values counts as a limit. Other parsing errors, such as broken syntax, count as
        // damage.
        return std::unexpected(value.error().kind == json::ErrorKind::TooMany
                                   ? DocError::limit(std::move(value.error().message))
                                   : DocError::damaged(std::move(value.error().message)));
    }
    return std::move(*value);
}

bool operator==(const File& a, const File& b) {
    return *a.audio == *b.audio && a.markers == b.markers;
}

std::string DocError::fmt() const {
    return fmt::format("{}: {}", kind == Kind::Damaged ? "damaged" : "over a limit", message);
}

session::package::Package Document::to_json(const session::package::Manifest& manifest) const {
    session::package::Package package;
    package.manifest = manifest;
    // `extra` is an object unless a caller broke it; the document still saves.
    Value object = extra.is_object() ? extra : Value::object();
    if (picture) {
        // The JSON gets just the hash, and the bytes go into a chunk. The picture's bytes must be
        // present here, and set_metadata keeps no picture without them.
        const auto id = store_chunk(package.chunks, std::string(PICTURE_KIND), picture->bytes);
        Value reference = Value::object();
        reference[key::DATA] = base::hash::hash_to_hex(id);
        object[key::PICTURE] = std::move(reference);
    }
    std::visit(Overloaded{
                   [&](const File& file) {
                       // Set after `extra` has been copied in, so a leftover "kind" or content
                       // member of the same name is replaced and cannot contradict what is
                       // written.
                       object[key::KIND] = key::FILE;
                       object[key::FILE] = write_file(file, package.chunks);
                   },
                   [&](const Session& session) {
                       object[key::KIND] = key::SESSION;
                       object[key::SESSION] = session.to_json();
                   },
               },
               content);
    package.document = std::move(object);
    return package;
}

std::expected<Document, DocError> Document::from_json(session::package::Package package) {
    if (!package.document.is_object()) {
        return std::unexpected(DocError::damaged("the document is not an object"));
    }
    Value object = std::move(package.document);
    // The known members are removed one after another so that what is left at the end is exactly
    // what goes into `extra`.
    const auto kind = json::remove(object, key::KIND);
    auto picture = read_picture(json::remove(object, key::PICTURE), package.chunks);
    // A kind that is not text is passed on as an empty string and fails as an unknown kind.
    const bool named = kind && kind->is_string();
    Document document(VANTRO_TRY(
        read_content(named ? kind->get_ref<const std::string&>() : "", object, package.chunks)));
    // Must come after read_content, which still takes the content out of `object`. The tags stay
    // in `extra`, where read_tags looks them up.
    document.extra = std::move(object);
    document.picture = std::move(picture);
    return document;
}

void Document::set_metadata(const Tags& tags, const std::optional<Picture>& new_picture) {
    // A picture that is absent, has no bytes or is over the limit clears the one the document had.
    // The old one is not kept in its place.
    const bool fits =
        new_picture && new_picture->bytes && new_picture->bytes->size() <= PICTURE_LIMIT;
    picture = fits ? new_picture : std::nullopt;
    const bool any =
        !tags.title.empty() || !tags.artist.empty() || !tags.album.empty() || !tags.comment.empty();
    if (!any) {
        // With all four texts empty the member is removed, so the document saves as if it had
        // never had tags.
        json::remove(extra, key::TAGS);
        return;
    }
    // One filled text is enough to write all four. The object is built anew and replaces the old
    // tags whole, including any other members they had.
    Value texts = Value::object();
    texts[tag_key::TITLE] = first_chars(tags.title, TAG_CHARS);
    texts[tag_key::ARTIST] = first_chars(tags.artist, TAG_CHARS);
    texts[tag_key::ALBUM] = first_chars(tags.album, TAG_CHARS);
    texts[tag_key::COMMENT] = first_chars(tags.comment, TAG_CHARS);
    extra[key::TAGS] = std::move(texts);
}

// The hash covers the bytes alone, not the kind, so equal bytes get the same id whatever they are
// stored as.
base::hash::Hash store_chunk(session::package::ChunkMap& chunks, std::string kind,
                             session::package::SharedBytes bytes) {
    session::package::ChunkBytes chunk_bytes(std::move(bytes));
    // Hashed before the next line moves the bytes into the map.
    const auto hash = base::hash::blake3_bytes(*chunk_bytes.load());
    chunks.insert(hash, {std::move(kind), std::move(chunk_bytes)});
    return hash;
}

// Builds the session, validates it and sets its id counter, in that order: the search for the
// largest id then runs on data already known to be sound.
std::expected<Session, DocError> read_session(const Value& value) {
    auto session = Session::from_json(value);
    if (!session) {
        // The parser's message is wrapped in an audio error first, so that it is worded like the
        // validation errors below.
        return std::unexpected(
            DocError::damaged(audio::AudioError::damaged(session.error().message).fmt()));
    }
    if (auto valid = session->validate(session::Limits::STANDARD); !valid) {
        const audio::AudioError& error = valid.error();
        return std::unexpected(error.kind() == audio::AudioError::Kind::Limit
                                   ? DocError::limit(error.message())
                                   : DocError::damaged(error.fmt()));
    }
    const std::uint64_t largest = largest_id(*session);
    // Checked before one is added, so the next id cannot wrap round to a small number already in
    // use.
    if (largest > MAX_ID) {
        return std::unexpected(DocError::damaged("ids near the end of the range"));
    }
    // A stored counter is trusted only upwards: 5 with a largest id of 16 becomes 17, while 40
    // stays 40.
    session->next_id = std::max(session->next_id, largest + 1);
    return std::move(*session);
}

std::expected<std::vector<Marker>, DocError> read_file_markers(const Value* value,
                                                               std::uint64_t frames) {
    // Absent markers mean an empty list, but a member of the wrong type is damage.
    if (value == nullptr) {
        return std::vector<Marker>{};
    }
    if (!value->is_array()) {
        return std::unexpected(DocError::damaged("markers is not a list"));
    }
    // Counted here as well as during parsing, so the bound also holds for a value that was not
    // parsed under those limits.
    if (value->size() > session::Limits::STANDARD.max_markers) {
        return std::unexpected(DocError::limit("too many markers"));
    }
    std::vector<Marker> markers;
    markers.reserve(value->size());
    for (const Value& entry : *value) {
        auto marker = session::read_marker(entry);
        if (!marker) {
            return std::unexpected(DocError::damaged("a marker: " + marker.error().message));
        }
        // Names and notes that are too long are cut, not refused, and the cut falls between
        // characters, so the text stays valid UTF-8.
        marker->name = first_chars(marker->name, MARKER_NAME_CHARS);
        marker->note = first_chars(marker->note, MARKER_NOTE_CHARS);
        marker->start = std::min(marker->start, frames);
        // The start has to be clamped first, or the subtraction could go below zero. With 1000
        // frames, a marker at 900 of length 300 is cut to 100, and one at 1500 moves to 1000 with
        // length 0.
        marker->length = std::min(marker->length, frames - marker->start);
        markers.push_back(std::move(*marker));
    }
    // Sorted after the clamping, which may have moved several markers to the end of the audio. The
    // stable sort leaves those in their stored order.
    std::ranges::stable_sort(markers, {}, &Marker::start);
    return markers;
}

std::expected<base::hash::Hash, std::string> parse_chunk_id(const Value& value) {
    // A value that is not text and text that is not a hash lead to the same error.
    const auto hash = value.is_string()
                          ? base::hash::hex_to_hash(value.get_ref<const std::string&>())
                          : std::nullopt;
    if (!hash) {
        return std::unexpected(std::string("not a chunk id"));
    }
    return *hash;
}

// Gives a bare session the form that from_json reads. It checks just the type and the depth, and
// leaves the session's content to read_session.
std::expected<Value, std::string> wrap_session_value(Value value) {
    if (!value.is_object()) {
        return std::unexpected(std::string("the document is not an object"));
    }
    // Never make a document that could not be read back.
    if (json::nesting_depth(value) + 1 > json::DEFAULT_DEPTH_LIMIT) {
        return std::unexpected(
            fmt::format("nesting deeper than {} levels", json::DEFAULT_DEPTH_LIMIT));
    }
    Value document = Value::object();
    document[key::KIND] = key::SESSION;
    document[key::SESSION] = std::move(value);
    return document;
}

// Looks up one tag by its key. Tags that are absent, of the wrong type or lacking this key give an
// empty text, so a caller cannot tell these cases from an empty tag.
std::string read_tags(const Value& extra, std::string_view key) {
    if (!extra.is_object()) {
        return {};
    }
    const auto tags = extra.find(key::TAGS);
    if (tags == extra.end() || !tags->is_object()) {
        return {};
    }
    const auto text = tags->find(key);
    if (text == tags->end() || !text->is_string()) {
        return {};
    }
    // Cut again on reading, because `extra` is kept as it came from the file and may hold longer
    // texts than set_metadata writes.
    return first_chars(text->get_ref<const std::string&>(), TAG_CHARS);
}

}  // namespace session::document
