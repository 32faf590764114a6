/*
 * Checks the byte layout that write_wav produces. Most tests pass audio and metadata through
 * written, which collects the output in memory, then split the file with chunks_of and read fields
 * back at their offsets. Fixed offsets rely on the format chunk coming first, with its data at
 * byte 20; later chunks are reached through data_at, because their place depends on the sample
 * format and metadata. The last two tests use sinks of their own to watch failure and block sizes.
 */
#include "sound/codecs/export/wav_writer.hpp"

#include <gtest/gtest.h>

#include "sound/codecs/tests/test_support.hpp"

namespace codec::wav {
namespace {

using namespace codec::testing;

// data_at is the payload's offset from the start of the file, past the 8-byte chunk header; size
// is the stored one and leaves out any pad byte.
struct Chunk {
    std::string id;
    std::size_t data_at;
    std::uint32_t size;
};

// The top-level chunks after the RIFF header, checking the pad bytes.
std::vector<Chunk> chunks_of(const Bytes& file) {
    std::vector<Chunk> chunks;
    // Skips "RIFF", the size and "WAVE", 4 bytes each.
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const Chunk chunk{text_at(file, at, 4), at + 8, le32(file, at + 4)};
        chunks.push_back(chunk);
        // Chunks start at even offsets, so a payload of 9 bytes moves on by 10.
        at = chunk.data_at + chunk.size + chunk.size % 2;
    }
    // A missing pad byte after an odd last chunk would leave the position one past the end. EXPECT
    // is used because ASSERT cannot return from a function that has a result.
    EXPECT_EQ(at, file.size());
    return chunks;
}

std::vector<std::string> ids_of(const std::vector<Chunk>& chunks) {
    std::vector<std::string> ids;
    for (const auto& chunk : chunks) {
        ids.push_back(chunk.id);
    }
    return ids;
}

Bytes written(const audio::AudioBuffer& audio, PcmFormat pcm, const ExportMeta& meta = {},
              std::span<const CarriedChunk> kept = {}) {
    MemorySink sink;
    const auto result = write_wav(sink, audio, pcm, meta, kept);
    // A failure is recorded but does not stop the caller, which then gets whatever bytes were
    // written. The error text is only evaluated when the check fails.
    EXPECT_TRUE(result) << result.error().fmt();
    return sink.bytes();
}

TEST(WavWriter, EmptyStereo16BitFileIs44Bytes) {
    const Bytes file = written(buffer(44100, {{}, {}}), PcmFormat::I16);
    // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data header; the RIFF size is 8
    // less, 36.
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(text_at(file, 0, 4), "RIFF");
    EXPECT_EQ(le32(file, 4), 36u);
    EXPECT_EQ(text_at(file, 8, 4), "WAVE");
    const auto chunks = chunks_of(file);
    ASSERT_EQ(ids_of(chunks), (std::vector<std::string>{"fmt ", "data"}));
    EXPECT_EQ(chunks[0].size, 16u);
    EXPECT_EQ(le16(file, 20), 1);           // integer PCM
    EXPECT_EQ(le16(file, 22), 2);           // channels
    EXPECT_EQ(le32(file, 24), 44100u);      // rate
    EXPECT_EQ(le32(file, 28), 44100u * 4);  // bytes per second
    EXPECT_EQ(le16(file, 32), 4);           // block align
    EXPECT_EQ(le16(file, 34), 16);          // bits
    EXPECT_EQ(chunks[1].size, 0u);
}

TEST(WavWriter, FormatTagsPerSampleFormat) {
    const auto audio = buffer(48000, {{0.0f}, {0.0f}});
    for (const auto& [pcm, tag, bits] : {std::tuple{PcmFormat::I16, 1, 16},
                                         {PcmFormat::I24, 1, 24},
                                         {PcmFormat::I32, 1, 32},
                                         {PcmFormat::F32, 3, 32}}) {
        const Bytes file = written(audio, pcm);
        EXPECT_EQ(le16(file, 20), tag);
        EXPECT_EQ(le16(file, 34), bits);
        // Two channels of bits / 8 bytes each: a 24-bit frame takes 6 bytes.
        EXPECT_EQ(le16(file, 32), bits / 4);
    }
}

TEST(WavWriter, ThreeChannelsUseTheExtensibleFormat) {
    const Bytes file = written(buffer(48000, {{0.5f}, {0.0f}, {-0.5f}}), PcmFormat::F32);
    const auto chunks = chunks_of(file);
    // The 16 plain bytes, a 2-byte extension size and the 22-byte extension: valid bits (2),
    // channel mask (4) and sub-format id (16).
    ASSERT_EQ(chunks[0].size, 40u);
    EXPECT_EQ(le16(file, 20), 0xFFFE);
    EXPECT_EQ(le16(file, 22), 3);
    EXPECT_EQ(le16(file, 32), 12);  // block align
    EXPECT_EQ(le16(file, 36), 22);  // extension size
    EXPECT_EQ(le16(file, 38), 32);  // valid bits
    EXPECT_EQ(le32(file, 40), 0u);  // channel mask
    // The field at 20 only says "extensible"; the real format tag opens the 16-byte sub-format id,
    // 3 for float here and 1 for the integer file below.
    EXPECT_EQ(Bytes(file.begin() + 44, file.begin() + 60),
              (Bytes{0x03, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}));
    const Bytes integer = written(buffer(48000, {{0.0f}, {0.0f}, {0.0f}}), PcmFormat::I16);
    EXPECT_EQ(integer[44], 0x01);
}

TEST(WavWriter, OddDataGetsAPadByteCountedOnlyInTheRiffSize) {
    const Bytes file = written(buffer(8000, {{0.0f, 0.0f, 0.0f}}), PcmFormat::I24);
    const auto chunks = chunks_of(file);
    // Three mono frames of 3 bytes give 9. The chunk keeps that size, while the RIFF size counts
    // the pad too: 54 - 8 = 46.
    EXPECT_EQ(chunks[1].size, 9u);
    EXPECT_EQ(file.size(), 44u + 9u + 1u);
    EXPECT_EQ(le32(file, 4), file.size() - 8);
}

TEST(WavWriter, SamplesAreInterleavedLittleEndian) {
    const Bytes file = written(buffer(8000, {{1.0f, 0.5f}, {-1.0f, 0.0f}}), PcmFormat::I16);
    // The first frame is 1.0 and -1.0, stored as 0x7FFF and 0x8000: positive full scale stops at
    // 32767, as 32768 does not fit. The second is 0.5 (0x4000) and 0.
    EXPECT_EQ(Bytes(file.begin() + 44, file.end()),
              (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x40, 0x00, 0x00}));
}

TEST(WavWriter, MarkersFollowTheSamplesAsCuePointsAndLabels) {
    ExportMeta meta;
    meta.markers = {{"Intro", 10, 0, ""}, {"Verse", 20, 7, "second take"}};
    const Bytes file = written(buffer(8000, {std::vector<float>(30)}), PcmFormat::I16, meta);
    const auto chunks = chunks_of(file);
    ASSERT_EQ(ids_of(chunks), (std::vector<std::string>{"fmt ", "data", "cue ", "LIST"}));
    const auto& cue = chunks[2];
    // A 4-byte count, then 24 bytes per point.
    ASSERT_EQ(cue.size, 4u + 2u * 24u);
    EXPECT_EQ(le32(file, cue.data_at), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::size_t point = cue.data_at + 4 + 24 * i;
        EXPECT_EQ(le32(file, point), i + 1);              // cue id
        EXPECT_EQ(le32(file, point + 4), 10u * (i + 1));  // play position
        EXPECT_EQ(text_at(file, point + 8, 4), "data");
        EXPECT_EQ(le32(file, point + 12), 0u);
        EXPECT_EQ(le32(file, point + 16), 0u);
        // Holds the same frame as the play position; the markers lie at 10 and 20, hence 10 * (i +
        // 1).
        EXPECT_EQ(le32(file, point + 20), 10u * (i + 1));  // sample offset
    }
    const auto& list = chunks[3];
    EXPECT_EQ(text_at(file, list.data_at, 4), "adtl");
    std::vector<std::string> sub_ids;
    std::size_t at = list.data_at + 4;
    // The list's size includes the "adtl" type, so the end is counted from data_at and not from
    // the first sub-chunk.
    while (at < list.data_at + list.size) {
        sub_ids.push_back(text_at(file, at, 4));
        const std::uint32_t size = le32(file, at + 4);
        if (sub_ids.back() == "ltxt") {
            EXPECT_EQ(size, 20u);
            // Cue id 2 ties the region to "Verse", the only marker with a length, and the 7 after
            // it is that length.
            EXPECT_EQ(le32(file, at + 8), 2u);
            EXPECT_EQ(le32(file, at + 12), 7u);
            EXPECT_EQ(text_at(file, at + 16, 4), "rgn ");
        }
        if (sub_ids.back() == "note") {
            // The text follows a 4-byte cue id, and its size counts the closing NUL: 11 + 1 = 12.
            // The explicit length keeps that NUL in the expected string.
            EXPECT_EQ(text_at(file, at + 12, size - 4), std::string("second take\0", 12));
        }
        at += 8 + size + size % 2;
    }
    // Sub-chunks are grouped by kind, not by marker: all labels, then notes, then regions.
    EXPECT_EQ(sub_ids, (std::vector<std::string>{"labl", "labl", "note", "ltxt"}));
    EXPECT_EQ(le32(file, 4), file.size() - 8);
}

// The sub-chunk ids of the "adtl" list.
std::vector<std::string> adtl_ids(const Bytes& file, const Chunk& list) {
    std::vector<std::string> ids;
    // Starts past the 4-byte list type and steps over pad bytes as chunks_of does.
    for (std::size_t at = list.data_at + 4; at < list.data_at + list.size;) {
        ids.push_back(text_at(file, at, 4));
        const std::uint32_t size = le32(file, at + 4);
        at += 8 + size + size % 2;
    }
    return ids;
}

TEST(WavWriter, ChunkLayoutPerCase) {
    struct Case {
        const char* label;
        audio::AudioBuffer audio;
        PcmFormat pcm;
        ExportMeta meta;
        std::vector<std::string> ids;
        // 16 for plain integer PCM, 18 when an empty extension's size field is added for float, 40
        // for the extensible form.
        std::uint32_t fmt_size;
        std::vector<std::string> adtl;
    };
    ExportMeta marked;
    // Three labels, but notes only for A and C and a region only for C, the one with a length. The
    // title adds the second LIST, which holds the tags.
    marked.markers = {{"A", 1, 0, "note of A"}, {"B", 2, 0, ""}, {"C", 3, 5, "c"}};
    marked.title = "Song";
    const auto stereo = buffer(8000, {std::vector<float>(3), std::vector<float>(3)});
    const auto empty = buffer(8000, {{}, {}});
    // Float and three-channel files also carry "fact". Metadata normally follows the samples, but
    // in a file without frames it comes before the data chunk.
    const std::vector<Case> cases = {
        {"integer", stereo, PcmFormat::I16, {}, {"fmt ", "data"}, 16, {}},
        {"integer, three channels",
         buffer(8000, {{0.0f}, {0.0f}, {0.0f}}),
         PcmFormat::I24,
         {},
         {"fmt ", "fact", "data"},
         40,
         {}},
        {"float", stereo, PcmFormat::F32, {}, {"fmt ", "fact", "data"}, 18, {}},
        {"float, three channels",
         buffer(8000, {{0.0f}, {0.0f}, {0.0f}}),
         PcmFormat::F32,
         {},
         {"fmt ", "fact", "data"},
         40,
         {}},
        {"labels first",
         stereo,
         PcmFormat::I24,
         marked,
         {"fmt ", "data", "cue ", "LIST", "LIST"},
         16,
         {"labl", "labl", "labl", "note", "note", "ltxt"}},
        {"empty with markers and tags",
         empty,
         PcmFormat::I16,
         marked,
         {"fmt ", "cue ", "LIST", "LIST", "data"},
         16,
         {"labl", "labl", "labl", "note", "note", "ltxt"}},
        {"empty float with markers and tags",
         empty,
         PcmFormat::F32,
         marked,
         {"fmt ", "fact", "cue ", "LIST", "LIST", "data"},
         18,
         {"labl", "labl", "labl", "note", "note", "ltxt"}},
    };
    for (const auto& c : cases) {
        const Bytes file = written(c.audio, c.pcm, c.meta);
        const auto chunks = chunks_of(file);
        ASSERT_EQ(ids_of(chunks), c.ids) << c.label;
        EXPECT_EQ(chunks[0].size, c.fmt_size) << c.label;
        EXPECT_EQ(le32(file, 4), file.size() - 8) << c.label;
        if (c.fmt_size == 18) {
            // The format data starts at 20, and the extension size follows its 16 plain bytes.
            EXPECT_EQ(le16(file, 20 + 16), 0) << c.label;  // extension size
        }
        for (const auto& chunk : chunks) {
            if (chunk.id == "fact") {
                EXPECT_EQ(chunk.size, 4u) << c.label;
                EXPECT_EQ(le32(file, chunk.data_at), c.audio.frames()) << c.label;
            }
            // Both metadata lists have the id LIST, so the type in their first 4 bytes tells them
            // apart.
            if (chunk.id == "LIST" && text_at(file, chunk.data_at, 4) == "adtl") {
                EXPECT_EQ(adtl_ids(file, chunk), c.adtl) << c.label;
            }
        }
    }
}

TEST(WavWriter, PositionsBeyondFourGigaframesAreHeldAtTheLimit) {
    ExportMeta meta;
    meta.markers = {{"Far", 5'000'000'000ull, 6'000'000'000ull, ""}};
    const Bytes file = written(buffer(8000, {{0.0f}}), PcmFormat::I16, meta);
    const auto chunks = chunks_of(file);
    // 5,000,000,000 exceeds the 32-bit maximum of 4,294,967,295 and must be clamped; wrapping
    // would give 705,032,704. Offset 8 is the play position (count 4, cue id 4) and 24 the sample
    // offset.
    EXPECT_EQ(le32(file, chunks[2].data_at + 8), 0xFFFFFFFFu);
    EXPECT_EQ(le32(file, chunks[2].data_at + 24), 0xFFFFFFFFu);
    // The region's length field stands directly before its "rgn " purpose code, so this matches
    // the clamped length.
    EXPECT_TRUE(contains(file, std::string("\xFF\xFF\xFF\xFFrgn ", 8)));
}

TEST(WavWriter, NamesLoseTheirNulCharacters) {
    ExportMeta meta;
    meta.markers = {{std::string("a\0b\0", 4), 0, 0, ""}};
    const Bytes file = written(buffer(8000, {{0.0f}}), PcmFormat::I16, meta);
    // The name shrinks to "ab": 4 bytes of cue id, 2 of text and the closing NUL make size 7, and
    // a pad byte follows.
    EXPECT_TRUE(contains(file, std::string("labl\x07\0\0\0\x01\0\0\0ab\0\0", 16)));
}

TEST(WavWriter, TagsGoIntoAnInfoListInTheirOrder) {
    ExportMeta meta;
    meta.title = "Song";
    meta.album = "Album";
    meta.comment = "c";
    const Bytes file = written(buffer(8000, {{0.0f}}), PcmFormat::I16, meta);
    const auto chunks = chunks_of(file);
    ASSERT_EQ(ids_of(chunks), (std::vector<std::string>{"fmt ", "data", "LIST"}));
    // Each size counts the closing NUL but not the pad: "Song" has 5 and one pad byte, "Album" 6
    // and none. In all 4 + 14 + 14 + 10 = 42 bytes.
    EXPECT_EQ(text_at(file, chunks[2].data_at, chunks[2].size),
              std::string("INFOINAM\x05\0\0\0Song\0\0IPRD\x06\0\0\0Album\0ICMT\x02\0\0\0c\0", 42));
}

TEST(WavWriter, APictureAloneGivesAnEmptyInfoList) {
    ExportMeta meta;
    meta.picture = std::make_shared<Picture>(Picture{
        std::make_shared<const std::vector<std::byte>>(3, std::byte{7}), PictureFormat::Png});
    const Bytes file = written(buffer(8000, {{0.0f}}), PcmFormat::I16, meta);
    const auto chunks = chunks_of(file);
    ASSERT_EQ(chunks.size(), 3u);
    // Only the list type remains, since the picture adds no entry to the list.
    EXPECT_EQ(chunks[2].size, 4u);
    EXPECT_EQ(text_at(file, chunks[2].data_at, 4), "INFO");
}

TEST(WavWriter, KeptChunksSitBetweenFormatAndData) {
    // One odd and one even payload, so a pad byte is due after the first only.
    const std::vector<CarriedChunk> kept = {{riff::chunk_id("bext"), {1, 2, 3}},
                                            {riff::chunk_id("iXML"), {4, 5}}};
    const Bytes file = written(buffer(8000, {{0.0f}}), PcmFormat::I16, {}, kept);
    const auto chunks = chunks_of(file);
    ASSERT_EQ(ids_of(chunks), (std::vector<std::string>{"fmt ", "bext", "iXML", "data"}));
    EXPECT_EQ(chunks[1].size, 3u);
    EXPECT_EQ(file[chunks[1].data_at + 3], 0);  // pad byte
    EXPECT_EQ(le32(file, 4), file.size() - 8);
}

TEST(WavWriter, DitheredExportsAreReproducible) {
    ExportMeta meta;
    meta.dither = Dithering::Triangular;
    const auto audio = buffer(8000, {std::vector<float>(5000), std::vector<float>(5000)});
    const Bytes first = written(audio, PcmFormat::I16, meta);
    EXPECT_EQ(first, written(audio, PcmFormat::I16, meta));
    // The input is silence, so any difference comes from the dither. Without this check the
    // equality above would also hold if dithering did nothing.
    EXPECT_NE(first, written(audio, PcmFormat::I16));
}

TEST(WavWriter, AWriteFailureIsAFileError) {
    // The samples alone need 100000 * 4 = 400000 bytes, so the 44-byte header fits and the failure
    // comes while samples are being written.
    FailingSink sink(70000);
    const auto result = write_wav(sink, test_signal(48000, 2, 100000), PcmFormat::I16, {}, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "file error: No space left on device");
}

TEST(WavWriter, SamplesReachTheSinkInBlocksOfAboutSixtyKilobytes) {
    class RecordingSink final : public ByteSink {
    public:
        std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> b) override {
            sizes.push_back(b.size());
            return {};
        }
        std::vector<std::size_t> sizes;
    };
    RecordingSink sink;
    ASSERT_TRUE(write_wav(sink, test_signal(48000, 2, 48000), PcmFormat::I24, {}, {}));
    // The header, at least one full block and the last block, so that the loop below has something
    // to check.
    ASSERT_GE(sink.sizes.size(), 3u);
    EXPECT_EQ(sink.sizes.front(), 44u);
    // Leaves out the header and the last block, which holds the remainder and may be shorter. The
    // others must have at least 60 * 1024 = 61440 bytes and at most 64 * 1024.
    for (std::size_t i = 1; i + 1 < sink.sizes.size(); ++i) {
        EXPECT_GT(sink.sizes[i], 61439u);
        EXPECT_LE(sink.sizes[i], 65536u);
    }
}

}  // namespace
}  // namespace codec::wav
