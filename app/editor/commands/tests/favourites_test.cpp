/*
 * Checks that the user's favourites in the editor's list and in the file on disk stay in step
 * through saving, renaming and deleting, and what is said when a change is refused or cannot be
 * written. The list begins with the built-in presets and the user's own follow, while the file
 * holds just the latter. Tests therefore compare the size of the list with the number of presets,
 * and read the file back through the same loader that the program uses. The last test puts a
 * favourite on a track.
 */
#include "app/editor/commands/favourites.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/favourites.hpp"
#include "app/services/app_info.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;

RackItem item(dsp::EffectKind kind) {
    return RackItem{.fx = kind, .values = kind.default_params(), .on = true};
}

// Fills the list with the built-in presets before anything else, as a normal start would have
// them. Their number, kept in presets, is also the index of the first favourite that a test saves.
struct FavouritesFixture : CommandFixture {
    FavouritesFixture() {
        update([](Editor& editor, EditorContext&) {
            editor.favourites = favourites::builtin_presets();
        });
        presets = read().favourites.size();
    }
    // Loads the file anew on each call, so it shows what a later start would find and not what the
    // editor holds in memory.
    std::vector<std::string> names_on_disk() const {
        std::vector<std::string> names;
        for (const Favourite& favourite : favourites::load(*services::data_dir())) {
            names.push_back(favourite.name);
        }
        return names;
    }
    bool save(std::string name) {
        return update([&](Editor& editor, EditorContext& cx) {
            return save_favourite(editor, cx, std::move(name), {item(dsp::EffectKind::Gate)});
        });
    }
    std::size_t presets = 0;
};

TEST(Favourites, SaveRenameAndDeleteAreWrittenBack) {
    FavouritesFixture fixture;
    // The spaces around the name are trimmed, so it is stored as "Warm".
    ASSERT_TRUE(fixture.save("  Warm  "));
    ASSERT_TRUE(fixture.save("Bright"));
    EXPECT_EQ(fixture.names_on_disk(), (std::vector<std::string>{"Warm", "Bright"}));

    const std::size_t warm = fixture.presets;
    EXPECT_TRUE(fixture.update([&](Editor& editor, EditorContext& cx) {
        return rename_favourite(editor, cx, warm, "Warmer");
    }));
    EXPECT_EQ(fixture.names_on_disk(), (std::vector<std::string>{"Warmer", "Bright"}));

    // "Bright" moves down into the freed index, so the list ends one longer than the presets.
    fixture.update([&](Editor& editor, EditorContext&) { delete_favourite(editor, warm); });
    EXPECT_EQ(fixture.names_on_disk(), std::vector<std::string>{"Bright"});
    EXPECT_EQ(fixture.read().favourites.size(), fixture.presets + 1);
}

TEST(Favourites, UnusableNamesAndBuiltInsAreLeftAlone) {
    FavouritesFixture fixture;
    ASSERT_TRUE(fixture.save("Warm"));
    EXPECT_FALSE(fixture.save("Warm"));
    EXPECT_TRUE(fixture.toasted("A favourite of that name exists already."));
    EXPECT_FALSE(fixture.save("   "));
    // One character past the limit of 200. The toast is the same as for a name of spaces, which is
    // empty after trimming.
    EXPECT_FALSE(fixture.save(std::string(201, 'a')));
    EXPECT_TRUE(fixture.toasted("Give the favourite a name of at most 200 characters."));
    // Index 0 is a built-in preset, which can be neither renamed nor deleted; the size check below
    // shows that it is still there.
    EXPECT_FALSE(fixture.update([](Editor& editor, EditorContext& cx) {
        return rename_favourite(editor, cx, 0, "Mine now");
    }));
    fixture.update([](Editor& editor, EditorContext&) { delete_favourite(editor, 0); });
    EXPECT_EQ(fixture.read().favourites.size(), fixture.presets + 1);
    EXPECT_EQ(fixture.names_on_disk(), std::vector<std::string>{"Warm"});
}

// A folder in the file's place: adding is refused, renaming and deleting
// keep their change for this run; each failure is said, and logged where it
// was asked for.
TEST(Favourites, AFileThatCannotBeWrittenIsSaidAndLogged) {
    FavouritesFixture fixture;
    ASSERT_TRUE(fixture.save("Warm"));
    // The file from the first save has to go before a folder can take its name.
    std::filesystem::remove(*services::data_dir() / favourites::FILE_NAME);
    std::filesystem::create_directories(*services::data_dir() / favourites::FILE_NAME);
    base::testing_support::CapturedLog log;
    EXPECT_FALSE(fixture.save("Bright"));
    EXPECT_TRUE(fixture.toasted("The favourite could not be saved."));
    EXPECT_EQ(fixture.read().favourites.size(), fixture.presets + 1);
    const std::size_t warm = fixture.presets;
    const auto not_saved_toasts = [&] {
        return std::ranges::count(*fixture.log, "toast The favourite could not be saved.");
    };
    // Tells whether exactly one more toast has appeared since the last call. The count starts when
    // the lambda is made, after the failed save, so that save's own toast is not counted; each
    // call then moves the mark forward.
    auto said_once_more = [&, said = not_saved_toasts()]() mutable {
        const bool more = not_saved_toasts() == said + 1;
        said = not_saved_toasts();
        return more;
    };
    EXPECT_TRUE(fixture.update([&](Editor& editor, EditorContext& cx) {
        return rename_favourite(editor, cx, warm, "Warmer");
    }));
    EXPECT_TRUE(said_once_more());
    fixture.update([&](Editor& editor, EditorContext&) { delete_favourite(editor, warm); });
    EXPECT_TRUE(said_once_more());
    EXPECT_EQ(fixture.read().favourites.size(), fixture.presets);
    const std::string failure = "favourites could not be saved: the target is a folder";
    // Three failures in the order they were caused: the save reports under "sheets", the rename
    // and the deletion under "panels".
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARN sound_app::editor::sheets " + failure,
                                                     "WARN sound_app::editor::panels " + failure,
                                                     "WARN sound_app::editor::panels " + failure}));
}

// The next start reads at most 500 favourites of the user's own from a file
// of at most 1 MiB: one past either is refused and said, not listed as
// saved and then lost.
struct LimitCase {
    // Becomes the end of the test's name, so it may hold letters, digits and underscores, and must
    // differ between the cases.
    const char* what;
    std::size_t held;
    dsp::EffectKind kind;
    std::size_t items;
    bool added;
};

class FavouriteLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FavouriteLimits, OnePastWhatIsReadBackIsRefused) {
    const LimitCase& c = GetParam();
    FavouritesFixture fixture;
    // The held favourites go straight into the list, so no file is written until the one save
    // under test.
    fixture.update([&](Editor& editor, EditorContext&) {
        for (std::size_t i = 0; i < c.held; ++i) {
            editor.favourites.push_back(
                Favourite{.name = "Held " + std::to_string(i),
                          .items = std::vector<RackItem>(c.items, item(c.kind)),
                          .preset_id = {}});
        }
    });
    EXPECT_EQ(fixture.save("One more"), c.added);
    EXPECT_EQ(fixture.toasted("No more favourites can be kept. Delete one to save another."),
              !c.added);
    EXPECT_EQ(fixture.read().favourites.size(), fixture.presets + c.held + (c.added ? 1 : 0));
    if (c.added) {
        // An accepted favourite must also come back from the file, as the last entry, or the limit
        // for saving would be wider than that for loading.
        EXPECT_EQ(fixture.names_on_disk().back(), "One more");
    }
}

// With 499 held, the new one is the 500th and fits; with 500 it is one too many. The last case
// stays far below that count, but its 80 * 64 = 5120 equalizers take more than 1 MiB when written.
INSTANTIATE_TEST_SUITE_P(
    Favourites, FavouriteLimits,
    ::testing::Values(LimitCase{"FiveHundredth", 499, dsp::EffectKind::Gate, 1, true},
                      LimitCase{"FiveHundredAndFirst", 500, dsp::EffectKind::Gate, 1, false},
                      LimitCase{"PastOneMebibyte", 80, dsp::EffectKind::Equalizer, 64, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Favourites, ADamagedEntryIsSkippedAloneAndDroppedAtTheNextWrite) {
    FavouritesFixture fixture;
    const auto folder = *services::data_dir();
    std::filesystem::create_directories(folder);
    // The first entry is usable even with an empty list of values. The second has a number for a
    // name and a text where the items should be.
    std::ofstream(folder / favourites::FILE_NAME)
        << R"([{"name": "Good", "items": [{"fx": "gate", "values": [], "on": true}]},)"
           R"( {"name": 7, "items": "broken"}])";
    ASSERT_EQ(fixture.names_on_disk(), std::vector<std::string>{"Good"});
    // What is written back comes from the list in memory, so "Good" has to be taken in from the
    // file first or the next save would lose it.
    fixture.update([&](Editor& editor, EditorContext&) {
        editor.favourites = favourites::startup_list(folder);
    });
    ASSERT_TRUE(fixture.save("Second"));
    EXPECT_EQ(fixture.names_on_disk(), (std::vector<std::string>{"Good", "Second"}));
}

TEST(Favourites, OnATrackOnlyTheLiveEffectsAreAdded) {
    FavouritesFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    fixture.update([](Editor& editor, EditorContext& cx) {
        (void)save_favourite(editor, cx, "Mixed",
                             {item(dsp::EffectKind::Gate), item(dsp::EffectKind::Stretch),
                              item(dsp::EffectKind::Limiter), item(dsp::EffectKind::Speed)});
    });
    const std::size_t mixed = fixture.presets;
    // Nothing is selected yet, so the command just asks for a track. The count of two inserts
    // further down shows that this call added none.
    fixture.update(
        [&](Editor& editor, EditorContext& cx) { apply_favourite_to_track(editor, cx, mixed); });
    EXPECT_TRUE(fixture.toasted("Select a track first."));

    Selection on_track;
    on_track.track = (*fixture.history().session()->tracks)[0]->id;
    fixture.select(on_track);
    fixture.update(
        [&](Editor& editor, EditorContext& cx) { apply_favourite_to_track(editor, cx, mixed); });
    const auto& inserts = (*fixture.history().session()->tracks)[0]->inserts;
    // Gate and Limiter are added in the order they have in the favourite. Stretch and Speed change
    // the length of the sound, which an insert on a track cannot do, so they are left out and
    // counted in the toast.
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<session::Gate>(inserts[0].effect.settings));
    EXPECT_TRUE(std::holds_alternative<session::Limiter>(inserts[1].effect.settings));
    EXPECT_TRUE(fixture.toasted("2 effects change the length and were left out of the track."));
}

}  // namespace
}  // namespace sound_app::editor::commands
