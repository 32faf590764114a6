// Mixing a session down to a new single file.

#include <gtest/gtest.h>

#include "app/editor/core/tests/job_fixture.hpp"
#include "app/editor/core/tests/session_fixture.hpp"

namespace sound_app::editor::testing {
namespace {

struct MixFixture : JobFixture {
    void open_session(session::Session session) {
        session.markers =
            session::into_shared<session::Marker>({{"late", 24'000, 0, ""}, {"early", 100, 0, ""}});
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(cx,
                                 OpenDocument(document::Document(std::move(session)), std::nullopt,
                                              "Episode.zsound", OpenDocument::standard_size_of()),
                                 OpenDocument::NO_TASK);
        });
    }
};

TEST(MixToFile, TheMixOpensAsANewUnsavedFileWithTheSessionsMarkers) {
    MixFixture f;
    session::Session session = session_of({{{.start = 0, .length = 48'000}}}, 48'000);
    const std::uint64_t media = (*session.media)[0]->id;
    f.open_session(std::move(session));
    f.update([&](Editor& editor, EditorContext&) {
        auto& render = *editor.active_document()->caches.render_state;
        const std::scoped_lock guard(render.lock);
        render.cache.put(
            media,
            std::make_shared<const audio::AudioBuffer>(
                audio::AudioBuffer::create(48'000, {std::vector<float>(48'000, 0.25f)}).value()));
    });
    f.update([](Editor& editor, EditorContext& cx) { editor.mix_to_file(cx); });
    EXPECT_EQ(f.active().jobs.busy_label, "Mix to new file");
    f.run_jobs();
    ASSERT_EQ(f.read().documents.size(), 2U);
    const OpenDocument& mix = f.active();
    EXPECT_EQ(mix.display_name, "Episode");
    EXPECT_FALSE(mix.history.is_at_saved_step());
    const document::File* file = mix.history.audio_file();
    ASSERT_NE(file, nullptr);
    EXPECT_GE(file->audio->frames(), 48'000U);
    EXPECT_GT(std::abs(file->audio->buffer().channel(0)[1'000]), 0.1f);
    ASSERT_EQ(file->markers->size(), 2U);
    EXPECT_EQ((*file->markers)[0]->name, "early");
    EXPECT_EQ((*file->markers)[1]->name, "late");
    EXPECT_FALSE(f.read().documents[0].jobs.busy_label.has_value());
}

TEST(MixToFile, OnlyASessionIsMixed) {
    MixFixture f;
    f.open(steady_audio(1, 100));
    f.update([](Editor& editor, EditorContext& cx) { editor.mix_to_file(cx); });
    EXPECT_EQ(f.app.queued_background_jobs(), 0U);
    EXPECT_EQ(f.read().documents.size(), 1U);
}

}  // namespace
}  // namespace sound_app::editor::testing
