// Peak memory of opening hostile project files: `open_hostile_bench make
// FOLDER` writes one file per shape (entries that share their bytes, chunks
// that claim a thousand times their data, many small foreign entries and
// unnamed chunks, and an honest one-hour silent document); `open_hostile_bench
// open FILE` then opens one as the editor does, in a process of its own, and
// prints the resident high-water mark (VmHWM) before and after, the audio the
// opened document holds and what came of it.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/high_water.hpp"
#include "sound/document/document.hpp"
#include "sound/project/reader.hpp"
#include "sound/project/tests/raw_zip.hpp"
#include "sound/project/writer.hpp"

namespace {

namespace fs = std::filesystem;
using project::testing::bytes_of;
using project::testing::crc_of;
using project::testing::RawEntry;
using project::testing::RawZip;

constexpr std::uint64_t MIB = 1048576;
const std::string DOCUMENT = R"({"kind":"session","session":{"sample_rate":48000}})";

using bench::high_water_bytes;

void write_file(const fs::path& path, const std::vector<std::byte>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string manifest(const std::string& chunks) {
    return R"({"format":"sound","version":2,"min_reader":2,"app_version":"1.2.1","created":1,)"
           R"("modified":1,"chunks":{)" +
           chunks + "}}";
}

std::vector<RawEntry> heads(const std::string& chunks) {
    return {RawEntry::stored("mimetype", "application/x-suite-sound+zip"),
            RawEntry::deflated("manifest.json", manifest(chunks)),
            RawEntry::deflated("document.json", DOCUMENT)};
}

std::vector<std::byte> noise(std::size_t size, unsigned seed) {
    std::vector<std::byte> bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (std::byte& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::byte>(state >> 24);
    }
    return bytes;
}

std::string hex_of(unsigned i) {
    return base::hash::hash_to_hex(base::hash::blake3_bytes(bytes_of(std::to_string(i))));
}

// One member of the manifest's "chunks" for a chunk of that hash and size.
std::string chunk_member(const std::string& hex, std::uint64_t size) {
    return fmt::format(R"("{}":{{"kind":"f32","size":{}}})", hex, size);
}

// Entries whose local headers all lead to one run of packed data: each
// header's extra field runs over the headers after it. The central directory
// follows.
std::vector<std::byte> shared_data_archive(const std::vector<RawEntry>& honest,
                                           const std::vector<std::string>& names,
                                           const RawEntry& shared) {
    RawZip head(honest);
    std::vector<std::byte> bytes = head.build();
    // The honest entries' own directory is dropped: only their local records stay.
    std::uint64_t records_end = 0;
    for (const RawEntry& entry : honest) {
        records_end += 30 + entry.name.size() + entry.data.size();
    }
    bytes.resize(records_end);
    std::uint64_t shared_at = records_end;
    for (const std::string& name : names) {
        shared_at += 30 + name.size();
    }
    std::string out(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::uint64_t> offsets;
    for (const std::string& name : names) {
        offsets.push_back(out.size());
        const std::uint64_t extra = shared_at - (out.size() + 30 + name.size());
        project::zip::put_le(out, project::zip::LOCAL_SIGNATURE, 4);
        project::zip::put_le(out, 20, 2);
        project::zip::put_le(out, 0, 2);
        project::zip::put_le(out, shared.method, 2);
        project::zip::put_le(out, 0, 4);
        project::zip::put_le(out, shared.crc, 4);
        project::zip::put_le(out, shared.data.size(), 4);
        project::zip::put_le(out, shared.unpacked_size, 4);
        project::zip::put_le(out, name.size(), 2);
        project::zip::put_le(out, extra, 2);
        out += name;
    }
    out.append(reinterpret_cast<const char*>(shared.data.data()), shared.data.size());
    const std::uint64_t directory_at = out.size();
    const auto central = [&out](const RawEntry& entry, std::uint64_t offset,
                                const std::string& name) {
        project::zip::put_le(out, project::zip::CENTRAL_SIGNATURE, 4);
        project::zip::put_le(out, 20, 2);
        project::zip::put_le(out, 20, 2);
        project::zip::put_le(out, 0, 2);
        project::zip::put_le(out, entry.method, 2);
        project::zip::put_le(out, 0, 4);
        project::zip::put_le(out, entry.crc, 4);
        project::zip::put_le(out, entry.data.size(), 4);
        project::zip::put_le(out, entry.unpacked_size, 4);
        project::zip::put_le(out, name.size(), 2);
        project::zip::put_le(out, 0, 6);  // extra and comment lengths, disk
        project::zip::put_le(out, 0, 6);  // attributes
        project::zip::put_le(out, offset, 4);
        out += name;
    };
    std::uint64_t offset = 0;
    for (const RawEntry& entry : honest) {
        central(entry, offset, entry.name);
        offset += 30 + entry.name.size() + entry.data.size();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        central(shared, offsets[i], names[i]);
    }
    const std::uint64_t count = honest.size() + names.size();
    project::zip::put_le(out, project::zip::END_SIGNATURE, 4);
    project::zip::put_le(out, 0, 4);
    project::zip::put_le(out, count, 2);
    project::zip::put_le(out, count, 2);
    project::zip::put_le(out, out.size() - directory_at - 12, 4);
    project::zip::put_le(out, directory_at, 4);
    project::zip::put_le(out, 0, 2);
    const auto* data = reinterpret_cast<const std::byte*>(out.data());
    return {data, data + out.size()};
}

// 500 foreign entries of 1 MiB each, all unpacked from one deflate stream.
void overlapping_foreign(const fs::path& path) {
    const auto zeros = std::vector<std::byte>(MIB);
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i) {
        names.push_back(fmt::format("extras/{}.bin", i));
    }
    write_file(path, shared_data_archive(heads(""), names, RawEntry::deflated("x", zeros)));
}

// Twelve named chunks whose data is one run of 300 KB, each claiming a
// thousand times that.
void overlapping_claims(const fs::path& path) {
    RawEntry shared = RawEntry::stored("x", noise(300 * 1024, 1));
    shared.unpacked_size = 1000 * shared.data.size();
    std::vector<std::string> names;
    std::string chunks;
    for (unsigned i = 0; i < 12; ++i) {
        names.push_back("chunks/" + hex_of(i) + ".f32");
        chunks += (i > 0 ? "," : "") + chunk_member(hex_of(i), shared.unpacked_size);
    }
    write_file(path, shared_data_archive(heads(chunks), names, shared));
}

// Twelve named chunks of 25 KB of data each, claiming a thousand times that.
void claimed_chunks(const fs::path& path) {
    std::vector<RawEntry> entries;
    std::string chunks;
    for (unsigned i = 0; i < 12; ++i) {
        RawEntry entry = RawEntry::stored("chunks/" + hex_of(i) + ".f32", noise(25 * 1024, i));
        entry.unpacked_size = 1000 * entry.data.size();
        chunks += (i > 0 ? "," : "") + chunk_member(hex_of(i), entry.unpacked_size);
        entries.push_back(std::move(entry));
    }
    RawZip zip(heads(chunks));
    zip.entries.insert(zip.entries.end(), entries.begin(), entries.end());
    write_file(path, zip.build());
}

// A thousand entries of 1 MiB of zeros, each its own Zstandard frame of a
// few dozen bytes: foreign entries, or chunks the manifest does not name.
void small_entries(const fs::path& path, bool chunks) {
    const std::vector<std::byte> zeros(MIB);
    const RawEntry packed = RawEntry::zstd("x", zeros);
    RawZip zip(heads(""));
    for (unsigned i = 0; i < 1000; ++i) {
        RawEntry entry = packed;
        entry.name = chunks ? "chunks/" + hex_of(i) + ".f32" : fmt::format("extras/{}.bin", i);
        zip.entries.push_back(std::move(entry));
    }
    write_file(path, zip.build());
}

// An honest single-file document: one hour of stereo 48 kHz silence.
bool silent_hour(const fs::path& path) {
    const std::uint64_t frames = 3600 * 48000;
    auto audio = session::document::AudioData::create(
        48000, std::vector<std::vector<float>>(2, std::vector<float>(frames)));
    if (!audio) {
        return false;
    }
    const session::document::Document silent(session::document::File{*audio, {}});
    return project::write_package(path, silent.to_json(session::package::Manifest{}),
                                  project::Backup::No)
        .has_value();
}

int make(const fs::path& folder) {
    overlapping_foreign(folder / "overlapping-foreign.zsound");
    overlapping_claims(folder / "overlapping-claims.zsound");
    claimed_chunks(folder / "claimed-chunks.zsound");
    small_entries(folder / "foreign-entries.zsound", false);
    small_entries(folder / "unnamed-chunks.zsound", true);
    if (!silent_hour(folder / "silent-hour.zsound")) {
        std::fprintf(stderr, "cannot write the silent hour\n");
        return 1;
    }
    return 0;
}

std::uint64_t audio_bytes(const session::document::Document& document) {
    const auto* file = std::get_if<session::document::File>(&document.content);
    return file == nullptr ? 0 : file->audio->frames() * file->audio->channel_count() * 4;
}

int open(const fs::path& path) {
    const std::uint64_t before = high_water_bytes();
    const auto opened = project::read_package(path);
    const std::uint64_t peak = high_water_bytes();
    std::printf("before %llu\npeak %llu\naudio %llu\noutcome %s\n",
                static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
                static_cast<unsigned long long>(opened ? audio_bytes(opened->document) : 0),
                opened ? "opened" : opened.error().debug_text().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "make") {
        return make(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "open") {
        return open(argv[2]);
    }
    std::fprintf(stderr, "usage: open_hostile_bench make FOLDER | open FILE\n");
    return 2;
}
