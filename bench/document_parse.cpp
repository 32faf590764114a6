// Reading hostile and large documents: the time to parse (and read) them and
// the peak memory of the process, each case in a process of its own.
//
//   million keys   a session with 1,000,000 unknown members (12 MB): parsed,
//                  read, written back; parsing must take under 1 s
//   * refused      about 70 MB of one list the limits bound: refused while
//                  read; the peak must stay under 20 times the text
//   largest        a session at every limit at once: read; the peak must
//                  stay under 1.5 GB
//
// Usage: document_parse. Prints one line per case.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "sound/document/document.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The high-water mark covers the whole life of the process and never falls, so it includes
// building the text as well as reading it.
double peak_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// `members` appends straight after the sample rate, so whatever it writes must begin with a comma.
// The two closing braces end the session and the document.
std::string session_text(const std::function<void(std::string&)>& members) {
    std::string text = R"({"kind":"session","session":{"sample_rate":48000)";
    members(text);
    return text + "}}";
}

// Appends `,"key":[item,item,...]` of `count` items.
void list(std::string& text, std::string_view key, std::string_view item, std::size_t count) {
    // The leading comma means that `list` can only follow an earlier member of the same object. A
    // count of 0 gives an empty list.
    text += fmt::format(R"(,"{}":[)", key);
    for (std::size_t i = 0; i < count; ++i) {
        text += i ? "," : "";
        text += item;
    }
    text += "]";
}

// The keys run from "k0" to "k999999", so no two are alike and none can stand in for another.
std::string million_keys() {
    return session_text([](std::string& text) {
        for (int i = 0; i < 1'000'000; ++i) {
            text += fmt::format(R"(,"k{}":0)", i);
        }
    });
}

// Dividing this by an item's size plus its comma keeps the texts about equally long, whatever the
// item. A marker of 22 bytes gives 70,000,000 / 23 = 3,043,478 markers.
constexpr std::size_t REFUSED_BYTES = 70'000'000;

std::string refused_markers() {
    const std::string item = R"({"name":"m","start":1})";
    return session_text(
        [&](std::string& text) { list(text, "markers", item, REFUSED_BYTES / (item.size() + 1)); });
}

// A file's markers are written as pairs of name and position. At 7 bytes and a comma each,
// 8,750,000 of them fit.
std::string refused_file_markers() {
    const std::string item = R"(["m",1])";
    std::string text = R"({"kind":"file","file":{"sample_rate":8000,"channels":1,"frames":0)";
    list(text, "markers", item, REFUSED_BYTES / (item.size() + 1));
    return text + "}}";
}

std::string refused_points() {
    const std::string item = R"({"at":0,"value":0})";
    return session_text([&](std::string& text) {
        // The points are the first member of their object, where the leading comma that `list`
        // writes would not be valid JSON, so the loop writes them itself.
        text += R"(,"master":{"volume_automation":{"points":[)";
        const std::size_t count = REFUSED_BYTES / (item.size() + 1);
        for (std::size_t i = 0; i < count; ++i) {
            text += i ? "," : "";
            text += item;
        }
        text += "]}}";
    });
}

std::string refused_clips() {
    const std::string clip = R"({"id":1,"name":"c","media":1,"start":0,"offset":0,"length":1})";
    return session_text([&](std::string& text) {
        // The track's own members come first, so `list` can add the clips after them.
        text += R"(,"tracks":[{"id":1,"name":"T","channels":1)";
        list(text, "clips", clip, REFUSED_BYTES / (clip.size() + 1));
        text += "}]";
    });
}

// 512 tracks with 200,000 clips and 1,000,000 automation points among
// them, 20,000 media files and 20,000 markers.
std::string largest() {
    return session_text([](std::string& text) {
        const std::string hash(64, 'a');
        text += R"(,"media":[)";
        for (int m = 1; m <= 20000; ++m) {
            text +=
                fmt::format(R"({}{{"id":{},"path":"/music/take {}.wav","fingerprint":{{"size":1,)"
                            R"("modified_ns":0,"hash":"{}"}}}})",
                            m > 1 ? "," : "", m, m, hash);
        }
        text += "]";
        list(text, "markers", R"({"name":"marker","start":1000,"length":0,"note":""})", 20000);
        text += R"(,"tracks":[)";
        // Tracks and clips draw their ids from this one counter. It starts above the media ids, 1
        // to 20,000, so no id occurs twice.
        int next_id = 100000;
        for (int t = 0; t < 512; ++t) {
            text += fmt::format(R"({}{{"id":{},"name":"Track {}","channels":1,"clips":[)",
                                t ? "," : "", next_id++, t);
            // Spreads the remainder over the first tracks: 200,000 / 512 is 390 with 320 left
            // over, so 320 tracks get 391 clips and 192 get 390.
            const int clips = 200000 / 512 + (t < 200000 % 512 ? 1 : 0);
            for (int c = 0; c < clips; ++c) {
                // Each clip starts where the one before it ends, 4,800 frames on, so the clips of
                // a track do not overlap. The media id stays within the 20,000 listed above.
                text += fmt::format(
                    R"({}{{"id":{},"name":"clip","media":{},"start":{},"offset":0,"length":4800}})",
                    c ? "," : "", next_id++, 1 + c % 20000, c * 4800);
            }
            text += R"(],"strip":{"volume_automation":{"points":[)";
            // The same split gives the first 64 tracks 1,954 points and the others 1,953.
            const int points = 1'000'000 / 512 + (t < 1'000'000 % 512 ? 1 : 0);
            for (int p = 0; p < points; ++p) {
                text += fmt::format(R"({}{{"at":{},"value":0.5}})", p ? "," : "", p * 100);
            }
            text += "]}}}";
        }
        text += "]";
    });
}

struct Case {
    std::string_view name;
    // A function rather than a finished text, so that the text is built in the child and the
    // parent does not hold it.
    std::string (*make)();
    bool refused;
};

// The clock starts once the text is built. A refusal is a result to print, not a failure of the
// run.
void run(const Case& each) {
    const std::string text = each.make();
    const auto start = Clock::now();
    auto value =
        session::document::parse_document_json(text, session::document::StoredForm::Document);
    const double parse = seconds_since(start);
    std::string outcome;
    // If parsing refuses the text, this value stands and both times printed are the same.
    // Otherwise the read time replaces it, counted from the same start and so including the parse.
    double read = parse;
    if (!value) {
        outcome = value.error().fmt();
    } else {
        session::package::Package package;
        package.document = std::move(*value);
        auto document = session::document::Document::from_json(std::move(package));
        read = seconds_since(start);
        if (!document) {
            outcome = document.error().fmt();
        } else {
            // Writing back happens after the read time is taken but before the peak is read, so it
            // counts towards memory only.
            const std::string written = base::json::to_text(document->to_json({}).document);
            outcome = fmt::format("read and written back ({} bytes)", written.size());
        }
    }
    const double mib = peak_mib();
    const double input_mib = static_cast<double>(text.size()) / 1048576.0;
    fmt::print(
        "{}: {:.1f} MiB of text, parsed in {:.3f} s, read in {:.3f} s, peak {:.0f} MiB "
        "({:.1f}x the text); {}\n",
        each.name, input_mib, parse, read, mib, mib / input_mib, outcome);
    // The child ends with `_exit`, which does not flush stdio. Without this, the line could be
    // lost when the output goes to a pipe or a file.
    std::fflush(stdout);
}

}  // namespace

int main() {
    const Case cases[] = {
        {"million keys", &million_keys, false},
        {"markers refused", &refused_markers, true},
        {"file markers refused", &refused_file_markers, true},
        {"automation points refused", &refused_points, true},
        {"clips refused", &refused_clips, true},
        {"largest accepted", &largest, false},
    };
    int failures = 0;
    for (const Case& each : cases) {
        // The cases run one at a time, since the parent waits for each child before it forks the
        // next. The child must leave through `_exit`, or it would carry on with the loop itself.
        const pid_t child = ::fork();
        if (child == 0) {
            run(each);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal, such as one killed for using too much memory, counts as a
        // failure too, because `WIFEXITED` is then false.
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failures == 0 ? 0 : 1;
}
