// Mixing a session down to a new single file, and what it tells of a
// loudness target the true-peak ceiling held it short of.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/editor/core/tests/job_fixture.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "sound/dsp/loudness/loudness.hpp"

namespace sound_app::editor::testing {
namespace {

// Opens a session as a document with no path of its own. Its name carries the project extension,
// and the mix drops it: Episode.zsound gives a file called Episode.
struct MixFixture : JobFixture {
    void open_session(session::Session session) {
        // The later marker is listed first, so finding "early" before "late" in the mix shows that
        // the markers were put in order of position, not copied as they stand.
        session.markers =
            session::into_shared<session::Marker>({{"late", 24'000, 0, ""}, {"early", 100, 0, ""}});
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(session::document::Document(std::move(session)), std::nullopt,
                             "Episode.zsound", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
    }
};

TEST(MixToFile, TheMixOpensAsANewUnsavedFileWithTheSessionsMarkers) {
    MixFixture f;
    session::Session session = session_of({{{.start = 0, .length = 48'000}}}, 48'000);
    // Read before the session is moved into the document; the cache entry below has to carry the
    // same id as the clip's media.
    const std::uint64_t media = (*session.media)[0]->id;
    f.open_session(std::move(session));
    f.update([&](Editor& editor, EditorContext&) {
        auto& render = *editor.active_document()->caches.render_state;
        // The decoded audio is put straight into the cache, with the render state's lock held for
        // the write. A constant 0.25 makes any frame inside the clip fit for the level check.
        const std::scoped_lock guard(render.lock);
        render.cache.put(
            media,
            std::make_shared<const audio::AudioBuffer>(
                audio::AudioBuffer::create(48'000, {std::vector<float>(48'000, 0.25f)}).value()));
    });
    f.update([](Editor& editor, EditorContext& cx) { editor.mix_to_file(cx); });
    // The label is set by the update that starts the mix, before the queued work has run.
    EXPECT_EQ(f.active().jobs.busy_label, "Mix to new file");
    f.run_jobs();
    ASSERT_EQ(f.read().documents.size(), 2U);
    const OpenDocument& mix = f.active();
    EXPECT_EQ(mix.display_name, "Episode");
    EXPECT_FALSE(mix.history.is_at_saved_step());
    const session::document::File* file = mix.history.audio_file();
    ASSERT_NE(file, nullptr);
    // The mix may run past the end of the clip, so only a lower bound is checked.
    EXPECT_GE(file->audio->frames(), 48'000U);
    // The limit of 0.1 lies well under the 0.25 put in: a moderate drop in level passes, silence
    // does not.
    EXPECT_GT(std::abs(file->audio->buffer().channel(0)[1'000]), 0.1f);
    ASSERT_EQ(file->markers->size(), 2U);
    EXPECT_EQ((*file->markers)[0]->name, "early");
    EXPECT_EQ((*file->markers)[1]->name, "late");
    EXPECT_FALSE(f.read().documents[0].jobs.busy_label.has_value());

    // Each further mix of the session gets a name of its own.
    for (const char* expected : {"Episode 2", "Episode 3"}) {
        // The mix just made is now in front, and mix_to_file works on the active document, so the
        // session at index 0 is brought forward first.
        f.update([](Editor& editor, EditorContext& cx) {
            editor.activate_document(cx, 0);
            editor.mix_to_file(cx);
        });
        f.run_jobs();
        EXPECT_EQ(f.active().display_name, expected);
    }
}

// A loud session whose target the true-peak ceiling holds it short of: the
// new file says how loud it got, as an export of the mix does; a target
// that is reached says nothing.
TEST(MixToFile, ATargetTheCeilingHoldsShortIsTold) {
    // `target` holds the loudness in LUFS and then the ceiling in dBTP; `told` says whether a
    // toast is expected.
    struct Case {
        const char* what;
        session::LoudnessTarget target;
        bool told;
    };
    const Case cases[] = {
        {"a full-scale tone cannot reach -5 LUFS under -9 dBTP", {-5.0, -9.0}, true},
        {"-16 LUFS under -1 dBTP is reached", {-16.0, -1.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new editor for each case keeps the documents and toasts of one out of the counts of
        // the next.
        MixFixture f;
        session::Session session = session_of({{{.start = 0, .length = 96'000}}}, 96'000);
        session.loudness_target = c.target;
        const std::uint64_t media = (*session.media)[0]->id;
        f.open_session(std::move(session));
        std::vector<float> tone(96'000);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            // A sine peaking at -9 dBFS reads about -12 LUFS in one channel and about -9 in two
            // equal ones. So -5 is out of its reach under that ceiling, while -16 under -1 is
            // easily met.
            tone[i] = 0.99f * static_cast<float>(std::sin(2 * std::numbers::pi * 997 * i / 48'000));
        }
        f.update([&](Editor& editor, EditorContext&) {
            auto& render = *editor.active_document()->caches.render_state;
            const std::scoped_lock guard(render.lock);
            render.cache.put(media, std::make_shared<const audio::AudioBuffer>(
                                        audio::AudioBuffer::create(48'000, {tone}).value()));
        });
        f.update([](Editor& editor, EditorContext& cx) { editor.mix_to_file(cx); });
        f.run_jobs();
        ASSERT_EQ(f.read().documents.size(), 2U);
        const auto loudness =
            dsp::integrated_loudness(f.active().history.audio_file()->audio->buffer());
        // The first test is that the measurement succeeded, the second that it holds a value;
        // `**loudness` reads through both.
        ASSERT_TRUE(loudness && *loudness);
        const std::vector<std::string> told = f.toasts();
        if (c.told) {
            ASSERT_EQ(told.size(), 1U);
            const std::string start = "Mixed into Episode. Reached ";
            const std::string end = " LUFS: the -9.0 dBTP ceiling allows no louder";
            ASSERT_TRUE(told[0].starts_with(start) && told[0].ends_with(end)) << told[0];
            // std::stod stops at the space before "LUFS", so the rest of the text does no harm.
            // The tolerance leaves room for a figure rounded to one decimal, which can be off by
            // 0.05.
            EXPECT_NEAR(std::stod(told[0].substr(start.size())), **loudness, 0.06) << told[0];
            // Guards the case itself: the mix must really have ended more than 0.1 short of its
            // target.
            EXPECT_LT(**loudness, c.target.lufs - 0.1);
        } else {
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_NEAR(**loudness, c.target.lufs, 0.2);
        }
    }
}

TEST(MixToFile, OnlyASessionIsMixed) {
    MixFixture f;
    // An audio file is in front here, so the call must neither queue work nor add a document.
    f.open(steady_audio(1, 100));
    f.update([](Editor& editor, EditorContext& cx) { editor.mix_to_file(cx); });
    EXPECT_EQ(f.app.queued_background_jobs(), 0U);
    EXPECT_EQ(f.read().documents.size(), 1U);
}

}  // namespace
}  // namespace sound_app::editor::testing
