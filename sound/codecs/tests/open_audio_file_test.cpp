/*
 * Makes WAV files in memory or through export_file, writes them to a test folder and checks what
 * opening them or reading their metadata gives. put_chunk, cue_chunk, labl and ltxt make the
 * pieces, and wav_with joins chunks to a short silent sound and then sets the RIFF size. A test
 * that appends bytes after wav_with has to call fix_riff_size again. The sound's 1000 frames set
 * which markers can survive, so the cue positions are chosen around that number.
 */
#include "sound/codecs/decode/open_audio_file.hpp"

#include "base/files.hpp"
#include "sound/codecs/decode/wav_metadata.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "sound/codecs/export/export_file.hpp"
#include "sound/codecs/tests/test_support.hpp"
#include "sound/codecs/tests/wav_bytes.hpp"

namespace codec {
namespace {

constexpr std::string_view ENGLISH_CHAPTER = "Chapter {n}";

session::Marker marker(std::string name, std::uint64_t start, std::uint64_t length = 0,
                       std::string note = {}) {
    session::Marker m;
    m.name = std::move(name);
    m.start = start;
    m.length = length;
    m.note = std::move(note);
    return m;
}

// The size field holds the length without padding, and odd data gets one uncounted zero byte after
// it: 5 bytes of data take 8 + 5 + 1 = 14 in the file.
void put_chunk(Bytes& bytes, const char* id, const Bytes& data) {
    put(bytes, id, 4);
    put_le<std::uint32_t>(bytes, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (data.size() % 2 == 1) {
        bytes.push_back(0);
    }
}

// The RIFF size leaves out the first 8 bytes, the id and the size itself. It depends on the total
// length, so this must come after the last chunk is added.
void fix_riff_size(Bytes& bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &size, 4);
}

// A count, then 24 bytes per point, so n points take 4 + 24n bytes. The offset is written twice,
// as the point's position and as its sample offset, so that both fields agree.
Bytes cue_chunk(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& points) {
    Bytes data;
    put_le<std::uint32_t>(data, static_cast<std::uint32_t>(points.size()));
    for (const auto& [id, offset] : points) {
        put_le<std::uint32_t>(data, id);
        put_le<std::uint32_t>(data, offset);
        put(data, "data", 4);
        put_le<std::uint32_t>(data, 0);
        put_le<std::uint32_t>(data, 0);
        put_le<std::uint32_t>(data, offset);
    }
    return data;
}

Bytes labl(std::uint32_t id, std::string_view text) {
    Bytes sub;
    put(sub, "labl", 4);
    // Counts the cue id, the text and its closing zero, but not the padding: "Late" gives 4 + 4 +
    // 1 = 9.
    put_le<std::uint32_t>(sub, static_cast<std::uint32_t>(4 + text.size() + 1));
    put_le<std::uint32_t>(sub, id);
    put(sub, text.data(), text.size());
    sub.push_back(0);
    // The 8-byte header is even, so the whole entry is odd exactly when its data is; "Late" grows
    // from 17 to 18 bytes.
    if (sub.size() % 2 == 1) {
        sub.push_back(0);
    }
    return sub;
}

Bytes ltxt(std::uint32_t id, std::uint32_t length) {
    Bytes sub;
    put(sub, "ltxt", 4);
    put_le<std::uint32_t>(sub, 20);
    put_le<std::uint32_t>(sub, id);
    put_le<std::uint32_t>(sub, length);
    // The length is passed explicitly because the text holds zeros. With the id and the length
    // field, these 12 bytes make up the 20 announced above.
    put(sub, "rgn \0\0\0\0\0\0\0\0", 12);
    return sub;
}

// 1000 frames of mono 16-bit silence and the chunks given after the data.
Bytes wav_with(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes bytes = wav_file<std::int16_t>(1, 1, 8000, std::vector<std::int16_t>(1000, 0));
    for (const auto& [id, data] : chunks) {
        put_chunk(bytes, id, data);
    }
    fix_riff_size(bytes);
    return bytes;
}

TEST(OpenAudioFile, OurWavComesBackWithItsMarkersTagsAndKeptChunks) {
    const testing::TestFolder folder("open-wav");
    const auto audio = testing::test_signal(44100, 2, 44100);
    ExportMeta meta;
    meta.title = "Title";
    meta.artist = "Artist";
    meta.album = "Album";
    meta.comment = "Comment";
    meta.markers = {marker("Intro", 100), marker("Verse", 2000, 500, "a note")};
    // Carried through export_file and expected back in this order, next to the markers and tags
    // that are written as chunks of their own kind.
    const std::vector<CarriedChunk> kept = {{riff::chunk_id("bext"), Bytes(600, 7)},
                                            {riff::chunk_id("iXML"), Bytes(10240, 9)}};
    const auto path = folder / "song.wav";
    ASSERT_TRUE(export_file(audio, ExportFormat::wav(PcmFormat::I24), meta, kept, path));

    const auto opened = open_audio_file(path, ENGLISH_CHAPTER);
    ASSERT_TRUE(opened) << opened.error().fmt();
    EXPECT_EQ(opened->audio.frames(), 44100u);
    // Compares whole markers, so the length and note of "Verse" must survive as well as its name
    // and start.
    EXPECT_EQ(opened->markers, meta.markers);
    EXPECT_EQ(opened->tags.title, "Title");
    EXPECT_EQ(opened->tags.artist, "Artist");
    EXPECT_EQ(opened->tags.album, "Album");
    EXPECT_EQ(opened->tags.comment, "Comment");
    ASSERT_EQ(opened->kept_chunks.size(), 2u);
    EXPECT_EQ(opened->kept_chunks[0].id, riff::chunk_id("bext"));
    EXPECT_EQ(opened->kept_chunks[1].bytes, kept[1].bytes);
    EXPECT_EQ(opened->save_format, ExportFormat::wav(PcmFormat::I24));
    EXPECT_FALSE(opened->reduced);
}

TEST(OpenAudioFile, WavMarkersAreNamedSortedAndFittedToTheSound) {
    const testing::TestFolder folder("open-wav-markers");
    Bytes adtl;
    put(adtl, "adtl", 4);
    // Cue 3 is labelled twice, and the later label must win. Its length of 5000 runs far past the
    // sound, and cue 9 has a label but will lie outside the sound.
    for (const Bytes& sub : {labl(3, "Late"), labl(3, "Later"), ltxt(3, 5000), labl(9, "Gone")}) {
        adtl.insert(adtl.end(), sub.begin(), sub.end());
    }
    const auto bytes =
        wav_with({{"cue ", cue_chunk({{3, 800}, {7, 100}, {9, 1001}})}, {"LIST", adtl}});
    // Upper case extensions get the WAV treatment too.
    const auto path = folder / "MARKERS.WAV";
    write_file(path, bytes);

    const auto opened = open_audio_file(path, ENGLISH_CHAPTER);
    ASSERT_TRUE(opened) << opened.error().fmt();
    // Cue 7 comes first by start and, having no label, is named after its id, not its place. Cue 3
    // at 800 keeps 1000 - 800 = 200 frames of its length. Cue 9 at 1001 is past the 1000 frames
    // and is dropped.
    const std::vector<session::Marker> expected = {marker("Marker 7", 100),
                                                   marker("Later", 800, 200)};
    EXPECT_EQ(opened->markers, expected);
}

TEST(OpenAudioFile, OversizedAndBrokenChunksArePassedOver) {
    const testing::TestFolder folder("open-wav-chunks");
    // 20 MiB of iXML is not kept; a "cue " claiming more points than it holds
    // ends at its last whole point.
    Bytes short_cue = cue_chunk({{1, 10}});
    // Raises the count from 1 to 5 while only one 24-byte point follows it.
    short_cue[0] = 5;
    auto bytes =
        wav_with({{"iXML", Bytes(20 << 20, 1)}, {"bext", Bytes(602, 2)}, {"cue ", short_cue}});
    // This LIST claims 1000000 bytes, but the file ends after 4 of them; the chunks before it must
    // still be used. It is added after wav_with, hence the second size correction.
    put(bytes, "LIST", 4);
    put_le<std::uint32_t>(bytes, 1000000);
    put(bytes, "INFO", 4);
    fix_riff_size(bytes);
    const auto path = folder / "odd.wav";
    write_file(path, bytes);
    const auto opened = open_audio_file(path, ENGLISH_CHAPTER);
    ASSERT_TRUE(opened) << opened.error().fmt();
    ASSERT_EQ(opened->kept_chunks.size(), 1u);
    EXPECT_EQ(opened->kept_chunks[0].id, riff::chunk_id("bext"));
    ASSERT_EQ(opened->markers.size(), 1u);
    EXPECT_EQ(opened->markers[0].name, "Marker 1");
}

TEST(WavMetadata, RefusalsOfTheReaders) {
    const testing::TestFolder folder("wav-metadata");
    struct Case {
        std::string name;
        Bytes bytes;
        std::string error;
    };
    // Ten bytes cannot hold even the 12-byte RIFF/WAVE header. The 64 bytes of the second case are
    // enough for it, so there the missing ids are what is refused.
    const std::vector<Case> cases = {
        {"short", Bytes(10, 0), "damaged audio data: too short for WAV"},
        {"foreign", Bytes(64, 'x'), "not a supported audio format: not a WAV file"},
    };
    for (const auto& c : cases) {
        const auto path = folder / (c.name + ".wav");
        write_file(path, c.bytes);
        auto file = base::fs_util::open_regular_file(path);
        ASSERT_TRUE(file);
        const auto metadata = wav::read_metadata(file->get());
        ASSERT_FALSE(metadata) << c.name;
        EXPECT_EQ(metadata.error().fmt(), c.error) << c.name;
    }
}

// Cue points numbered from 1, each at its own number's frame.
std::vector<std::pair<std::uint32_t, std::uint32_t>> numbered_points(std::uint32_t from,
                                                                     std::uint32_t count) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points;
    for (std::uint32_t id = from; id < from + count; ++id) {
        // The remainder keeps starts below the sound's 1000 frames, so no point is dropped for
        // lying outside: id 20003 lands on frame 3. Only the limit on the number of markers can
        // leave points out.
        points.emplace_back(id, id % 1000);
    }
    return points;
}

TEST(OpenAudioFile, MarkersPastTheLimitAreLeftOutAndCounted) {
    const testing::TestFolder folder("open-wav-many-markers");
    Bytes adtl;
    put(adtl, "adtl", 4);
    for (const Bytes& sub : {labl(1, "First"), labl(20000, "Last kept"), labl(20001, "Gone")}) {
        adtl.insert(adtl.end(), sub.begin(), sub.end());
    }
    // A count claiming more than the chunk holds counts only what it holds.
    Bytes overstated = cue_chunk(numbered_points(20004, 2));
    // The low two count bytes become 0xffff, so the chunk claims 65535 points while it holds two.
    overstated[0] = 0xff;
    overstated[1] = 0xff;
    struct Case {
        std::string name;
        std::vector<std::pair<const char*, Bytes>> chunks;
        std::uint64_t left_out;
    };
    // The limit of 20000 runs across all cue chunks of a file. One chunk of 20003 leaves out 3,
    // and the two real points of the overstated one make 5. With two chunks, 19999 + 4 - 20000 =
    // 3. The last case takes 4 + 24 * 700000 = 16800004 bytes, just over 16 MiB, and leaves out
    // 680000.
    const std::vector<Case> cases = {
        {"at the limit", {{"cue ", cue_chunk(numbered_points(1, 20000))}, {"LIST", adtl}}, 0},
        {"one chunk",
         {{"cue ", cue_chunk(numbered_points(1, 20003))}, {"LIST", adtl}, {"cue ", overstated}},
         5},
        {"two chunks",
         {{"cue ", cue_chunk(numbered_points(1, 19999))},
          {"LIST", adtl},
          {"cue ", cue_chunk(numbered_points(20000, 4))}},
         3},
        // Past the size up to which other chunks are read whole.
        {"a chunk over 16 MiB", {{"cue ", cue_chunk(numbered_points(1, 700000))}}, 680000},
    };
    for (const auto& c : cases) {
        const auto path = folder / "many.wav";
        write_file(path, wav_with(c.chunks));
        const auto opened = open_audio_file(path, ENGLISH_CHAPTER);
        ASSERT_TRUE(opened) << c.name << ": " << opened.error().fmt();
        ASSERT_EQ(opened->markers.size(), 20000u) << c.name;
        EXPECT_EQ(opened->markers_left_out, c.left_out) << c.name;
        // Only the last case is a lone cue chunk without a LIST, so there no label can turn up.
        const bool labelled = c.chunks.size() > 1;
        const auto named = [&](std::string_view name) {
            return std::ranges::count(opened->markers, name, &session::Marker::name);
        };
        EXPECT_EQ(named("First"), labelled ? 1 : 0) << c.name;
        EXPECT_EQ(named("Last kept"), labelled ? 1 : 0) << c.name;
        EXPECT_EQ(named("Gone"), 0) << c.name;
        // Where cue 20001 exists it is over the limit, so it must appear neither under its label
        // nor under the name made from its id.
        EXPECT_EQ(named("Marker 20001"), 0) << c.name;
    }
}

TEST(WavMetadata, MoreThanAHundredThousandChunksAreRefused) {
    const testing::TestFolder folder("wav-chunks");
    Bytes bytes = wav_file<std::int16_t>(1, 1, 8000, std::vector<std::int16_t>(10, 0));
    // Each chunk is a bare 8-byte header, so the limit is passed with only about 800 kB.
    for (int i = 0; i < 100001; ++i) {
        put(bytes, "junk", 4);
        put_le<std::uint32_t>(bytes, 0);
    }
    fix_riff_size(bytes);
    const auto path = folder / "chunks.wav";
    write_file(path, bytes);
    auto file = base::fs_util::open_regular_file(path);
    EXPECT_EQ(wav::read_kept_chunks(file->get()).error().fmt(), "over a limit: too many chunks");
    // The opening itself goes on without them.
    EXPECT_TRUE(open_audio_file(path, ENGLISH_CHAPTER));
}

}  // namespace
}  // namespace codec
