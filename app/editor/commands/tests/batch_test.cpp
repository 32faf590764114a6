// Batch processing's names, output paths, summary and prompt flow, over
// files the test writes with our own encoder.
#include "app/editor/commands/batch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/editor/commands/batch_texts.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/export/export_file.hpp"

namespace sound_app::editor::commands {
namespace {

using base::testing_support::ScratchFolder;

// Each row is one call. The position is padded with zeros to the digits of the total but to at
// least two, so 1 of 9 gives 01 and 1 of 100 gives 001. A template without {name} is put after the
// stem, which is how "{n}" on "take" becomes take03. Separators, colons and control characters
// each turn into one underscore, and the two bytes of U+0085 count as one character.
TEST(BatchNames, TemplatesGiveTheseNames) {
    const struct {
        const char* name_template;
        const char* stem;
        std::size_t position;
        std::size_t total;
        const char* name;
    } cases[] = {
        {"{n}_{name}", "stem", 1, 9, "01_stem"}, {"{n}_{name}", "stem", 1, 100, "001_stem"},
        {"{n}", "take", 3, 12, "take03"},        {"{n}", "take", 7, 150, "take007"},
        {"{name}", "take", 1, 1, "take"},        {"x/y", "take", 1, 1, "takex_y"},
        {"-clean", "take", 1, 1, "take-clean"},  {"", "take", 1, 0, "take"},
        {"{name}:{name}\\", "a", 1, 1, "a_a_"},  {"{name}\t\x7f", "a", 1, 1, "a__"},
        {"{name}\xc2\x85", "a", 1, 1, "a_"},  // U+0085, a C1 control
        {"   ", "take", 1, 1, "take   "},        {"{name}", "", 1, 1, ""},
        {"   {n}", "", 1, 1, "   01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(batch_output_name(c.name_template, c.stem, c.position, c.total), c.name)
            << c.name_template;
    }
    // White space alone gives the stem; a long name keeps 200 characters.
    EXPECT_EQ(batch_output_name("{name}", "  ", 1, 1), "  ");
    // The template is appended to an empty stem, so the name would be three spaces; being blank,
    // it falls back to the stem, here nothing.
    EXPECT_EQ(batch_output_name("   ", "", 1, 1), "");
    // With an empty stem the template is the whole name: 301 characters go in and the first 200
    // come out.
    const std::string long_name = batch_output_name(std::string(300, 'e') + "ä", "", 1, 1);
    EXPECT_EQ(long_name, std::string(200, 'e'));
    // The limit counts characters, not bytes: 199 letters and one "ä" are 201 bytes in UTF-8 but
    // 200 characters, so the "ä" stays whole and only the "ö" goes.
    EXPECT_EQ(batch_output_name(std::string(199, 'e') + "äö", "", 1, 1),
              std::string(199, 'e') + "ä");
}

// Only the last extension is removed, so take.one.wav keeps its inner dot. A leading dot does not
// start an extension, which leaves .hidden and .. whole, and a path that ends in a slash has no
// file name and gives an empty stem.
TEST(BatchNames, StemsCutAtTheLastDot) {
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {{"/a/take.one.wav", "take.one"}, {"/a/.hidden", ".hidden"}, {"/a/..", ".."},
                 {"/a/README", "README"},         {"/a/end.", "end"},        {"/a/", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(batch_stem(c.path), c.stem) << c.path;
    }
    // The byte ff can't occur in UTF-8, so it comes back as the replacement character U+FFFD,
    // whose bytes are ef bf bd.
    EXPECT_EQ(batch_stem("/a/b\xff.wav"), "b\xef\xbf\xbd");
}

// Three kinds of entry block a name here: a file, a folder and a symbolic link. Numbering starts
// at 2 after the plain name, so with take, take 2 and take 3 in use the first free one is take 4.
TEST(BatchPaths, ATakenNameIsNeverReplaced) {
    ScratchFolder folder;
    std::ofstream(folder / "take.wav") << "keep";
    std::filesystem::create_directory(folder / "take 2.wav");
    // The link points at nothing. std::filesystem::exists follows links and would report this name
    // as free, so it tells apart a reservation that relies on that check alone.
    std::filesystem::create_symlink(folder / "nowhere", folder / "take 3.wav");
    auto path = reserve_output_path(folder.path(), "take", "wav");
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, folder / "take 4.wav");
    // The name is reserved by creating an empty file, which is why the second call below, with the
    // same arguments, moves on to take 5.
    EXPECT_EQ(std::filesystem::file_size(*path), 0u);
    // Creating the file through the dangling link would have made its target appear.
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
    auto next = reserve_output_path(folder.path(), "take", "wav");
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, folder / "take 5.wav");
    std::ifstream kept(folder / "take.wav");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

// Two ways to fail: a folder that isn't there, and a name of 300 characters, longer than the 255
// that common file systems allow. Both must come back as an error with a text instead of a
// numbered retry.
TEST(BatchPaths, ANameThatCannotBeMadeGivesTheReason) {
    ScratchFolder folder;
    for (const auto& [where, name] : {std::pair{folder / "missing", std::string("take")},
                                      {folder.path(), std::string(300, 'x')}}) {
        auto path = reserve_output_path(where, name, "wav");
        ASSERT_FALSE(path) << name;
        EXPECT_FALSE(path.error().empty());
    }
    // Neither failure may leave anything behind, not even the missing folder created on the way.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A second of a tone written as a WAV file by our own writer.
void write_tone(const std::filesystem::path& path) {
    audio::AudioBuffer::Channels channels(1, std::vector<float>(48'000));
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        // A step of 0.0576 radians per frame at 48,000 frames a second is about 440 Hz, and the
        // peak is a quarter of full scale, so nothing clips in the 16-bit file.
        channels[0][i] = 0.25F * std::sin(0.0576F * static_cast<float>(i));
    }
    auto buffer = audio::AudioBuffer::create(48'000, std::move(channels));
    ASSERT_TRUE(buffer);
    // A failed ASSERT returns from this helper only; the calling test goes on and then fails on
    // the missing input as well.
    ASSERT_TRUE(
        codec::export_file(*buffer, codec::ExportFormat::wav(codec::PcmFormat::I16), {}, {}, path));
}

// Made as a local variable in plain TESTs, so every test gets its own editor, log and pair of
// folders. Inputs and outputs are kept apart so that a test can count what a run wrote.
struct BatchRun : editor::testing::EditorFixture {
    ScratchFolder inputs;
    ScratchFolder outputs;

    // Matches a whole log entry, prefix included: "toast x" does not match "sticky toast x".
    bool logged(const std::string& line) const {
        return std::ranges::find(*log, line) != log->end();
    }
};

// The number belongs to the input's place in the list, not to the count of written files. b.wav is
// second and fails, so c.wav is still 03 and 02 stays unused.
TEST(BatchRuns, NumbersCountFailedInputsAndTheSummaryNamesThem) {
    BatchRun t;
    write_tone(t.inputs / "a.wav");
    std::ofstream(t.inputs / "b.wav") << "not audio at all";
    write_tone(t.inputs / "c.wav");
    BatchJob job;
    job.inputs = {t.inputs / "a.wav", t.inputs / "b.wav", t.inputs / "c.wav"};
    job.name_template = "{n}-{name}";
    job.output_folder = t.outputs.path();
    const BatchReport report = run_batch_files(job);
    ASSERT_EQ(report.outcomes.size(), 3u);
    EXPECT_EQ(report.written(),
              (std::vector<std::filesystem::path>{t.outputs / "01-a.wav", t.outputs / "03-c.wav"}));
    EXPECT_EQ(report.outcomes[1].stem, "b");
    ASSERT_FALSE(report.outcomes[1].result);
    // Only the two written files are there: the failed input leaves no empty reserved file in the
    // output folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.outputs.path()), {}), 2);

    // The run itself needs no editor; only reporting it does, so the report is handed over in a
    // separate update.
    t.update([&](Editor& editor, EditorContext& cx) { finish_batch(editor, cx, report); });
    EXPECT_TRUE(t.logged("sticky toast 2 files processed; 1 could not be read.\nb: " +
                         report.outcomes[1].result.error()));
}

TEST(BatchRuns, ADamagedOrEmptyFileIsToldWhatIsWrongWithIt) {
    BatchRun t;
    std::ofstream(t.inputs / "empty.wav").flush();
    {
        // The inner block closes the stream, so its bytes are on disk before the batch reads the
        // file.
        std::ofstream damaged(t.inputs / "damaged.wav", std::ios::binary);
        damaged << "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00garbage";
    }
    BatchJob job;
    job.inputs = {t.inputs / "empty.wav", t.inputs / "damaged.wav"};
    job.output_folder = t.outputs.path();
    const BatchReport report = run_batch_files(job);
    ASSERT_EQ(report.outcomes.size(), 2u);
    for (const auto& outcome : report.outcomes) {
        ASSERT_FALSE(outcome.result) << outcome.stem;
        // The general message would hide the cause, so each outcome has to carry a more specific
        // one.
        EXPECT_NE(outcome.result.error(), "The file could not be opened.")
            << outcome.stem << " is not told its reason";
    }
    EXPECT_NE(report.outcomes[0].result.error().find("the file is empty"), std::string::npos)
        << report.outcomes[0].result.error();
}

// An empty list is no error: the summary is the plain toast with a count of 0, not the sticky one
// used when something failed.
TEST(BatchRuns, NoInputsGiveTheOrdinarySummary) {
    BatchRun t;
    BatchJob job;
    job.output_folder = t.outputs.path();
    const BatchReport report = run_batch_files(job);
    t.update([&](Editor& editor, EditorContext& cx) { finish_batch(editor, cx, report); });
    EXPECT_TRUE(t.logged("toast 0 files processed."));
}

TEST(BatchRuns, ManyFailuresAreListedUpToTenThenCounted) {
    BatchRun t;
    BatchReport report;
    for (int i = 0; i < 12; ++i) {
        // The outcomes are built by hand, because finish_batch works from the report alone; no
        // file of these names has to exist.
        report.outcomes.push_back({"/x", "f" + std::to_string(i), std::unexpected("bad")});
    }
    t.update([&](Editor& editor, EditorContext& cx) { finish_batch(editor, cx, report); });
    std::string expected = "sticky toast 0 files processed; 12 could not be read.";
    // Of the twelve failures f0 to f9 get a line each, and f10 and f11 are only counted in "and 2
    // more".
    for (int i = 0; i < 10; ++i) {
        expected += "\nf" + std::to_string(i) + ": bad";
    }
    EXPECT_TRUE(t.logged(expected + "\nand 2 more"));
}

// Files the ceiling held under the target are listed after the failures,
// up to ten, then counted.
TEST(BatchRuns, FilesHeldUnderTheTargetAreListedAfterTheFailures) {
    BatchRun t;
    BatchReport report;
    report.outcomes.push_back({"/x", "bad", std::unexpected("unreadable")});
    // A held file was still written, so it counts as processed: these 11 and the fine one below
    // make the 12 of the summary, while the unreadable one is counted apart.
    for (int i = 0; i < 11; ++i) {
        report.outcomes.push_back({"/x", "f" + std::to_string(i), std::filesystem::path("/y"),
                                   "Reached -" + std::to_string(i) + " LUFS"});
    }
    // An outcome without a note is in the total but gets no line of its own.
    report.outcomes.push_back({"/x", "fine", std::filesystem::path("/z")});
    t.update([&](Editor& editor, EditorContext& cx) { finish_batch(editor, cx, report); });
    std::string expected =
        "sticky toast 12 files processed; 1 could not be read.\nbad: unreadable\n11 stay under "
        "the loudness target:";
    for (int i = 0; i < 10; ++i) {
        expected += "\nf" + std::to_string(i) + ": Reached -" + std::to_string(i) + " LUFS";
    }
    EXPECT_TRUE(t.logged(expected + "\nand 1 more")) << t.log->back();
}

TEST(BatchRuns, TheFolderPromptStartsTheRunAndItsCancelDoesNothing) {
    BatchRun t;
    write_tone(t.inputs / "a.wav");
    BatchJob job;
    job.inputs = {t.inputs / "a.wav"};
    // Without {name} the template is a suffix, so a.wav is written as a_final.wav.
    job.name_template = "_final";
    t.update([&](Editor& editor, EditorContext& cx) { choose_batch_folder(editor, cx, job); });
    auto& cancelled = t.app.prompts().expect_open_paths();
    // The prompt must offer exactly one folder: no files and no multiple choice.
    EXPECT_TRUE(cancelled.request().directories);
    EXPECT_FALSE(cancelled.request().files);
    EXPECT_FALSE(cancelled.request().multiple);
    cancelled.cancel();
    // Cancelling shows no toast either, so the log is still empty when the second prompt opens.
    EXPECT_TRUE(t.log->empty());

    t.update([&](Editor& editor, EditorContext& cx) { choose_batch_folder(editor, cx, job); });
    t.app.prompts().expect_open_paths().choose({t.outputs.path()});
    // The run goes on after the prompt is answered. Both toasts and the file can be checked only
    // once the app has no more work ready.
    t.app.run_until_parked();
    EXPECT_TRUE(t.logged("toast Processing the files…"));
    EXPECT_TRUE(t.logged("toast 1 files processed."));
    EXPECT_TRUE(std::filesystem::is_regular_file(t.outputs / "a_final.wav"));
}

TEST(BatchTexts, EveryLanguageKeepsThePlaceholders) {
    const auto english = batch_texts(i18n::Language::English);
    // The cast needs the language values to run without gaps from 0 to LANGUAGE_COUNT - 1. The
    // count starts at 1, so the language with value 0 is not compared.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = batch_texts(static_cast<i18n::Language>(l));
        EXPECT_EQ(ui::texts::placeholder_faults("batch", english, other),
                  std::vector<std::string>{})
            << l;
    }
}

}  // namespace
}  // namespace sound_app::editor::commands
