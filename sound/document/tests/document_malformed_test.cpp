/*
 * Feeds broken, oversized and borderline documents to the reader and checks the kind and the exact
 * text of the refusal. There are two entrances: Document::from_json takes a package whose JSON is
 * already a tree, and parse_document_json takes raw text and applies the list and depth limits
 * while reading it. Small builders assemble the JSON as text, with placeholders such as {A} that
 * Chunks::fill turns into real chunk ids before the text is parsed. Where a text is accepted,
 * several tests save it again and look at what was kept, dropped or cut.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sound/document/document.hpp"
#include "sound/document/tests/document_fixture.hpp"

namespace {

using namespace document_fixture;
using session::document::Document;
using Kind = session::document::DocError::Kind;

// The chunks every case may name: "{A}" an 8-byte audio chunk, "{B}" a
// 6-byte one, "{C}" a 4-byte one, "{W}" 8 bytes of another kind, "{M}" a
// hash no chunk has, "{U}" the id of A in upper case.
struct Chunks {
    // Filled by the constructor and copied into the package of each case, so no case can change
    // the chunks of another.
    session::package::ChunkMap map;
    // Pairs of placeholder and chunk id, in the order fill replaces them.
    std::vector<std::pair<std::string, std::string>> ids;

    Chunks() {
        // Two floats make 8 bytes, which a mono file reads as two frames. That is why most cases
        // naming {A} say they have 2 frames.
        const auto a = hex(session::document::store_chunk(map, "f32", float_bytes({0.5f, 0.25f})));
        // Six bytes are not a whole number of 4-byte samples, so no channel count makes this chunk
        // a valid block.
        const auto b =
            hex(session::document::store_chunk(map, "f32", bytes_of({1, 2, 3, 4, 5, 6})));
        const auto c = hex(session::document::store_chunk(map, "f32", float_bytes({1.0f})));
        // The length is the same as that of {A}, so the kind "i16" is all that can get this chunk
        // refused.
        const auto w =
            hex(session::document::store_chunk(map, "i16", bytes_of({1, 2, 3, 4, 5, 6, 7, 8})));
        std::string upper = a;
        // toupper leaves digits alone, so only the letters a to f of the id change.
        std::ranges::transform(upper, upper.begin(), ::toupper);
        ids = {{"{A}", a},
               {"{B}", b},
               {"{C}", c},
               {"{W}", w},
               {"{M}", hex(base::hash::blake3_bytes("no such chunk"))},
               {"{U}", upper}};
    }

    std::string fill(std::string text) const {
        for (const auto& [name, id] : ids) {
            // The search starts again from the front after each replacement. It ends because an id
            // is made of hex digits and can never contain a placeholder.
            for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
                text.replace(at, name.size(), id);
            }
        }
        return text;
    }
};

std::string file(std::string_view members) {
    // The members go in without a leading comma, since nothing stands before them in the object.
    return R"({"kind":"file","file":{)" + std::string(members) + "}}";
}

// A mono 8000 Hz file of `frames` frames with these blocks, and more members.
std::string mono(std::string_view frames, std::string_view blocks, std::string_view more = "") {
    // The text in more follows directly after the blocks, so it has to begin with a comma or be
    // empty.
    return file(R"("sample_rate":8000,"channels":1,"frames":)" + std::string(frames) +
                R"(,"blocks":)" + std::string(blocks) + std::string(more));
}

std::string session(std::string_view members) {
    // The sample rate is written first, so members has to begin with a comma or be empty.
    return R"({"kind":"session","session":{"sample_rate":48000)" + std::string(members) + "}}";
}

std::string repeated(std::string_view item, int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        // The comma goes before each item but the first, which leaves no trailing comma; a count
        // of 0 gives "[]".
        list += (i ? "," : "") + std::string(item);
    }
    return list + "]";
}

std::string many_tracks(int count) {
    std::string list = "[";
    // The ids run from 1 to count without repeats. A shared id would be refused for that reason,
    // and the track limit would not be what the test sees.
    for (int i = 1; i <= count; ++i) {
        list += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) +
                R"(,"name":"T","channels":1})";
    }
    return list + "]";
}

// One broken document with the refusal it must give. The message is the bare text, without the
// prefix that fmt() puts before it.
struct Case {
    std::string_view what;
    std::string document;
    Kind kind;
    std::string message;
};

TEST(DocumentMalformed, EachFailsWithItsMessage) {
    // A valid start for the file cases that break something further on, so that the rate is not
    // what stops them.
    const std::string rate = R"("sample_rate":8000,)";
    // Each row is sound up to the check it is meant for, so the message tells which check stopped
    // it. The rate and size rows leave out the blocks and still get the limit's message, so limits
    // come before blocks. 8 channels of 187500000 frames are exactly 1500000000 samples and pass
    // the size check, while 2^63 frames of 2 channels would wrap to 0. The stereo row needs 262145
    // frames to call for two blocks; only then is the 4-byte chunk, half a stereo frame, measured.
    const std::vector<Case> cases = {
        {"array", "[]", Kind::Damaged, "the document is not an object"},
        {"text", R"("file")", Kind::Damaged, "the document is not an object"},
        {"no kind", "{}", Kind::Damaged, "unknown kind"},
        {"other kind", R"({"kind":"audio"})", Kind::Damaged, "unknown kind"},
        {"kind number", R"({"kind":1,"file":{}})", Kind::Damaged, "unknown kind"},
        {"no file", R"({"kind":"file","session":{}})", Kind::Damaged, "no file"},
        {"no session", R"({"kind":"session","file":{}})", Kind::Damaged, "no session"},
        {"empty file", file(""), Kind::Damaged, "sample_rate is missing"},
        {"file not an object", R"({"kind":"file","file":[8000,1,0,[]]})", Kind::Damaged,
         "sample_rate is missing"},
        {"negative rate", file(R"("sample_rate":-1)"), Kind::Damaged, "sample_rate is missing"},
        {"fractional rate", file(R"("sample_rate":44100.0)"), Kind::Damaged,
         "sample_rate is missing"},
        {"rate beyond 32 bits", file(R"("sample_rate":4294967296)"), Kind::Damaged, "sample rate"},
        {"no channels", file(rate + R"("frames":1)"), Kind::Damaged, "channels is missing"},
        {"no frames", file(rate + R"("channels":1)"), Kind::Damaged, "frames is missing"},
        {"text frames", file(rate + R"("channels":1,"frames":"1")"), Kind::Damaged,
         "frames is missing"},
        {"rate 999", file(R"("sample_rate":999,"channels":1,"frames":0)"), Kind::Limit,
         "sample rate 999"},
        {"rate 768001", file(R"("sample_rate":768001,"channels":1,"frames":0)"), Kind::Limit,
         "sample rate 768001"},
        {"0 channels", file(rate + R"("channels":0,"frames":0)"), Kind::Limit, "0 channels"},
        {"9 channels", file(rate + R"("channels":9,"frames":0)"), Kind::Limit, "9 channels"},
        {"the most audio passes the size check",
         file(rate + R"("channels":8,"frames":187500000,"blocks":[])"), Kind::Damaged,
         "the blocks do not cover the audio"},
        {"one frame too many", file(rate + R"("channels":8,"frames":187500001)"), Kind::Limit,
         "too much audio"},
        {"overflowing size", file(rate + R"("channels":2,"frames":9223372036854775808)"),
         Kind::Limit, "too much audio"},
        {"no blocks", file(rate + R"("channels":1,"frames":0)"), Kind::Damaged, "no blocks"},
        {"blocks not a list", mono("0", "{}"), Kind::Damaged, "no blocks"},
        {"a frame without a block", mono("1", "[]"), Kind::Damaged,
         "the blocks do not cover the audio"},
        {"a block too many", mono("2", R"(["{A}","{A}"])"), Kind::Damaged,
         "the blocks do not cover the audio"},
        {"block number", mono("2", "[7]"), Kind::Damaged, "a block id"},
        {"upper-case block id", mono("2", R"(["{U}"])"), Kind::Damaged, "a block id"},
        {"missing block", mono("2", R"(["{M}"])"), Kind::Damaged, "a block is missing"},
        {"block of another kind", mono("2", R"(["{W}"])"), Kind::Damaged,
         "a block has the wrong size"},
        {"block of six bytes", mono("2", R"(["{B}"])"), Kind::Damaged,
         "a block has the wrong size"},
        {"stereo block of one sample",
         file(rate + R"("channels":2,"frames":262145,)"
                     R"("blocks":["{C}","{C}"])"),
         Kind::Damaged, "a block has the wrong size"},
        {"blocks holding too little", mono("3", R"(["{A}"])"), Kind::Damaged,
         "the blocks do not hold the audio"},
        {"markers not a list", mono("2", R"(["{A}"])", R"(,"markers":{})"), Kind::Damaged,
         "markers is not a list"},
        {"too many markers",
         mono("2", R"(["{A}"])", R"(,"markers":)" + repeated(R"(["m",0])", 20001)), Kind::Limit,
         "too many markers"},
        {"marker number", mono("2", R"(["{A}"])", R"(,"markers":[5])"), Kind::Damaged,
         "a marker: invalid type: integer `5`, expected a Marker object or array"},
        {"marker without start", mono("2", R"(["{A}"])", R"(,"markers":[{"name":"x"}])"),
         Kind::Damaged, "a marker: missing field `start`"},
        {"session not an object", R"({"kind":"session","session":5})", Kind::Damaged,
         "damaged audio data: invalid type: integer `5`, expected a Session object"},
        {"session without rate", R"({"kind":"session","session":{}})", Kind::Damaged,
         "damaged audio data: missing field `sample_rate`"},
        {"session at 999 Hz", R"({"kind":"session","session":{"sample_rate":999}})", Kind::Limit,
         "sample rate 999 Hz"},
        {"two tracks of one id",
         session(
             R"(,"tracks":[{"id":1,"name":"a","channels":1},{"id":1,"name":"b","channels":1}])"),
         Kind::Damaged, "damaged audio data: two tracks share an id"},
        {"too many tracks", session(R"(,"tracks":)" + many_tracks(513)), Kind::Limit,
         "too many tracks"},
        {"id at the end of the range",
         session(R"(,"buses":[{"id":9223372036854775807,"name":"B"}])"), Kind::Damaged,
         "ids near the end of the range"},
    };
    const Chunks chunks;
    for (const Case& each : cases) {
        // The placeholders are filled in here and not in the table, because the ids are known only
        // once the chunks have been stored and hashed.
        auto read = Document::from_json(package_of(chunks.fill(each.document), chunks.map));
        if (read) {
            // A document that is wrongly read is reported without stopping the loop, and the
            // continue keeps error() from being asked of a successful result.
            ADD_FAILURE() << each.what << " was read";
            continue;
        }
        EXPECT_EQ(read.error().kind, each.kind) << each.what;
        EXPECT_EQ(read.error().message, each.message) << each.what;
    }
}

TEST(DocumentMalformed, ShowsTheSessionCheckWithBothPrefixesOrOne) {
    // Three channels on a track is damage found by the session check, whose own text already
    // begins with "damaged audio data: ". fmt() adds "damaged: " before that, so both stay.
    auto damaged =
        Document::from_json(package_of(session(R"(,"tracks":[{"id":1,"name":"a","channels":3}])")));
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().fmt(), "damaged: damaged audio data: tracks are mono or stereo");
    auto limit = Document::from_json(package_of(session(R"(,"tracks":)" + many_tracks(513))));
    ASSERT_FALSE(limit);
    // A limit found by the session check brings its bare text, so only the prefix of fmt()
    // appears.
    EXPECT_EQ(limit.error().fmt(), "over a limit: too many tracks");
}

TEST(DocumentMalformed, AcceptsTheLastValueInsideEachBound) {
    const Chunks chunks;
    // These are the neighbours of refused values elsewhere: rates 1000 and 768000 against 999 and
    // 768001, 8 channels against 9, and 512 tracks against 513. The bus id 9223372036854775806 is
    // the largest that still leaves a higher number for the next id.
    const std::vector<std::string> documents = {
        file(R"("sample_rate":1000,"channels":8,"frames":0,"blocks":[])"),
        file(R"("sample_rate":768000,"channels":1,"frames":0,"blocks":[])"),
        session(R"(,"buses":[{"id":9223372036854775806,"name":"B"}],"tracks":)" + many_tracks(512)),
    };
    for (const std::string& text : documents) {
        auto read = Document::from_json(package_of(chunks.fill(text), chunks.map));
        // The text after << is evaluated only when the expectation fails, so error() is not called
        // on a document that was read. The cut to 80 characters keeps 512 tracks out of the
        // failure text.
        EXPECT_TRUE(read) << text.substr(0, 80) << ": " << read.error().fmt();
    }
}

TEST(DocumentMalformed, LeavesThePackageAsItWas) {
    const Chunks chunks;
    // Three frames need one block, and {A} is present with a valid size but holds two frames. The
    // refusal therefore comes late, after the reader has gone through the members and the block,
    // when a change to the caller's package would show.
    const session::package::Package package =
        package_of(chunks.fill(mono("3", R"(["{A}"])", R"(,"x":1)")), chunks.map);
    // A full copy, taken before the call, to compare with afterwards.
    const auto before = package.document;
    EXPECT_FALSE(Document::from_json(package));
    EXPECT_EQ(package.document, before);
    EXPECT_EQ(package.chunks.size(), chunks.map.size());
}

}  // namespace

namespace {

// A session nested `depth` levels deep: unknown members hold the nesting.
std::string session_of_depth(std::size_t depth) {
    // The object is one level and the lists are the other depth - 1, so a depth of 3 gives
    // "x":[[]]. The depth must be at least 1, as the subtraction is unsigned and would wrap.
    return R"({"sample_rate":48000,"x":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
}

// A track whose strip's volume lane holds `count` points.
std::string track_with_points(int id, int count) {
    // The points are plain zeros and not real points, which is enough where values are only
    // counted.
    return R"({"id":)" + std::to_string(id) +
           R"(,"name":"T","channels":1,"strip":{"volume_automation":{"points":)" +
           repeated("0", count) + "}}}";
}

// The lists the limits bound, at the limit and one past it: read, or
// refused while the text is read with the text validation gives.
TEST(DocumentMalformed, ListLimitsApplyWhileTheTextIsRead) {
    using session::document::StoredForm;
    // The limits count values as the text is read, whatever they are; the
    // records themselves are validation's.
    const std::string clip = "0";
    // Splits the clips over two tracks so that the count has to run across the session: 100000 and
    // 100001 are both below 200000, and only their sum of 200001 is refused.
    const auto tracks_of_clips = [&](int first, int second) {
        return R"(,"tracks":[{"id":1,"name":"a","channels":1,"clips":)" + repeated(clip, first) +
               R"(},{"id":2,"name":"b","channels":1,"clips":)" + repeated(clip, second) + "}]";
    };
    // One text for the text reader, with the form it is to be read as.
    struct LimitCase {
        std::string_view what;
        std::string text;
        StoredForm form;
        // None when the text has to be read, otherwise the message of the limit.
        std::optional<std::string_view> refusal;
    };
    // The rows come mostly in pairs around a bound: 20000 and 20001 markers, 200000 and 200001
    // clips. The track limit is tried in a wrapped and in a bare session, since the list lies one
    // level higher in the bare one. The automation points are split like the clips, 500000 and
    // 500001.
    const LimitCase cases[] = {
        {"20000 file markers",
         mono("2", R"(["{A}"])", R"(,"markers":)" + repeated("[\"m\",0]", 20000)),
         StoredForm::Document, std::nullopt},
        {"20001 file markers",
         mono("2", R"(["{A}"])", R"(,"markers":)" + repeated("[\"m\",0]", 20001)),
         StoredForm::Document, "too many markers"},
        {"20001 session markers", session(R"(,"markers":)" + repeated(R"(["m",0])", 20001)),
         StoredForm::Document, "too many markers"},
        {"513 tracks", session(R"(,"tracks":)" + many_tracks(513)), StoredForm::Document,
         "too many tracks"},
        {"513 tracks of a bare session",
         R"({"sample_rate":48000,"tracks":)" + many_tracks(513) + "}", StoredForm::BareSession,
         "too many tracks"},
        {"65 buses", session(R"(,"buses":)" + repeated(R"({"id":1,"name":"B"})", 65)),
         StoredForm::Document, "too many buses"},
        {"200000 clips on two tracks", session(tracks_of_clips(100000, 100000)),
         StoredForm::Document, std::nullopt},
        {"200001 clips on two tracks", session(tracks_of_clips(100000, 100001)),
         StoredForm::Document, "too many clips"},
        {"1000001 points on two tracks",
         session(R"(,"tracks":[)" + track_with_points(1, 500000) + "," +
                 track_with_points(2, 500001) + "]"),
         StoredForm::Document, "too many automation points"},
    };
    for (const LimitCase& each : cases) {
        auto read = session::document::parse_document_json(each.text, each.form);
        if (!each.refusal) {
            EXPECT_TRUE(read) << each.what << ": " << read.error().fmt();
            continue;
        }
        ASSERT_FALSE(read) << each.what;
        // The whole error is compared, so a refusal as damage with the same text would fail too.
        EXPECT_EQ(read.error(), session::document::DocError::limit(std::string(*each.refusal)))
            << each.what << ": " << read.error().fmt();
    }
    // Text after a NUL byte is trailing text, not the end of the document.
    auto nul = session::document::parse_document_json(session("") + std::string(1, '\0') + "x",
                                                      StoredForm::Document);
    // A reader that took the text for a C string would stop at the NUL, find a complete session
    // and accept it.
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().kind, Kind::Damaged);
}

// Members the reader does not know cost nothing where it drops them, and
// are written back unchanged where it keeps them; a long list of small
// records reads the same.
TEST(DocumentMalformed, UnknownMembersAreNotBuiltWhereTheyAreDropped) {
    using session::document::StoredForm;
    // Written in the compact form that to_text gives, so that the kept copy can be compared as
    // text. It mixes a number, an empty string, nested containers and null.
    const std::string junk = R"([0,"",{"deep":[[1.5]]},null])";
    const std::string text =
        session(R"(,"markers":[{"name":"m","start":4,"junk":)" + junk +
                R"(}],"tracks":[{"id":1,"name":"T","channels":1,"kept":)" + junk +
                R"(,"strip":{"volume_automation":{"points":[{"at":1,"value":0.5,"junk":)" + junk +
                R"(},[2,0.25,"Hold"]]}}}])");
    auto parsed = session::document::parse_document_json(text, StoredForm::Document);
    ASSERT_TRUE(parsed) << parsed.error().fmt();
    const base::json::Value& read_session = (*parsed)["session"];
    // Markers are a kind of record that keeps no unknown members, so this one is gone from the
    // parsed tree before any Document is made.
    EXPECT_FALSE(read_session["markers"][0].contains("junk"));
    // A track does keep unknown members, and this one comes through with its content and order
    // unchanged.
    EXPECT_EQ(base::json::to_text(read_session["tracks"][0]["kept"]), junk);

    session::package::Package package;
    package.document = std::move(*parsed);
    auto read = Document::from_json(std::move(package));
    ASSERT_TRUE(read) << read.error().fmt();
    const auto& track = *std::get<session::Session>(read->content).tracks->front();
    // Only the unknown member ends up in extra; id, name, channels and strip went to fields of
    // their own.
    EXPECT_EQ(base::json::to_text(track.extra), R"({"kept":)" + junk + "}");
    const auto& points = track.strip.volume_automation.points;
    ASSERT_EQ(points.size(), 2u);
    // The second point was written as a list, [2,0.25,"Hold"], beside a first one written as an
    // object, so both spellings must lead to the same kind of record.
    EXPECT_EQ(points[1].at, 2u);
    EXPECT_EQ(points[1].value, 0.25f);
    EXPECT_EQ(points[1].curve, session::Curve::Hold);
    const std::string saved = base::json::to_text(read->to_json({}).document);
    EXPECT_NE(saved.find(R"("kept":)" + junk), std::string::npos) << saved;
    // The kept member has a name of its own, so finding "junk" anywhere in the saved text would
    // mean that a dropped member came back.
    EXPECT_EQ(saved.find(R"("junk")"), std::string::npos) << saved;
}

// A document of countless unknown keys in one kept object keeps the first
// 65,536 of them, in their order, and writes those back; the others are
// never built.
TEST(DocumentMalformed, KeptUnknownMembersStopAtTheirLimit) {
    using session::document::StoredForm;
    constexpr std::size_t KEPT = 65536;
    std::string keys;
    // Ten keys more than are kept: k0 to k65535 stay, k65536 to k65545 go.
    for (std::size_t i = 0; i < KEPT + 10; ++i) {
        // The values alternate between a number and an empty object, so the limit is met with both
        // scalars and containers in the list.
        keys += fmt::format(R"(,"k{}":{})", i, i % 2 == 0 ? "0" : "{}");
    }
    auto parsed = session::document::parse_document_json(session(keys), StoredForm::Document);
    ASSERT_TRUE(parsed) << parsed.error().fmt();
    session::package::Package package;
    package.document = std::move(*parsed);
    auto read = Document::from_json(std::move(package));
    ASSERT_TRUE(read) << read.error().fmt();
    const auto& extra = std::get<session::Session>(read->content).extra;
    ASSERT_EQ(extra.size(), KEPT);
    EXPECT_EQ(extra.items().begin().key(), "k0");
    EXPECT_TRUE(extra.contains(fmt::format("k{}", KEPT - 1)));
    // The first key past the limit. Together with the size and the two keys checked above, it
    // shows that the front of the list is what stays.
    EXPECT_FALSE(extra.contains(fmt::format("k{}", KEPT)));
    const std::string saved = base::json::to_text(read->to_json({}).document);
    // Key 65535 is odd and so holds an empty object; the doubled braces are how fmt writes a
    // literal pair.
    EXPECT_NE(saved.find(fmt::format(R"("k{}":{{}})", KEPT - 1)), std::string::npos);
    // The closing quote and colon are part of the search, so it matches the whole key and not the
    // start of a longer one.
    EXPECT_EQ(saved.find(fmt::format(R"("k{}":)", KEPT)), std::string::npos);
}

// A format-1 session gains a level when it is wrapped: one that would then
// nest deeper than documents are read is refused on open, and what opens
// can be saved and read again.
TEST(DocumentMalformed, AFormatOneSessionNeverBecomesADocumentTooDeepToRead) {
    using session::document::StoredForm;
    // The refusals below name 127 levels for a bare session and 128 for a wrapped one: the bare
    // limit is one lower because wrapping adds a level.
    const std::size_t limit = base::json::DEFAULT_DEPTH_LIMIT;
    struct DepthCase {
        std::size_t depth;
        bool opens;
    };
    // With a limit of 128, a session of depth 127 becomes a document of 128 levels and opens. One
    // of depth 128 would become 129 and must fail on both ways in.
    for (const auto& [depth, opens] : {DepthCase{limit - 1, true}, DepthCase{limit, false}}) {
        const std::string text = session_of_depth(depth);
        auto bare = session::document::parse_document_json(text, StoredForm::BareSession);
        ASSERT_EQ(bare.has_value(), opens) << depth;
        // The same tree made otherwise is refused when it is wrapped.
        auto wrapped = session::document::wrap_session_value(parsed(text));
        ASSERT_EQ(wrapped.has_value(), opens) << depth;
        if (!opens) {
            // The two ways in count differently: the text reader measures the bare session, the
            // wrapper measures the document it would make.
            EXPECT_EQ(bare.error().fmt(), "damaged: nesting deeper than 127 levels");
            EXPECT_EQ(wrapped.error(), "nesting deeper than 128 levels");
            continue;
        }
        auto read = Document::from_json(package_of(base::json::to_text(*wrapped)));
        ASSERT_TRUE(read) << read.error().fmt();
        const auto saved = base::json::to_text(read->to_json({}).document);
        // The saved text goes back through the text reader with its own depth limit, so a document
        // that opened cannot turn unreadable by being saved.
        EXPECT_TRUE(session::document::parse_document_json(saved, StoredForm::Document)) << depth;
    }
}

}  // namespace
