/*
 * Pins down entry naming, the choice of packing, the read limits and the manifest's text by
 * calling the functions on plain strings and numbers, with no archive on disk. Refused names and
 * sizes are compared by their whole message, so rewording one fails a test. Limits are tried on
 * both sides of their boundary. A manifest is built, compared as text, then read back and written
 * again.
 */
#include "sound/project/container_format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace project {
namespace {

// Folds both outcomes into one string, so a name that is wrongly accepted shows up as a text
// mismatch instead of an access to a missing error.
std::string refusal(std::string_view name) {
    auto kind = classify_entry_name(name);
    return kind ? std::string("accepted") : kind.error().text();
}

TEST(EntryNames, ClassesFollowTheRulesInOrder) {
    struct Case {
        std::string_view name;
        EntryClass kind;
    };
    // Matching is exact and case-sensitive: "Manifest.json" and "Parts/x.json" are not refused but
    // count as foreign. The trailing slash matters too: "parts/" is the folder, while "parts" is a
    // foreign entry.
    const Case cases[] = {
        {"mimetype", EntryClass::Mimetype},      {"manifest.json", EntryClass::Manifest},
        {"document.json", EntryClass::Document}, {"thumbnail.png", EntryClass::Thumbnail},
        {"parts/", EntryClass::Folder},          {"chunks/", EntryClass::Folder},
        {"extras/", EntryClass::Folder},         {"parts/mix_1-a.json", EntryClass::Part},
        {"Parts/x.json", EntryClass::Foreign},   {"parts", EntryClass::Foreign},
        {"Manifest.json", EntryClass::Foreign},  {"notes/readme.txt", EntryClass::Foreign},
    };
    for (const auto& [name, kind] : cases) {
        auto got = classify_entry_name(name);
        // Stops here on a refusal, since the next line reads the value.
        ASSERT_TRUE(got) << name << ": " << got.error().text();
        EXPECT_EQ(got->kind, kind) << name;
    }
    // The part is the bare name, without the folder in front and ".json" behind.
    EXPECT_EQ(classify_entry_name("parts/mix_1-a.json")->part, "mix_1-a");
}

TEST(EntryNames, ChunkNamesGiveHashAndKind) {
    const std::string hex(64, 'a');
    auto got = classify_entry_name("chunks/" + hex + ".f32");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, EntryClass::Chunk);
    EXPECT_EQ(got->chunk_kind, "f32");
    EXPECT_EQ(base::hash::hash_to_hex(got->hash), hex);
    // Building a name from the parsed hash and kind must give back the name that was parsed.
    EXPECT_EQ(chunk_entry_name(got->hash, "f32"), "chunks/" + hex + ".f32");
}

TEST(EntryNames, RefusalsQuoteWhatTheyRefuse) {
    const std::string hex(64, 'a');
    const std::string upper_hex(64, 'A');
    struct Case {
        std::string name;
        std::string text;
    };
    // What is quoted tells how far the parsing got. Without 64 lower-case hex digits and a dot the
    // whole chunk name is refused; once those fit, only the kind is quoted, as for "F32", the
    // empty kind and the one of 17 letters. In quotes a backslash is doubled and a newline becomes
    // \n, while bytes outside ASCII stay as they are. The 201-byte name is cut to 200, with the
    // ellipsis after the closing quote.
    const Case cases[] = {
        {"chunks/" + upper_hex + ".f32", "damaged: chunk name \"chunks/" + upper_hex + ".f32\""},
        {"chunks/" + hex, "damaged: chunk name \"chunks/" + hex + "\""},
        {"chunks/abc.f32", "damaged: chunk name \"chunks/abc.f32\""},
        {"chunks/" + hex + ".F32", "damaged: bad chunk kind \"F32\""},
        {"chunks/" + hex + ".", "damaged: bad chunk kind \"\""},
        {"chunks/" + hex + ".abcdefghijklmnopq", "damaged: bad chunk kind \"abcdefghijklmnopq\""},
        {"parts/.json", "damaged: part name \"parts/.json\""},
        {"parts/mix.JSON", "damaged: part name \"parts/mix.JSON\""},
        {"parts/a/b.json", "damaged: part name \"parts/a/b.json\""},
        {"parts/Mix.json", "damaged: part name \"parts/Mix.json\""},
        {std::string(201, 'a'), "damaged: entry name \"" + std::string(200, 'a') + "\"…"},
        {"a b", "damaged: entry name \"a b\""},
        {"a:b", "damaged: entry name \"a:b\""},
        {"a\\b", "damaged: entry name \"a\\\\b\""},
        {"/abs", "damaged: entry name \"/abs\""},
        {"a//b", "damaged: entry name \"a//b\""},
        {"a/../b", "damaged: entry name \"a/../b\""},
        {"./a", "damaged: entry name \"./a\""},
        {"", "damaged: entry name \"\""},
        {"a\nb", "damaged: entry name \"a\\nb\""},
        {"caf\xc3\xa9", "damaged: entry name \"caf\xc3\xa9\""},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(refusal(name), text) << name;
    }
    // The longest name allowed; the table above holds the one a byte longer.
    EXPECT_EQ(refusal(std::string(200, 'a')), "accepted");
}

TEST(ChunkMethod, StoresPackedKindsAndSmallChunks) {
    // Size decides for "f32" and "bext": 255 bytes are stored, 256 are compressed. For "png" and
    // "woff2" the kind decides, and even 100000000 bytes are stored.
    EXPECT_EQ(chunk_method("f32", 255), zip::Method::Stored);
    EXPECT_EQ(chunk_method("f32", 256), zip::Method::Zstd);
    EXPECT_EQ(chunk_method("png", 100000000), zip::Method::Stored);
    EXPECT_EQ(chunk_method("woff2", 1000), zip::Method::Stored);
    EXPECT_EQ(chunk_method("bext", 1000), zip::Method::Zstd);
}

TEST(Limits, CapsBoundariesRatioAndTotal) {
    const ReadLimits& limits = ReadLimits::STANDARD;
    // A chunk may unpack to 2 GiB exactly; one byte more is refused. Packed and unpacked sizes are
    // equal here, so the ratio plays no part.
    EXPECT_TRUE(check_entry_size("a", EntryClass::Chunk, 2147483648, 2147483648, limits));
    EXPECT_EQ(
        check_entry_size("a", EntryClass::Chunk, 2147483649, 2147483649, limits).error().text(),
        "over a limit: \"a\" unpacks to 2147483649 bytes");
    // Up to 1 MiB unpacked the ratio is not judged, so even a single packed byte passes.
    EXPECT_TRUE(check_entry_size("t", EntryClass::Thumbnail, 1048576, 1, limits));
    // One byte past 1 MiB the ratio counts: 1048577 / 1000 is reported rounded down as 1048 and
    // refused, while 1049 packed bytes give just under 1000 and pass.
    EXPECT_EQ(check_entry_size("t", EntryClass::Thumbnail, 1048577, 1000, limits).error().text(),
              "over a limit: \"t\" is packed 1048 to 1");
    EXPECT_TRUE(check_entry_size("t", EntryClass::Thumbnail, 1048577, 1049, limits));
    // A packed size of 0 is reported as if it were 1, so the ratio is the unpacked size itself.
    EXPECT_EQ(check_entry_size("t", EntryClass::Thumbnail, 2000000, 0, limits).error().text(),
              "over a limit: \"t\" is packed 2000000 to 1");

    // Ten bytes short of the limit: adding 10 lands on it and passes, and the next byte is refused
    // with the sum it would have reached.
    std::uint64_t total = 8589934592 - 10;
    EXPECT_TRUE(add_to_total(total, 10, limits));
    EXPECT_EQ(add_to_total(total, 1, limits).error().text(),
              "over a limit: 8589934593 bytes unpacked");
    ReadLimits unbounded = limits;
    unbounded.total = UINT64_MAX;
    total = UINT64_MAX - 1;
    // A plain addition would wrap round to 3 and look small; the sum stops at the largest value
    // instead.
    EXPECT_TRUE(add_to_total(total, 5, unbounded));
    EXPECT_EQ(total, UINT64_MAX);
}

TEST(Manifest, PrettyFormWithExtraKeysLast) {
    session::package::Manifest manifest;
    manifest.format = "sound";
    manifest.version = 2;
    manifest.min_reader = 2;
    manifest.app_version = "1.2.1";
    manifest.created = 10;
    manifest.modified = 20;
    manifest.parts["mix"] = session::package::PartInfo{5, base::json::Value::object()};
    // The extra key of a chunk is written inside that chunk's object, after "kind" and "size"; the
    // manifest's own extra key comes after "thumbnail".
    manifest.chunks[std::string(64, 'b')] =
        session::package::ChunkInfo{"f32", 7, base::json::Value{{"note", 1}}};
    manifest.thumbnail = "thumbnail.png";
    manifest.extra = base::json::Value{{"zeta", true}};
    const std::string expected = R"({
  "format": "sound",
  "version": 2,
  "min_reader": 2,
  "app_version": "1.2.1",
  "created": 10,
  "modified": 20,
  "parts": {
    "mix": {
      "size": 5
    }
  },
  "chunks": {
    ")" + std::string(64, 'b') + R"(": {
      "kind": "f32",
      "size": 7,
      "note": 1
    }
  },
  "thumbnail": "thumbnail.png",
  "zeta": true
})";
    const std::string text = base::json::to_pretty_text(manifest_to_json(manifest));
    // Compared as text, because the order of the keys and the indentation are part of what is
    // tested.
    EXPECT_EQ(text, expected);
    auto read = parse_manifest(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(base::json::to_pretty_text(manifest_to_json(*read)), expected);
    EXPECT_EQ(read->chunks.begin()->second.extra, (base::json::Value{{"note", 1}}));
}

TEST(Manifest, ReadingRules) {
    // Left without its closing brace, so that each case can append members before closing it.
    const std::string head =
        R"({"format":"sound","version":2,"min_reader":2,"app_version":"x","created":1,"modified":2)";
    auto bare = parse_manifest(head + "}");
    ASSERT_TRUE(bare);
    // Parts, chunks and thumbnail may be left out; they read as empty.
    EXPECT_TRUE(bare->parts.empty());
    EXPECT_TRUE(bare->chunks.empty());
    EXPECT_FALSE(bare->thumbnail);

    struct Case {
        std::string text;
        std::string error;
    };
    // An empty error marks the case whose message is checked only for the position it names.
    const Case cases[] = {
        {R"({"format":"sound"})", "missing field `version`"},
        {head + R"(,"chunks":{"x":{"kind":"F32","size":1}}})", "bad chunk kind \"F32\""},
        {head + R"(,"chunks":{"x":{"kind":"f32"}}})", "missing field `size`"},
        {head + R"(,"parts":{"x":{}}})", "missing field `size`"},
        {head + R"(,"parts":[]})", "invalid type: array, expected a map"},
        {head + "} x", ""},
    };
    for (const auto& [text, error] : cases) {
        auto read = parse_manifest(text);
        ASSERT_FALSE(read) << text;
        if (!error.empty()) {
            EXPECT_EQ(read.error(), error) << text;
        } else {
            // Text after the closing brace is an error too, and the message must say where it was
            // met.
            EXPECT_NE(read.error().find("line 1, column"), std::string::npos) << read.error();
        }
    }
}

}  // namespace
}  // namespace project
