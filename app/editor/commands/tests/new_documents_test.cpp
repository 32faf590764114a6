// New files and sessions from their sheets' values: shown, unsaved, with
// the rate and channels or tracks asked for, held within their ranges.

#include "app/editor/commands/new_documents.hpp"

#include <gtest/gtest.h>

#include "app/editor/commands/tests/command_fixture.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;

// std::get throws if the document holds a session, so a document of the wrong kind fails the test
// instead of being misread. session_of does the same the other way round.
const session::document::File& file_of(const OpenDocument& document) {
    return std::get<session::document::File>(document.history.current_state().content);
}

const session::Session& session_of(const OpenDocument& document) {
    return std::get<session::Session>(document.history.current_state().content);
}

TEST(NewDocuments, AFileHasTheRateAndChannelsAskedForAndIsNotSaved) {
    CommandFixture fixture;
    fixture.update([](Editor& editor, EditorContext& cx) {
        create_file(editor, cx, 44100, FileChannels::Mono);
    });
    ASSERT_EQ(fixture.read().documents.size(), 1u);
    const OpenDocument& made = fixture.document();
    EXPECT_EQ(file_of(made).audio->sample_rate(), 44100u);
    EXPECT_EQ(file_of(made).audio->channel_count(), 1u);
    // A new file has its format but no audio yet: zero frames.
    EXPECT_EQ(made.history.length_frames(), 0u);
    EXPECT_FALSE(made.path.has_value());
    fixture.update([](Editor& editor, EditorContext& cx) {
        // A rate of 0 asks for the editor's default rate. The second file becomes the active
        // document, so the checks below fetch it again and no longer use the reference made above.
        create_file(editor, cx, 0, FileChannels::Stereo);
    });
    EXPECT_EQ(file_of(fixture.document()).audio->sample_rate(), fixture.read().default_sample_rate);
    EXPECT_EQ(file_of(fixture.document()).audio->channel_count(), 2u);
}

TEST(NewDocuments, ASessionHoldsItsTracksWithinOneToSixteen) {
    struct Case {
        std::uint32_t asked;
        std::size_t made;
    };
    // A count inside the range is kept, 16 included. Asking for 0 gives one track, and asking for
    // 40 gives 16; neither is refused.
    for (const Case c : {Case{4, 4}, Case{0, 1}, Case{16, 16}, Case{40, 16}}) {
        CommandFixture fixture;
        fixture.update(
            [&](Editor& editor, EditorContext& cx) { create_session(editor, cx, 96000, c.asked); });
        const session::Session& made = session_of(fixture.document());
        EXPECT_EQ(made.tracks->size(), c.made) << c.asked;
        EXPECT_EQ(made.sample_rate, 96000u);
        EXPECT_FALSE(fixture.document().path.has_value());
    }
}

}  // namespace
}  // namespace sound_app::editor::commands
