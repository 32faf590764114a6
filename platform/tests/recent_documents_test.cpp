/*
 * Checks how a document is added to the desktop's list of recently used files. The tests write a
 * list into a scratch folder, call add_recent_document once or several times, and then look at the
 * result in two ways: through Python's XML parser, for what another program would see, and as raw
 * text, for times, counts and untouched content. The helper puts its script and output next to the
 * list, so they vanish with the scratch folder. python3 must be on the path.
 */
#include "platform/recent_documents.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/tests/scratch_folder.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using base::testing_support::ScratchFolder;

// Reads the bytes unchanged, so that two readings can be compared exactly; a file that cannot be
// opened gives an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Python's XML parser reads the list as a desktop would and prints, per
// entry: the href, the MIME type and the application names.
std::string entries_as_read_by_python(const fs::path& list) {
    // Both helper files go into the list's own folder, which must therefore exist already.
    const fs::path out = list.parent_path() / "entries.txt";
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "ns={'b':'http://www.freedesktop.org/standards/desktop-bookmarks',"
        "'m':'http://www.freedesktop.org/standards/shared-mime-info'}\n"
        "root=E.parse(sys.argv[1]).getroot()\n"
        "for e in root.findall('bookmark'):\n"
        "  mime=e.find('info/metadata/m:mime-type',ns).get('type')\n"
        "  apps=','.join(a.get('name')+':'+a.get('exec') for a in "
        "e.findall('info/metadata/b:applications/b:application',ns))\n"
        "  print(e.get('href'), mime, apps)\n";
    const fs::path script_file = list.parent_path() / "read.py";
    // The temporary stream closes here, so the whole script is on disk before Python starts.
    std::ofstream(script_file) << script;
    // The single quotes let the paths contain spaces; a path with a single quote in it would end
    // the quoting early.
    const std::string command =
        "python3 '" + script_file.string() + "' '" + list.string() + "' > '" + out.string() + "'";
    // Python exits with an error when the list is not well-formed or an entry lacks its MIME type,
    // so this check also covers the XML itself.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read(out);
}

// A fixed time, 2027-01-15 08:00:00 UTC, so that the tests can compare the written times as exact
// text.
const auto NOW = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

TEST(RecentDocuments, AddsAnEntryThatOtherProgramsReadAndKeepsTheirs) {
    const ScratchFolder scratch;
    const fs::path list = scratch.path() / "share" / "recently-used.xbel";
    fs::create_directories(list.parent_path());
    std::ofstream(list)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\" "
           "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "<bookmark href=\"file:///home/u/notes.txt\" added=\"2020-01-01T00:00:00Z\" "
           "modified=\"2020-01-01T00:00:00Z\" visited=\"2020-01-01T00:00:00Z\">"
           "<info><metadata owner=\"http://freedesktop.org\">"
           "<mime:mime-type type=\"text/plain\"/><bookmark:applications>"
           "<bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
           "modified=\"2020-01-01T00:00:00Z\" count=\"3\"/>"
           "</bookmark:applications></metadata></info></bookmark>\n"
           "</xbel>\n";
    // The space, the ampersand and the ü must each be percent-encoded in the href; ü is two bytes
    // in UTF-8 and becomes %C3%BC.
    const RecentDocument song{"/home/u/Music/A & B ü.wav", "audio/x-wav", "Vantro", "vantro %u"};
    ASSERT_TRUE(add_recent_document(list, song, NOW));
    // The second call, an hour later, must update the first one's entry instead of adding another,
    // and the hour tells the two times apart.
    ASSERT_TRUE(add_recent_document(list, song, NOW + std::chrono::hours(1)));

    EXPECT_EQ(entries_as_read_by_python(list),
              "file:///home/u/notes.txt text/plain gedit:'gedit %u'\n"
              "file:///home/u/Music/A%20%26%20B%20%C3%BC.wav audio/x-wav Vantro:'vantro %u'\n");
    const std::string text = read(list);
    // Added when first seen, modified when last opened.
    EXPECT_NE(text.find("added=\"2027-01-15T08:00:00.000000Z\""), std::string::npos);
    // The hour between the calls shows here: 08:00 stays as the time added, and 09:00 becomes the
    // time modified.
    EXPECT_NE(text.find("modified=\"2027-01-15T09:00:00.000000Z\""), std::string::npos);
}

TEST(RecentDocuments, StartsAListAndLeavesOneInAnotherFormatAlone) {
    const ScratchFolder scratch;
    const fs::path list = scratch.path() / "new" / "recently-used.xbel";
    const RecentDocument take{"/tmp/take.flac", "audio/flac", "Vantro", "vantro %u"};
    // The folder "new" has not been created, so this call has to make it as well as the list.
    ASSERT_TRUE(add_recent_document(list, take, NOW));
    EXPECT_EQ(entries_as_read_by_python(list),
              "file:///tmp/take.flac audio/flac Vantro:'vantro %u'\n");

    // The list now holds plain text; the call must report it and must not replace it with a fresh
    // list.
    std::ofstream(list, std::ios::trunc) << "not a bookmark list";
    const auto refused = add_recent_document(list, take, NOW);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, std::errc::illegal_byte_sequence);
    EXPECT_EQ(read(list), "not a bookmark list");
}

const std::string LIST_HEAD =
    "<?xml version=\"1.0\"?>\n"
    "<xbel version=\"1.0\" "
    "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";

// Gives an empty string when times is zero or less.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Lists we cannot read as XML, or that could make the parser's work grow,
// are left exactly as they are, and the reason says so.
TEST(RecentDocuments, LeavesListsItCannotReadUntouched) {
    const std::string take_entry =
        "<bookmark href=\"file:///tmp/take.flac\" added=\"2020-01-01T00:00:00Z\">"
        "<info><metadata owner=\"http://freedesktop.org\"><bookmark:applications>";
    struct Case {
        std::string what;
        std::string list;
        std::string reason;
    };
    // The first two lists are broken XML: tags opened inside one another's attributes, and
    // elements that are never closed. The third is well-formed but declares entities that
    // multiply: b stands for ten times a, so 4 characters become 100, and each further level would
    // multiply by ten again. The last is well-formed with the wrong root.
    const Case cases[] = {
        {"unclosed application elements",
         LIST_HEAD + take_entry + repeated("<bookmark:application ", 300) + "/>" +
             "</bookmark:applications></metadata></info></bookmark></xbel>\n",
         "line 3:"},
        {"cut short", LIST_HEAD + take_entry, "line 3:"},
        {"entities",
         "<?xml version=\"1.0\"?><!DOCTYPE xbel [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><xbel version=\"1.0\">&b;</xbel>\n",
         "it declares entities"},
        {"another root", "<?xml version=\"1.0\"?><html></html>\n",
         "it is not in the bookmark format"},
    };
    for (const auto& [what, text, reason] : cases) {
        const ScratchFolder scratch;
        const fs::path list = scratch.path() / "recently-used.xbel";
        std::ofstream(list, std::ios::binary) << text;
        const RecentDocument take{"/tmp/take.flac", "audio/flac", "Vantro", "vantro %u"};
        // The second call must be refused just like the first, which shows that a refusal does not
        // alter what the next call finds.
        for (int call = 0; call < 2; ++call) {
            const auto refused = add_recent_document(list, take, NOW);
            ASSERT_FALSE(refused) << what;
            EXPECT_EQ(refused.error().code, std::errc::illegal_byte_sequence) << what;
            EXPECT_NE(refused.error().message().find("left as it is"), std::string::npos)
                << what << ": " << refused.error().message();
            EXPECT_NE(refused.error().message().find(reason), std::string::npos)
                << what << ": " << refused.error().message();
        }
        EXPECT_EQ(read(list), text) << what;
    }
}

// Copies of our entry, and of our application in it, are merged: each call
// leaves one entry for the document however the list was made.
TEST(RecentDocuments, OneCallLeavesOneEntryForTheDocument) {
    const ScratchFolder scratch;
    const fs::path list = scratch.path() / "recently-used.xbel";
    // One entry with gedit once and Vantro 50 times. Repeated 20 times below, that makes 1000
    // copies of our application, each with a count of 1 and an outdated command.
    const std::string ours =
        "<bookmark href=\"file:///tmp/take.flac\" added=\"2020-01-01T00:00:00Z\">"
        "<info><metadata owner=\"http://freedesktop.org\">"
        "<mime:mime-type type=\"audio/flac\"/><bookmark:applications>"
        "<bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" count=\"1\"/>" +
        repeated("<bookmark:application name=\"Vantro\" exec=\"x\" count=\"1\"/>", 50) +
        "</bookmark:applications></metadata></info></bookmark>\n";
    std::ofstream(list, std::ios::binary) << LIST_HEAD + repeated(ours, 20) + "</xbel>\n";
    const RecentDocument take{"/tmp/take.flac", "audio/flac", "Vantro", "vantro %u"};
    std::size_t size = 0;
    for (int call = 0; call < 3; ++call) {
        ASSERT_TRUE(add_recent_document(list, take, NOW + std::chrono::hours(call)));
        EXPECT_EQ(entries_as_read_by_python(list),
                  "file:///tmp/take.flac audio/flac gedit:'gedit %u',Vantro:'vantro %u'\n");
        // The first call shrinks the list, so there is no earlier size to compare. After it just
        // the times and the count change, and both keep their width: the count goes from 2 to 4.
        if (call > 0) {
            EXPECT_EQ(read(list).size(), size) << "call " << call;
        }
        size = read(list).size();
    }
    const std::string text = read(list);
    // The merged entry keeps the old time added, although the calls are made at later times.
    EXPECT_NE(text.find("added=\"2020-01-01T00:00:00Z\""), std::string::npos) << text;
    // One copy's count of 1 plus three calls gives 4; adding up the counts of all the copies would
    // give more than 1000.
    EXPECT_NE(text.find("count=\"4\""), std::string::npos) << text;
}

}  // namespace
}  // namespace platform
