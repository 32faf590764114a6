/*
 * Checks which paths count as audio and how folders are expanded into lists of files. The walks
 * run over real folders built in a ScratchFolder, with links, a named pipe, a closed folder and
 * names that are not UTF-8 among them. Most go through collected, which starts at depth 0 with an
 * empty list; expand_chosen_paths is tried on what a user picks, where links and plain files are
 * treated differently.
 */
#include "app/editor/core/audio_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <unicode/locid.h>

#include <filesystem>

#include "app/editor/core/file_kinds.hpp"
#include "base/tests/scratch_folder.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;
using base::testing_support::ScratchFolder;
using base::testing_support::write_text;

using Paths = std::vector<fs::path>;

// Makes the parent folders too, so a name such as sub/c.flac needs no preparation.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    write_text(path, "");
}

Paths collected(const fs::path& folder) {
    Paths list;
    collect_audio_files(folder, 0, list);
    return list;
}

// The process's ICU locale for the test's span, back as it was at the end.
class IcuLocale {
public:
    // The old locale is saved in the initialiser, before the body replaces it. The default is
    // shared by the whole process, so a test that left it changed would affect those after it.
    explicit IcuLocale(const char* name) : before_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~IcuLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(before_, status);
    }
    // A copy would put the locale back a second time, at the end of its own life.
    IcuLocale(const IcuLocale&) = delete;
    IcuLocale& operator=(const IcuLocale&) = delete;

private:
    icu::Locale before_;
};

TEST(AudioFiles, ExtensionsAreTheSameUnderATurkishLocale) {
    for (const char* language : {"tr_TR", "az_AZ"}) {
        const IcuLocale turkish(language);
        for (const char* name : {"take.AIF", "take.AIFF", "take.AIFC", "TAKE.WAV"}) {
            EXPECT_TRUE(is_audio_path(name)) << name << " under " << language;
        }
        EXPECT_EQ(lower_extension("a.AIFF"), "aiff") << language;
    }
}

TEST(AudioFiles, TheExtensionDecidesWhatIsAudio) {
    // A name that is all extension, .wav, counts as having none, and a trailing space is part of
    // the extension. The project's own zsound is not audio, though open_extensions lists it first.
    const std::pair<const char*, bool> cases[] = {
        {"song.Mp3", true},    {"archive.tar.wav", true}, {"clip.WEBM", true}, {"b.WAV", true},
        {"x.mka", true},       {"track.", false},         {"wav", false},      {".wav", false},
        {"readme.txt", false}, {"a.wav ", false},         {"..", false},       {"a.zsound", false},
        {"dir/", false},
    };
    for (const auto& [name, audio] : cases) {
        EXPECT_EQ(is_audio_path(name), audio) << name;
    }
    const auto extensions = open_extensions();
    ASSERT_EQ(extensions.size(), 18u);
    EXPECT_EQ(extensions.front(), "zsound");
    EXPECT_EQ(extensions.back(), "mka");
    for (const auto& extension : extensions) {
        EXPECT_FALSE(extension.starts_with('.')) << extension;
    }
}

TEST(AudioFiles, AFolderGivesItsAudioFilesInNameOrderDepthFirst) {
    ScratchFolder root;
    const fs::path chosen = root / "chosen";
    for (const char* name : {"b.WAV", "A.mp3", ".hidden.wav", "notes.txt", "sub/c.flac",
                             ".secret/d.wav", "Zoo.wav", "apple.wav", "take.wav", "take 2.wav"}) {
        touch(chosen / name);
    }
    // Links met inside the walk are left out, to files as well as to folders: neither link.wav nor
    // far.wav is expected below.
    fs::create_symlink(chosen / "A.mp3", chosen / "link.wav");
    fs::create_directory(root / "elsewhere");
    touch(root / "elsewhere" / "far.wav");
    fs::create_directory_symlink(root / "elsewhere", chosen / "linked");
    ASSERT_EQ(::mkfifo((chosen / "x.wav").c_str(), 0600), 0);  // named as audio, never opened
    // Names sort by their bytes: capitals come first, and "take 2.wav" precedes "take.wav" because
    // a space is lower than a dot. A folder's files appear at the folder's own place, so sub comes
    // between b.WAV and take 2.wav.
    EXPECT_EQ(collected(chosen),
              (Paths{chosen / "A.mp3", chosen / "Zoo.wav", chosen / "apple.wav", chosen / "b.WAV",
                     chosen / "sub" / "c.flac", chosen / "take 2.wav", chosen / "take.wav",
                     chosen / "x.wav"}));
    // A chosen folder that is a link is walked; a chosen file is kept as given.
    EXPECT_EQ(expand_chosen_paths({chosen / "linked", root / "notes.txt"}),
              (Paths{chosen / "linked" / "far.wav", root / "notes.txt"}));
}

TEST(AudioFiles, TheWalkStopsAtDepthEightAndAtFiveThousand) {
    ScratchFolder root;
    fs::path deep = root.path();
    // Each of nine nested folders holds one file; at1 to at8 are found and at9 lies one level too
    // deep.
    for (int level = 1; level <= 9; ++level) {
        deep /= fmt::format("level{}", level);
        touch(deep / fmt::format("at{}.wav", level));
    }
    const Paths found = collected(root.path());
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found.back().filename(), "at8.wav");

    const fs::path many = root / "many";
    fs::create_directory(many);
    for (int i = 0; i < 6000; ++i) {
        // Padding to four digits makes name order the same as number order, so the first 5000 end
        // at 4999.
        write_text(many / fmt::format("{:04}.wav", i), "");
    }
    const Paths limited = collected(many);
    ASSERT_EQ(limited.size(), COLLECT_LIMIT);
    EXPECT_EQ(limited.back().filename(), "4999.wav");
    // Each chosen folder has a limit of its own.
    EXPECT_EQ(expand_chosen_paths({many, many}).size(), 2 * COLLECT_LIMIT);
}

TEST(AudioFiles, LoopsUnreadableFoldersAndOddNamesEndQuietly) {
    ScratchFolder root;
    const fs::path loop = root / "loop";
    touch(loop / "a.wav");
    fs::create_directory_symlink(loop, loop / "again");  // a link loop, never entered
    const fs::path closed = loop / "closed";
    touch(closed / "hidden-away.wav");
    fs::permissions(closed, fs::perms::none);
    touch(loop / "caf\xe9-latin1.wav");  // a name that is not UTF-8
    const Paths found = collected(loop);
    // Given back before the checks, so that the folder's contents can be deleted again whatever
    // their outcome.
    fs::permissions(closed, fs::perms::owner_all);
    // As root the closed folder reads anyway; as a user it adds nothing.
    const bool root_user = ::geteuid() == 0;
    Paths expected = {loop / "a.wav", loop / "caf\xe9-latin1.wav"};
    if (root_user) {
        // Position 2 is the end of the list: closed sorts after both files, as "cl" follows "ca".
        expected.insert(expected.begin() + 2, closed / "hidden-away.wav");
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(collected(root / "missing").empty());
}

}  // namespace
}  // namespace sound_app::editor
