// Peak memory of reading accepted documents whose text is mostly members the
// reader does not know, or many small records: `document_memory make FOLDER`
// writes one "document.json" text per shape, and a project file holding the
// first of them; `document_memory read FILE` reads a text as the project
// reader does (parsed with the document's reading rules, then turned into
// the document), and `document_memory open FILE` opens a project file. Each
// prints the resident high-water mark (VmHWM) before and after, the size of
// the document's text and what came of it.

#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "bench/high_water.hpp"
#include "sound/document/document.hpp"
#include "sound/project/reader.hpp"
#include "sound/project/writer.hpp"
#include "sound/project/zip/reader.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t TEXT_BYTES = 30'000'000;

using bench::high_water_bytes;

// `count` copies of `item`, comma-separated.
std::string items(std::string_view item, std::size_t count) {
    std::string text;
    text.reserve(count * (item.size() + 1));
    for (std::size_t i = 0; i < count; ++i) {
        text += i > 0 ? "," : "";
        text += item;
    }
    return text;
}

std::string session_with(std::string_view members) {
    return fmt::format(R"({{"kind":"session","session":{{"sample_rate":48000,{}}}}})", members);
}

// A list of about TEXT_BYTES of `item`.
std::string junk(std::string_view item) {
    return "[" + items(item, TEXT_BYTES / (item.size() + 1)) + "]";
}

// An unknown member of a marker, which markers do not keep.
std::string skipped(std::string_view item) {
    return session_with(R"("markers":[{"name":"m","start":0,"junk":)" + junk(item) + "}]");
}

// An unknown member of a track, which tracks keep and write back.
std::string kept_in_track(std::string_view item) {
    return session_with(R"("tracks":[{"id":1,"name":"T","channels":1,"junk":)" + junk(item) + "}]");
}

// An unknown member of the document itself, which it keeps.
std::string kept_in_document(std::string_view item) {
    return R"({"kind":"session","session":{"sample_rate":48000},"junk":)" + junk(item) + "}";
}

// A million unknown keys in the session, which keeps its unknown members
// up to a limit.
std::string unknown_keys() {
    std::string keys;
    keys.reserve(16'000'000);
    for (int k = 0; k < 1'000'000; ++k) {
        keys += fmt::format(R"(,"k{}":{{}})", k);
    }
    return session_with(R"("next_id":1)" + keys);
}

// The most automation points a session may hold, on the master strip.
std::string automation_points() {
    std::string points;
    points.reserve(26'000'000);
    for (int p = 0; p < 1'000'000; ++p) {
        points += fmt::format(R"({}{{"at":{},"value":0.5}})", p > 0 ? "," : "", p * 100);
    }
    return session_with(R"("master":{"volume_automation":{"points":[)" + points + "]}}");
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

int make(const fs::path& folder) {
    const std::string skipped_list = skipped("0");
    write_text(folder / "skipped-list.json", skipped_list);
    write_text(folder / "skipped-strings.json", skipped(R"("")"));
    write_text(folder / "kept-list.json", kept_in_document("0"));
    write_text(folder / "kept-strings.json", kept_in_track(R"("")"));
    write_text(folder / "automation-points.json", automation_points());
    write_text(folder / "unknown-keys.json", unknown_keys());
    // The same document in a project file: what the container adds.
    session::package::Package package;
    package.document = base::json::parse(skipped_list).value();
    if (!project::write_package(folder / "skipped-list.zsound", std::move(package),
                                project::Backup::No)) {
        std::fprintf(stderr, "cannot write the project\n");
        return 1;
    }
    return 0;
}

void report(std::uint64_t before, std::uint64_t peak, std::uint64_t input,
            const std::string& outcome) {
    std::printf("before %llu\npeak %llu\ninput %llu\noutcome %s\n",
                static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
                static_cast<unsigned long long>(input), outcome.c_str());
}

int read(const fs::path& path) {
    const std::string text = read_text(path);
    const std::uint64_t before = high_water_bytes();
    auto value =
        session::document::parse_document_json(text, session::document::StoredForm::Document);
    std::string outcome = "read";
    if (!value) {
        outcome = value.error().fmt();
    } else {
        session::package::Package package;
        package.document = std::move(*value);
        auto opened = session::document::Document::from_json(std::move(package));
        if (!opened) {
            outcome = opened.error().fmt();
        }
    }
    report(before, high_water_bytes(), text.size(), outcome);
    return 0;
}

int open(const fs::path& path) {
    std::uint64_t input = 0;
    {
        auto source = project::zip::FileSource::open(path);
        auto entry = source ? project::zip::Directory::open(*source)
                                  .value()
                                  .find(project::DOCUMENT_NAME)
                                  .value_or(std::nullopt)
                            : std::nullopt;
        input = entry ? entry->unpacked_size : 0;
    }
    const std::uint64_t before = high_water_bytes();
    auto opened = project::read_package(path);
    report(before, high_water_bytes(), input, opened ? "opened" : opened.error().debug_text());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "make") {
        return make(argv[2]);
    }
    if (mode == "read") {
        return read(argv[2]);
    }
    if (mode == "open") {
        return open(argv[2]);
    }
    std::fprintf(stderr, "usage: document_memory make FOLDER | read FILE | open FILE\n");
    return 2;
}
