/*
 * Covers the way a Document goes to a package and back: golden texts for the JSON, the cutting of
 * audio into hashed chunks, and what the reader does with members, markers, pictures and tags that
 * are unusual but not refused. Most tests write with to_json, then look at the JSON and the chunk
 * map or read the package again and compare. The golden tests need the data folder at a path
 * relative to the working directory. Later tests call the single steps directly, such as
 * store_chunk, parse_chunk_id, read_session and AudioData::create.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/hash.hpp"
#include "sound/document/document.hpp"
#include "sound/document/tests/document_fixture.hpp"

namespace {

using namespace document_fixture;
using session::document::DocError;
using session::document::Document;
using session::document::File;
using session::document::Picture;
using session::document::PictureFormat;

std::string read_text(const std::string& path) {
    // Binary mode keeps line ends as they are in the file, since the text is compared byte for
    // byte. A path that cannot be opened fails the test and gives an empty text.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr std::string_view DATA_FOLDER = "sound/document/tests/data/";

// A small session holding every kind of record the session form has.
session::Session every_record() {
    using namespace session;
    Session s(48000);
    MediaRef media;
    media.id = 1;
    media.path = "/home/ana/Podcast/audio/interview.wav";
    media.relative = "audio/interview.wav";
    // The middle number is above 2^53 and odd, so a double cannot hold it. A detour through
    // floating point on the way to text or back would change it.
    media.fingerprint = {2048, 1700000000123456789, base::hash::blake3_bytes("interview")};
    media.sample_rate = 48000;
    media.channels = 2;
    media.frames = 480000;
    s.media = into_shared(std::vector<MediaRef>{media});

    Clip clip;
    clip.id = 3;
    clip.name = "Interview";
    // Refers to the media record with id 1 above; the ids in this session have to agree with one
    // another for it to be read back.
    clip.media = 1;
    clip.start = 48000;
    clip.offset = 1200;
    clip.length = 240000;
    clip.gain_db = -1.5f;
    clip.fade_in = {4800, FadeShape::SCurve};
    clip.fade_out = {9600, FadeShape::EqualPower};
    // Neither 1.1 nor the 0.1f below has an exact binary form, so they come back equal only if the
    // text carries enough digits.
    clip.stretch = 1.1;
    clip.pitch_semitones = 0.1f;
    // An unknown member on the clip, as there is on the track and on the session itself, so that
    // the golden text shows where each of them is written.
    clip.extra["colour"] = "teal";

    Track voice;
    voice.id = 2;
    voice.name = "Voice";
    voice.kind = TrackKind::Dialogue;
    voice.channels = 2;
    voice.clips = clips::into_shared({clip});
    voice.strip.volume_db = -3.0f;
    voice.strip.pan = -0.25f;
    voice.strip.pan_law = PanLaw::Compromise;
    voice.strip.volume_automation.points = {{0, -3.0f, Curve::Linear},
                                            {96000, -6.0f, Curve::Smooth}};
    // The output and the send both name bus 5, which is added further down.
    voice.output = Output::to_bus(5);
    voice.sends = {Send{5, -12.0f, true, Automation{{{0, -12.0f, Curve::Hold}}}}};
    // One insert carries automation and the other has none and a false flag, so both forms of the
    // record appear in the text.
    voice.inserts = {Insert{Effect{Compressor{}}, true, {{0, Automation{{{48000, -24.0f}}}}}},
                     Insert{Effect{Filter{}}, false, {}}};
    voice.ducking = Ducking{9.0f};
    voice.armed = true;
    voice.crossfade = FadeShape::Linear;
    voice.extra["height"] = 96;

    Track music;
    music.id = 4;
    music.name = "Music";
    music.kind = TrackKind::Music;
    music.channels = 2;
    s.tracks = into_shared(std::vector<Track>{voice, music});

    Bus room;
    room.id = 5;
    room.name = "Room";
    room.strip.pan_law = PanLaw::Balance;
    room.inserts = {Insert{Effect{Reverb{}}, true, {}}};
    s.buses = into_shared(std::vector<Bus>{room});

    s.master.volume_db = -1.0f;
    s.master.pan_automation.points = {{0, 0.0f, Curve::Linear}};
    s.master_inserts = {Insert{Effect{Limiter{}}, true, {}}};
    // One marker has a length and no note, the other a note and no length.
    s.markers = markers::into_shared({{"Intro", 0, 48000, ""}, {"Welcome", 96000, 0, "say hi"}});
    s.loop_span = Span{48000, 144000};
    s.punch = Span{96000, 120000};
    s.loudness_target = LoudnessTarget{-16.0, -1.0};
    // The ids 1 to 5 are taken, so 6 is already the lowest free one. A lower value would be raised
    // on reading, and the document read back would no longer equal this one.
    s.next_id = 6;
    // Indexing creates the inner object on the way, so the session gets a nested unknown member.
    s.extra["view"]["zoom"] = 2;
    return s;
}

Document session_document() {
    Document document(every_record());
    // Tags live among the extra members of the document. The empty texts are written out too, in
    // the form that set_metadata produces.
    document.extra["tags"] = parsed(R"({"title":"Episode 3","artist":"","album":"","comment":""})");
    return document;
}

Document small_file_document() {
    // Two channels of three frames, few enough for a single block. The values are exact in binary,
    // so they compare equal after the round trip.
    Document document =
        file_document(samples_of(44100, {{0.5f, -0.25f, 1.0f}, {0.0f, 0.125f, -1.0f}}),
                      {{"Start", 0, 0, ""}, {"Chorus", 1, 2, "loud"}});
    document.set_metadata({"Title", "Artist", "", ""}, Picture::from_bytes(png_bytes()));
    return document;
}

// Writing, then reading and writing again gives the same text.
void expect_golden(const Document& document, const std::string& file) {
    const session::package::Package written = document.to_json({});
    const std::string text = pretty(written);
    // The golden file ends with a line break that the written text lacks. On a failure the whole
    // actual text is printed, ready to compare with the file.
    EXPECT_EQ(text + "\n", read_text(std::string(DATA_FOLDER) + file)) << text;

    session::package::Package stored = written;
    // The chunks are taken over as written, but the JSON goes through its text form, so that
    // number formatting and member order are tested as well.
    stored.document = parsed(text);
    auto read = Document::from_json(stored);
    ASSERT_TRUE(read) << read.error().fmt();
    // Equality with the original catches a member that is written correctly but lost on reading,
    // which the golden text alone would not show.
    EXPECT_EQ(*read, document);
    EXPECT_EQ(pretty(read->to_json({})), text);
}

TEST(DocumentJson, WritesASessionWithEveryRecordAsTheGoldenText) {
    expect_golden(session_document(), "session_document.json");
}

TEST(DocumentJson, WritesASingleFileWithPictureTagsAndMarkersAsTheGoldenText) {
    expect_golden(small_file_document(), "file_document.json");
}

TEST(DocumentJson, PackagesTheManifestGivenAndOnlyTheChunksTheDocumentNames) {
    session::package::Manifest manifest;
    manifest.format = "sound";
    manifest.version = 3;
    manifest.extra["origin"] = "x";
    const session::package::Package package = small_file_document().to_json(manifest);
    EXPECT_EQ(package.manifest.version, 3u);
    EXPECT_EQ(package.manifest.extra, manifest.extra);
    // Writing a document sets neither a thumbnail nor further parts.
    EXPECT_FALSE(package.thumbnail);
    EXPECT_TRUE(package.parts.empty());
    // Three frames make one audio block, and the picture is the second chunk.
    ASSERT_EQ(package.chunks.size(), 2u);
    for (const auto& [hash, chunk] : package.chunks) {
        EXPECT_EQ(base::hash::blake3_bytes(*chunk.bytes.load()), hash) << chunk.kind;
        // The size a chunk states has to match the bytes it loads.
        EXPECT_EQ(chunk.bytes.size(), chunk.bytes.load()->size());
    }
}

TEST(DocumentJson, InterleavesLittleEndianFloatsFrameByFrame) {
    const session::package::Package package =
        file_document(samples_of(8000, {{1.0f, 2.0f}, {3.0f, 4.0f}})).to_json({});
    ASSERT_EQ(package.chunks.size(), 1u);
    const auto& chunk = package.chunks.begin()->second;
    EXPECT_EQ(chunk.kind, "f32");
    // The channels are {1, 2} and {3, 4}, so frame 0 gives 1 and 3 and frame 1 gives 2 and 4.
    EXPECT_EQ(*chunk.bytes.load(), *float_bytes({1.0f, 3.0f, 2.0f, 4.0f}));
}

TEST(DocumentJson, CutsTheAudioIntoBlocksOf262144Frames) {
    struct Case {
        std::uint64_t frames;
        std::size_t channels;
        // The expected size of each block in bytes: frames in the block times channels times 4.
        std::vector<std::uint64_t> block_bytes;
    };
    // No audio gives no block at all, and exactly 262144 frames give one full block with no empty
    // one after it. One frame more opens a second block of 4 bytes in mono.
    const std::vector<Case> cases = {
        {0, 1, {}},
        {1, 2, {8}},
        {262144, 2, {2097152}},
        {262145, 1, {1048576, 4}},
    };
    for (const Case& each : cases) {
        session::document::AudioData::Channels channels(each.channels);
        for (std::size_t c = 0; c < each.channels; ++c) {
            channels[c].resize(each.frames);
            for (std::uint64_t i = 0; i < each.frames; ++i) {
                // The pattern repeats after 1000 frames and the channels differ by 1, so shifted
                // blocks or swapped channels change what is read back. Whole numbers this small
                // are exact as floats.
                channels[c][i] = static_cast<float>(i % 1000) + static_cast<float>(c);
            }
        }
        const Document document = file_document(samples_of(48000, std::move(channels)));
        const session::package::Package package = document.to_json({});
        const auto& blocks = package.document["file"]["blocks"];
        ASSERT_EQ(blocks.size(), each.block_bytes.size()) << each.frames;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            const auto hash = session::document::parse_chunk_id(blocks[k]);
            ASSERT_TRUE(hash);
            // A null pointer here would mean that the document names a chunk it did not pack.
            ASSERT_NE(package.chunks.get(*hash), nullptr);
            EXPECT_EQ(package.chunks.get(*hash)->bytes.size(), each.block_bytes[k]);
        }
        auto read = Document::from_json(package);
        ASSERT_TRUE(read) << read.error().fmt();
        EXPECT_EQ(*read, document) << each.frames;
    }
}

TEST(DocumentJson, StoresEqualBlocksOnce) {
    // Two full blocks of zeros have the same bytes, hence the same hash.
    const Document silence =
        file_document(samples_of(48000, {std::vector<float>(2 * session::document::BLOCK_FRAMES)}));
    const session::package::Package package = silence.to_json({});
    const auto& blocks = package.document["file"]["blocks"];
    ASSERT_EQ(blocks.size(), 2u);
    // The list still names the block twice, which is what keeps the length and order of the audio
    // although the bytes are stored once.
    EXPECT_EQ(blocks[0], blocks[1]);
    EXPECT_EQ(package.chunks.size(), 1u);
}

TEST(DocumentJson, RemembersTheBlockHashesWithTheAudio) {
    // 300000 frames take two blocks, one of 262144 frames and one of 37856.
    const Document document = file_document(samples_of(48000, {std::vector<float>(300000, 0.5f)}));
    const Document copy = document;
    const auto& samples = std::get<File>(document.content).audio;
    // The copy shares the audio object with the original, and the hashes are remembered there, so
    // both documents profit from one computation.
    EXPECT_EQ(std::get<File>(copy.content).audio->serial(), samples->serial());
    const auto first = samples->block_hashes();
    EXPECT_EQ(copy.to_json({}).document, document.to_json({}).document);
    // The same address after two writes shows that the hashes were neither computed again into new
    // storage nor moved. This holds only as long as block_hashes() hands out a view and not a
    // copy.
    EXPECT_EQ(samples->block_hashes().data(), first.data());
    EXPECT_EQ(first[0],
              base::hash::blake3_bytes(*document.to_json({}).chunks.get(first[0])->bytes.load()));
}

TEST(DocumentJson, WritesOneDocumentFromSeveralThreadsAlike) {
    // 600000 frames make three blocks, and nothing in this test has written the document yet, so
    // the threads may meet while the hashes are worked out for the first time.
    const Document document = file_document(samples_of(48000, {std::vector<float>(600000, 0.25f)}));
    // The vector has its full size before a thread starts, so the elements the threads write to
    // never move.
    std::vector<session::package::Package> packages(4);
    std::vector<std::thread> writers;
    for (auto& package : packages) {
        // package is itself a reference, so the lambda refers to the element of the vector and
        // stays valid after the loop step ends. Each thread writes to its own element only.
        writers.emplace_back([&document, &package] { package = document.to_json({}); });
    }
    // All threads must be done before the packages are read below.
    for (auto& writer : writers) {
        writer.join();
    }
    for (const auto& package : packages) {
        EXPECT_EQ(package.document, packages.front().document);
    }
}

TEST(DocumentJson, ReadsBlocksOfAnySplitThatHoldsTheAudio) {
    session::package::ChunkMap chunks;
    const auto head = session::document::store_chunk(chunks, "f32", float_bytes({1.0f, 2.0f}));
    // The first block holds 2 frames and this one 262143, together 262145. The writer would have
    // cut 262144 and 1, so the reader has to go by the sizes of the chunks and not by fixed
    // positions.
    std::vector<float> rest(session::document::BLOCK_FRAMES - 1, 0.25f);
    std::vector<std::byte> rest_bytes(rest.size() * sizeof(float));
    std::memcpy(rest_bytes.data(), rest.data(), rest_bytes.size());
    const auto tail = session::document::store_chunk(chunks, "f32", shared(std::move(rest_bytes)));
    const std::string text = R"({"kind":"file","file":{"sample_rate":48000,"channels":1,)"
                             R"("frames":262145,"blocks":[")" +
                             hex(head) + R"(",")" + hex(tail) + R"("]}})";
    auto read = Document::from_json(package_of(text, chunks));
    ASSERT_TRUE(read) << read.error().fmt();
    const auto& samples = *std::get<File>(read->content).audio;
    EXPECT_EQ(samples.frames(), 262145u);
    // Frame 1 is the last of the short first block, and frame 262144 is the last of the second, so
    // both ends of the joined audio are looked at.
    EXPECT_EQ(samples.buffer().channel(0)[1], 2.0f);
    EXPECT_EQ(samples.buffer().channel(0)[262144], 0.25f);
}

TEST(DocumentJson, ReadsSamplesThatAreNotNumbersAsSilence) {
    session::package::ChunkMap chunks;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The four samples are two stereo frames: NaN and 0.5, then minus and plus infinity.
    const auto id =
        session::document::store_chunk(chunks, "f32", float_bytes({nan, 0.5f, -inf, inf}));
    const std::string text = R"({"kind":"file","file":{"sample_rate":48000,"channels":2,)"
                             R"("frames":2,"blocks":[")" +
                             hex(id) + R"("]}})";
    auto read = Document::from_json(package_of(text, chunks));
    ASSERT_TRUE(read) << read.error().fmt();
    const auto& samples = *std::get<File>(read->content).audio;
    // Only the values that are not finite turn into 0; the 0.5 beside the NaN stays.
    EXPECT_EQ(samples.buffer().channels(),
              (session::document::AudioData::Channels{{0.0f, 0.0f}, {0.5f, 0.0f}}));
}

TEST(DocumentJson, FitsMarkersToTheAudioAndSortsThem) {
    // One character more than a marker name may hold.
    const std::string long_name(1001, 'n');
    // 3999 letters and two accented ones are 4001 characters but 4003 bytes in UTF-8. The limit
    // counts characters, so one accented letter stays and is not split in the middle.
    const std::string note = std::string(3999, 'a') + "éé";
    const std::string text = R"([{"name":"late","start":50,"length":4},)"
                             R"(["run",8,90],{"name":"early","start":2,"note":")" +
                             note + R"("},{"name":")" + long_name + R"(","start":8}])";
    const auto value = parsed(text);
    // The audio has 10 frames. "late" starts at 50 and is moved to 10, where no room is left for
    // its length; "run" starts at 8 with length 90 and keeps 2.
    auto markers = session::document::read_file_markers(&value, 10);
    ASSERT_TRUE(markers) << markers.error().fmt();
    ASSERT_EQ(markers->size(), 4u);
    EXPECT_EQ((*markers)[0], (session::Marker{"early", 2, 0, std::string(3999, 'a') + "é"}));
    EXPECT_EQ((*markers)[1], (session::Marker{"run", 8, 2, ""}));
    // This marker and "run" both start at 8, and they stay in the order of the text.
    EXPECT_EQ((*markers)[2].name, std::string(1000, 'n'));
    EXPECT_EQ((*markers)[3], (session::Marker{"late", 10, 0, ""}));
    // A null pointer stands for a document without a markers member and gives an empty list, not
    // an error.
    EXPECT_TRUE(session::document::read_file_markers(nullptr, 10)->empty());
}

TEST(DocumentJson, ReadsAsManyMarkersAsASessionHolds) {
    std::string text = "[";
    for (int i = 0; i < 20000; ++i) {
        text += std::string(i ? "," : "") + R"(["m",0])";
    }
    const auto value = parsed(text + "]");
    // One frame of audio is enough, as all the markers start at 0. Equal markers are not merged,
    // so the full count comes back.
    auto markers = session::document::read_file_markers(&value, 1);
    ASSERT_TRUE(markers);
    EXPECT_EQ(markers->size(), 20000u);
}

TEST(DocumentJson, KeepsAPictureOnlyWhenItIsAJpegOrPngOfAtMost8MiB) {
    struct Case {
        std::string_view what;
        session::package::SharedBytes bytes;
        std::string kind;
        // Spells the id in upper case, which does not count as a chunk id even though the chunk is
        // there.
        bool upper_case_id;
        // None where the picture has to be dropped.
        std::optional<PictureFormat> format;
    };
    // The format follows from the first bytes: three are enough for JPEG, while PNG needs all
    // eight of its signature. The size bound is tried at exactly 8 MiB and one byte above, and a
    // sound PNG is still dropped when its chunk has another kind.
    const std::vector<Case> cases = {
        {"PNG of exactly 8 MiB", png_bytes(session::document::PICTURE_LIMIT), "picture", false,
         PictureFormat::Png},
        {"JPEG", bytes_of({0xFF, 0xD8, 0xFF}), "picture", false, PictureFormat::Jpeg},
        {"one byte more than 8 MiB", png_bytes(session::document::PICTURE_LIMIT + 1), "picture",
         false, std::nullopt},
        {"GIF", bytes_of({'G', 'I', 'F', '8', '9', 'a'}, 32), "picture", false, std::nullopt},
        {"two bytes", bytes_of({0xFF, 0xD8}), "picture", false, std::nullopt},
        {"PNG of seven bytes", bytes_of({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}), "picture",
         false, std::nullopt},
        {"another kind", png_bytes(), "png", false, std::nullopt},
        {"upper-case id", png_bytes(), "picture", true, std::nullopt},
    };
    for (const Case& each : cases) {
        session::package::ChunkMap chunks;
        std::string id = hex(session::document::store_chunk(chunks, each.kind, each.bytes));
        if (each.upper_case_id) {
            std::ranges::transform(id, id.begin(), ::toupper);
        }
        const std::string text = R"({"picture":{"data":")" + id +
                                 R"("},"kind":"session","session":{"sample_rate":8000}})";
        auto read = Document::from_json(package_of(text, chunks));
        // A picture that cannot be used never stops the document from being read.
        ASSERT_TRUE(read) << each.what << ": " << read.error().fmt();
        EXPECT_EQ(read->picture.has_value(), each.format.has_value()) << each.what;
        if (read->picture && each.format) {
            EXPECT_EQ(read->picture->format, *each.format) << each.what;
            EXPECT_EQ(*read->picture->bytes, *each.bytes) << each.what;
        }
        // A dropped picture must not survive as an unknown member, or saving would write it back.
        EXPECT_FALSE(read->extra.contains("picture")) << each.what;
    }
    // Members that are not an object with a text under "data" count as no picture.
    for (std::string_view broken : {R"("x")", R"({"data":5})", R"({"other":1})", "null"}) {
        const std::string text = R"({"kind":"session","session":{"sample_rate":8000},"picture":)" +
                                 std::string(broken) + "}";
        auto read = Document::from_json(package_of(text));
        ASSERT_TRUE(read) << broken;
        EXPECT_FALSE(read->picture) << broken;
    }
}

TEST(DocumentJson, KeepsUnknownMembersInTheOrderTheRemovalsLeave) {
    // Taking out a member moves the last one into its place. From kind, a, session, file, b the
    // removal of "kind" leaves b, a, session, file, and that of "session" leaves b, a, file. In a
    // session document "file" is just another unknown member.
    const std::string text =
        R"({"kind":"session","a":1,"session":{"sample_rate":8000},"file":{"x":1},"b":2})";
    auto read = Document::from_json(package_of(text));
    ASSERT_TRUE(read) << read.error().fmt();
    // "kind" leaves "b" in its place, "session" then leaves "file" in its.
    EXPECT_EQ(base::json::to_text(read->extra), R"({"b":2,"a":1,"file":{"x":1}})");
    EXPECT_EQ(base::json::to_text(read->to_json({}).document),
              R"({"b":2,"a":1,"file":{"x":1},"kind":"session","session":)" +
                  base::json::to_text(std::get<session::Session>(read->content).to_json()) + "}");
}

TEST(DocumentJson, WritesAKeptMemberOfAWrittenNameInItsPlace) {
    Document document(session::Session(8000));
    document.extra["kind"] = "old";
    document.extra["z"] = 1;
    // The key keeps its first place but gets the real kind instead of "old". The 24 characters
    // compared end right after the member "z", before the session begins.
    EXPECT_EQ(base::json::to_text(document.to_json({}).document).substr(0, 24),
              R"({"kind":"session","z":1,)");
}

TEST(DocumentJson, RaisesTheNextIdAboveEveryIdInUse) {
    struct Case {
        std::string session;
        std::uint64_t next_id;
    };
    // Puts the highest id on a clip inside a track, so the search has to go into the tracks and
    // not only over the top-level lists.
    const std::string clip_in_track =
        R"("media":[{"id":3,"path":"/a","fingerprint":[1,0,")" + std::string(64, '0') +
        R"("]}],"tracks":[{"id":2,"name":"T","channels":1,"clips":[{"id":9223372036854775806,)"
        R"("name":"c","media":3,"start":0,"offset":0,"length":1}]}])";
    // Without ids the next one is 1. A stored 40 above the bus id 7 stays, a stored 2 is raised to
    // 8, and the largest id that is accepted gives 9223372036854775807.
    const std::vector<Case> cases = {
        {R"({"sample_rate":8000})", 1},
        {R"({"sample_rate":8000,"next_id":40,"buses":[{"id":7,"name":"B"}]})", 40},
        {R"({"sample_rate":8000,"next_id":2,"buses":[{"id":7,"name":"B"}]})", 8},
        {R"({"sample_rate":8000,)" + clip_in_track + "}", 9223372036854775807u},
    };
    for (const Case& each : cases) {
        auto session = session::document::read_session(parsed(each.session));
        ASSERT_TRUE(session) << each.session << ": " << session.error().fmt();
        EXPECT_EQ(session->next_id, each.next_id) << each.session;
    }
}

TEST(DocumentJson, UpgradesAFormatOneDocument) {
    // The old form is the session alone, so the unknown member "a" stays inside it and does not
    // move up to the document.
    auto upgraded = session::document::wrap_session_value(parsed(R"({"sample_rate":8000,"a":1})"));
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(base::json::to_text(*upgraded),
              R"({"kind":"session","session":{"sample_rate":8000,"a":1}})");
    EXPECT_EQ(session::document::wrap_session_value(parsed("[1]")).error(),
              "the document is not an object");
}

TEST(DocumentJson, SetsTagsAndPictureFromAFilesMetadata) {
    Document document = file_document(samples_of(8000, {{0.0f}}));
    document.extra["x"] = 1;
    // One text is enough for the tags to be written, and the empty ones are then written with it.
    document.set_metadata({"Only a title", "", "", ""}, std::nullopt);
    EXPECT_EQ(base::json::to_text(document.extra),
              R"({"x":1,"tags":{"title":"Only a title","artist":"","album":"","comment":""}})");
    document.extra["y"] = 2;
    // The comment is one character over its limit and is cut, while the picture is one byte over
    // and is dropped whole, even though its format is given.
    document.set_metadata(
        {"", "", "", std::string(16385, 'c')},
        Picture{png_bytes(session::document::PICTURE_LIMIT + 1), PictureFormat::Png});
    EXPECT_FALSE(document.picture);
    EXPECT_EQ(session::document::read_tags(document.extra, "comment"), std::string(16384, 'c'));
    // Setting the tags a second time leaves the members around them in order.
    EXPECT_EQ(document.extra.begin().key(), "x");

    const auto picture = Picture::from_bytes(png_bytes());
    // With all four texts empty the tags member is removed, not written with empty values.
    document.set_metadata({}, picture);
    EXPECT_EQ(document.picture, picture);
    EXPECT_EQ(base::json::to_text(document.extra), R"({"x":1,"y":2})");
}

TEST(DocumentJson, ReadsTagsOnlyFromTexts) {
    // A number, a null and a missing member all read as an empty text, so a caller cannot tell
    // them from an empty tag.
    const auto extra = parsed(R"({"tags":{"title":"T","artist":5,"album":null}})");
    EXPECT_EQ(session::document::read_tags(extra, "title"), "T");
    EXPECT_EQ(session::document::read_tags(extra, "artist"), "");
    EXPECT_EQ(session::document::read_tags(extra, "album"), "");
    EXPECT_EQ(session::document::read_tags(extra, "comment"), "");
    EXPECT_EQ(session::document::read_tags(parsed(R"({"tags":"T"})"), "title"), "");
}

TEST(DocumentJson, StoresAChunkOnceWithItsFirstKind) {
    session::package::ChunkMap chunks;
    const auto first = session::document::store_chunk(chunks, "picture", png_bytes());
    // The bytes alone make the id, so the second call finds the chunk already there and its kind
    // "carried" is not taken over.
    const auto again = session::document::store_chunk(chunks, "carried", png_bytes());
    EXPECT_EQ(first, again);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks.get(first)->kind, "picture");
    EXPECT_EQ(chunks.get(base::hash::blake3_bytes("other")), nullptr);
}

TEST(DocumentJson, ParsesOnlyLowerCaseChunkIds) {
    const std::string id(64, 'a');
    EXPECT_TRUE(session::document::parse_chunk_id(base::json::Value(id)));
    // An upper-case id, one digit too few, a number and a default Value, all answered with the
    // same message.
    for (const base::json::Value& bad :
         {base::json::Value(std::string(64, 'A')), base::json::Value(std::string(63, 'a')),
          base::json::Value(5), base::json::Value()}) {
        EXPECT_EQ(session::document::parse_chunk_id(bad).error(), "not a chunk id") << bad.dump();
    }
}

TEST(AudioData, RefusesARateOfZeroAndUnequalChannels) {
    // This request breaks both rules, a rate of 0 and channels of length 1 and 0; the rate is the
    // one reported.
    EXPECT_EQ(session::document::AudioData::create(0, {{1.0f}, {}}).error().fmt(),
              "invalid request: sample rate 0");
    EXPECT_EQ(session::document::AudioData::create(8000, {{1.0f}, {}}).error().fmt(),
              "invalid request: channels differ in length");
    // No channels at all is accepted here, although a document read with 0 channels is refused.
    // The result has no frames and no blocks.
    const auto none = session::document::AudioData::create(8000, {});
    ASSERT_TRUE(none);
    EXPECT_EQ((*none)->frames(), 0u);
    EXPECT_EQ((*none)->block_count(), 0u);
    // Two audio objects made apart differ in serial even when their content is equal, so a serial
    // tells objects apart and says nothing about the samples.
    EXPECT_NE((*none)->serial(), samples_of(8000, {})->serial());
}

}  // namespace
