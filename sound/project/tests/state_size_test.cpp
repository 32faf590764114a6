/*
 * Checks the byte figures state_size gives for a document, either alone, with a null second
 * argument, or measured against another document that may share its samples.
 */
#include "sound/project/state_size.hpp"

#include <gtest/gtest.h>

#include "sound/project/tests/test_files.hpp"

namespace project {
namespace {

TEST(StateSize, SharedSamplesCountOnlyTheirMarkers) {
    const session::document::Document recording = project::testing::tone_document(1000);
    session::document::Document renamed = recording;
    auto& file = std::get<session::document::File>(renamed.content);
    std::vector<session::Marker> markers(3);
    file.markers = session::markers::into_shared(markers);
    // The copy still shares its samples with the recording, so only the base and three markers
    // count: 4096 + 192 = 4288.
    EXPECT_EQ(state_size(renamed, &recording), 4096u + 3 * 64);
    EXPECT_EQ(state_size(recording, nullptr), 4096u + 4 * 2 * 1000);
    const session::document::Document other = project::testing::tone_document(1000);
    // Equal content is not sharing: the same tone built a second time counts in full, 12096 bytes.
    EXPECT_EQ(state_size(other, &recording), 4096u + 4 * 2 * 1000);
}

TEST(StateSize, FilesWithoutChannelsAndSessions) {
    auto silent = session::document::AudioData::create(48000, {});
    const session::document::Document empty_file(session::document::File{*silent, {}});
    EXPECT_EQ(state_size(empty_file, nullptr), 4096u);
    session::Session session(48000);
    const session::document::Document empty_session(session);
    EXPECT_EQ(state_size(empty_session, nullptr), 4096u);
    for (int t = 0; t < 4; ++t) {
        session::Track track;
        track.clips = session::clips::into_shared(std::vector<session::Clip>(t < 2 ? 5 : 0));
        session.tracks_mut().emplace_back(std::move(track));
    }
    // 10592 is the base of 4096 plus 6496 for four tracks, the first two holding five clips each.
    EXPECT_EQ(state_size(session::document::Document(session), &empty_session), 10592u);
}

}  // namespace
}  // namespace project
