// Built-in samples opened as new documents: made once in the samples
// folder, shown without a path, made again when what is there is damaged.

#include "app/editor/commands/sample_documents.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "app/editor/commands/tests/command_fixture.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
namespace fs = std::filesystem;

// Sets the editor's data folder before a sample is opened, because the samples are written to the
// "Samples" folder below it.
struct SampleFixture : CommandFixture {
    SampleFixture() {
        update([&](Editor& editor, EditorContext&) {
            editor.services.data_folder = DataHome::path();
        });
    }
    // Opening goes on after the command returns. Running the app until parked lets a test check
    // the documents right after this call.
    void open(std::string id) {
        update([&](Editor& editor, EditorContext& cx) { open_sample(editor, cx, id); });
        app.run_until_parked();
    }
    fs::path folder() const { return DataHome::path() / "Samples"; }
};

TEST(SampleDocuments, ASampleOpensUnsavedUnderItsFileNameAndTheBuiltInFileStays) {
    SampleFixture fixture;
    fixture.open("voiceover");
    ASSERT_EQ(fixture.read().documents.size(), 1u);
    const OpenDocument& opened = fixture.document();
    EXPECT_FALSE(opened.path.has_value());
    EXPECT_EQ(opened.display_name, "Narration with clicks.flac");
    // 27 seconds at 48 kHz, or 1296000 frames.
    EXPECT_EQ(opened.history.length_frames(), 27u * 48000u);
    const fs::path built_in = fixture.folder() / "Narration with clicks.flac";
    ASSERT_TRUE(fs::is_regular_file(built_in));
    const auto written_at = fs::last_write_time(built_in);

    // Opening it again reads the same file: two documents, nothing written.
    fixture.open("voiceover");
    EXPECT_EQ(fixture.read().documents.size(), 2u);
    EXPECT_EQ(fs::last_write_time(built_in), written_at);
}

TEST(SampleDocuments, ADamagedBuiltInFileIsMadeAgain) {
    SampleFixture fixture;
    fs::create_directories(fixture.folder());
    // Starts with the marker of a FLAC stream but holds no audio, so looking at the first four
    // bytes alone would not reveal the damage. The folder is created first, as a stream can't
    // create it.
    std::ofstream(fixture.folder() / "Reading with fan noise.flac") << "fLaC but not really";
    fixture.open("lecture");
    ASSERT_EQ(fixture.read().documents.size(), 1u);
    EXPECT_EQ(fixture.document().history.length_frames(), 24u * 48000u);
    // The damaged text is only 19 bytes long, so a size above 1000 shows that the file on disk was
    // replaced, not just that the document opened.
    EXPECT_GT(fs::file_size(fixture.folder() / "Reading with fan noise.flac"), 1000u);
}

TEST(SampleDocuments, TheSessionSampleOpensAsAnUnsavedSessionThatFindsItsMedia) {
    SampleFixture fixture;
    fixture.open("podcast");
    ASSERT_EQ(fixture.read().documents.size(), 1u);
    const OpenDocument& opened = fixture.document();
    EXPECT_FALSE(opened.path.has_value());
    EXPECT_EQ(opened.display_name, "Podcast session.zsound");
    const auto& session = std::get<session::Session>(opened.history.current_state().content);
    EXPECT_EQ(session.tracks->size(), 3u);
    // The session has no path of its own that its media could be looked up beside, so each entry
    // has to be found without one.
    for (const auto& media : *session.media) {
        EXPECT_TRUE(std::holds_alternative<session::MediaFound>(media->locate(std::nullopt)))
            << media->path;
    }
}

TEST(SampleDocuments, AnUnknownSampleIsToldAndOpensNothing) {
    SampleFixture fixture;
    fixture.open("no-such-sample");
    // An id that isn't known must not leave an empty document behind; the user gets only the
    // toast.
    EXPECT_TRUE(fixture.read().documents.empty());
    EXPECT_TRUE(fixture.toasted("The sample could not be opened: no such sample"));
}

}  // namespace
}  // namespace sound_app::editor::commands
