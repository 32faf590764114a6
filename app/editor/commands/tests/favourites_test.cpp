#include "app/editor/commands/favourites.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/favourites.hpp"
#include "app/services/app_info.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;

RackItem item(dsp::EffectKind kind) {
    return RackItem{.fx = kind, .values = kind.default_params(), .on = true};
}

struct FavouritesFixture : CommandFixture {
    FavouritesFixture() {
        update([](Editor& editor, EditorContext&) {
            editor.favourites = favourites::builtin_presets();
        });
        presets = read().favourites.size();
    }
    std::vector<std::string> names_on_disk() const {
        std::vector<std::string> names;
        for (const Favourite& favourite : favourites::load(*shell::data_dir())) {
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
    ASSERT_TRUE(fixture.save("  Warm  "));
    ASSERT_TRUE(fixture.save("Bright"));
    EXPECT_EQ(fixture.names_on_disk(), (std::vector<std::string>{"Warm", "Bright"}));

    const std::size_t warm = fixture.presets;
    EXPECT_TRUE(fixture.update([&](Editor& editor, EditorContext& cx) {
        return rename_favourite(editor, cx, warm, "Warmer");
    }));
    EXPECT_EQ(fixture.names_on_disk(), (std::vector<std::string>{"Warmer", "Bright"}));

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
    EXPECT_FALSE(fixture.save(std::string(201, 'a')));
    EXPECT_TRUE(fixture.toasted("Give the favourite a name of at most 200 characters."));
    EXPECT_FALSE(fixture.update([](Editor& editor, EditorContext& cx) {
        return rename_favourite(editor, cx, 0, "Mine now");
    }));
    fixture.update([](Editor& editor, EditorContext&) { delete_favourite(editor, 0); });
    EXPECT_EQ(fixture.read().favourites.size(), fixture.presets + 1);
    EXPECT_EQ(fixture.names_on_disk(), std::vector<std::string>{"Warm"});
}

TEST(Favourites, ADamagedEntryIsSkippedAloneAndDroppedAtTheNextWrite) {
    FavouritesFixture fixture;
    const auto folder = *shell::data_dir();
    std::filesystem::create_directories(folder);
    std::ofstream(folder / favourites::FILE_NAME)
        << R"([{"name": "Good", "items": [{"fx": "gate", "values": [], "on": true}]},)"
           R"( {"name": 7, "items": "broken"}])";
    ASSERT_EQ(fixture.names_on_disk(), std::vector<std::string>{"Good"});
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
    fixture.update(
        [&](Editor& editor, EditorContext& cx) { apply_favourite_to_track(editor, cx, mixed); });
    EXPECT_TRUE(fixture.toasted("Select a track first."));

    Selection on_track;
    on_track.track = (*fixture.history().session()->tracks)[0]->id;
    fixture.select(on_track);
    fixture.update(
        [&](Editor& editor, EditorContext& cx) { apply_favourite_to_track(editor, cx, mixed); });
    const auto& inserts = (*fixture.history().session()->tracks)[0]->inserts;
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<session::Gate>(inserts[0].effect.settings));
    EXPECT_TRUE(std::holds_alternative<session::Limiter>(inserts[1].effect.settings));
    EXPECT_TRUE(fixture.toasted("2 effects change the length and were left out of the track."));
}

}  // namespace
}  // namespace sound_app::editor::commands
