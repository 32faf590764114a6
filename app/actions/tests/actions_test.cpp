/*
 * Checks the registered actions from outside, by name, and the action values from inside, by type.
 * The fixture fills a registry through `register_actions`, and its tests compare that registry
 * with a handwritten list, then build actions from JSON through it. Payload actions are the
 * exception there: they must refuse JSON. The last test needs no registry and compares, clones and
 * names actions directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "app/actions/actions.hpp"
#include "base/json.hpp"

namespace shell {
namespace {

// The names the menus, the bindings and the registry use, in registration
// order: written out here so that a renamed or reordered action shows.
constexpr std::array<std::string_view, 72> NAMES{
    "sound::Batch",
    "sound::Undo",
    "sound::Redo",
    "sound::Cut",
    "sound::Copy",
    "sound::Generate",
    "sound::Convert",
    "sound::Record",
    "sound::MixToFile",
    "sound::Paste",
    "sound::InsertSilence",
    "sound::SelectAll",
    "sound::Deselect",
    "sound::AddMarker",
    "sound::MixPaste",
    "sound::Delete",
    "sound::Crop",
    "sound::Silence",
    "sound::ImportMarkers",
    "sound::Analyze",
    "sound::PlayPause",
    "sound::Stop",
    "sound::NewFile",
    "sound::Transcribe",
    "sound::ExportMarkers",
    "sound::CaptureNoise",
    "sound::FixRecording",
    "sound::GoStart",
    "sound::GoEnd",
    "sound::ToggleMetronome",
    "sound::ZoomIn",
    "sound::ZoomOut",
    "sound::Back",
    "sound::Forward",
    "sound::ToggleLoop",
    "sound::TogglePunch",
    "sound::ZoomSelection",
    "sound::ZoomAll",
    "sound::AddTrack",
    "sound::InsertAudio",
    "sound::Split",
    "sound::ToggleSnap",
    "sound::ToggleSpectrum",
    "sound::WaveView",
    "sound::MixView",
    "sound::ToggleRipple",
    "sound::ToggleMode",
    "sound::TogglePanels",
    "sound::Cancel",
    "sound::OpenEffect",
    "sound::Save",
    "sound::SaveAs",
    "sound::Export",
    "sound::FileInfo",
    "sound::NewSession",
    "sound::ShowStart",
    "sound::OpenDemo",
    "sound::Open",
    "shell::CheckForUpdates",
    "shell::SetAppearance",
    "shell::ContactSupport",
    "shell::CloseDocument",
    "shell::ToggleAiConnect",
    "shell::AiConnectSettings",
    "shell::Quit",
    "shell::ShowAll",
    "shell::Minimize",
    "shell::ZoomWindow",
    "shell::OpenSettings",
    "shell::About",
    "shell::Hide",
    "shell::HideOthers",
};

// Text that does not parse marks the test as failed but does not stop it: the caller goes on with
// a default value.
base::json::Value parse(std::string_view text) {
    auto value = base::json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : base::json::Value{};
}

// GoogleTest makes a new fixture for each test, so each one registers into an empty registry and
// none sees another's records.
class Actions : public ::testing::Test {
protected:
    void SetUp() override { register_actions(registry); }
    fw::ActionRegistry registry;
};

TEST_F(Actions, EveryActionIsRegisteredOnceInTableOrder) {
    // Has to be an ASSERT: with fewer records than names, the loop below would index past the end
    // of the records.
    ASSERT_EQ(registry.records().size(), NAMES.size());
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        EXPECT_EQ(registry.records()[i].name, NAMES[i]) << i;
        // Compares addresses, not contents: a lookup by name must lead to the very record at this
        // position.
        EXPECT_EQ(registry.find(NAMES[i]), &registry.records()[i]) << NAMES[i];
    }
    EXPECT_EQ(registry.find("sound::OpenEffect")->doc,
              "Opens an effect's window (or adds it to the selected track).");
    // An empty doc is expected both for an action registered without one and for a payload action,
    // as the next check shows.
    EXPECT_EQ(registry.find("sound::Undo")->doc, "");
    EXPECT_EQ(registry.find("shell::SetAppearance")->doc, "");
}

// Name → JSON → action → name: each unit action is built from any value
// and names itself as the registry does; its clone equals it.
TEST_F(Actions, UnitActionsRoundTripThroughTheirJsonForm) {
    const std::array<std::string_view, 4> values{"null", "5", "{\"a\": [1]}", "\"text\""};
    for (const std::string_view name : NAMES) {
        // These two carry a payload and cannot be built from JSON; PayloadActionsRefuseJson covers
        // them. The other 70 names are each built from 4 values, 280 builds in all.
        if (name == "sound::OpenEffect" || name == "shell::SetAppearance") {
            continue;
        }
        for (const std::string_view json : values) {
            SCOPED_TRACE(std::string(name) + " from " + std::string(json));
            auto built = registry.build(name, parse(json));
            // Stops the test here, since the lines below dereference `built`.
            ASSERT_TRUE(built.has_value()) << built.error();
            EXPECT_EQ((*built)->name(), name);
            EXPECT_EQ((*built)->type(), registry.find(name)->type);
            // Rebuilds from the name the action itself reports and a default value. Equality with
            // the first build then shows that the JSON given there, such as 5 or an object, left
            // no trace in the action.
            auto again = registry.build((*built)->name(), base::json::Value{});
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE(*built == *again);
            EXPECT_TRUE((*built)->equals(*(*built)->clone()));
        }
    }
}

TEST_F(Actions, PayloadActionsRefuseJson) {
    // The object form looks like a payload, yet it is refused with the same message as null or a
    // bare number.
    for (const std::string_view json : {"null", "3", "{\"value\": 3}"}) {
        auto effect = registry.build("sound::OpenEffect", parse(json));
        ASSERT_FALSE(effect.has_value());
        EXPECT_EQ(effect.error(), "sound::OpenEffect cannot be built from JSON");
        auto appearance = registry.build("shell::SetAppearance", parse(json));
        ASSERT_FALSE(appearance.has_value());
        EXPECT_EQ(appearance.error(), "shell::SetAppearance cannot be built from JSON");
    }
    // A name that was never registered gives an error result as well.
    EXPECT_FALSE(registry.build("sound::Nothing", base::json::Value{}).has_value());
}

TEST(ActionValues, EqualityFollowsTypeAndPayload) {
    EXPECT_TRUE(sound::OpenEffect{3}.equals(sound::OpenEffect{3}));
    EXPECT_FALSE(sound::OpenEffect{3}.equals(sound::OpenEffect{4}));
    // Same payload, 3, but different action types, so the number alone must not make them equal.
    EXPECT_FALSE(sound::OpenEffect{3}.equals(shell::SetAppearance{3}));
    EXPECT_FALSE(sound::OpenEffect{0}.equals(sound::Undo{}));
    for (std::uint8_t a = 0; a < 3; ++a) {
        for (std::uint8_t b = 0; b < 3; ++b) {
            // Of the nine pairs only 0-0, 1-1 and 2-2 are equal; a=1 with b=2, for example, must
            // differ.
            EXPECT_EQ(shell::SetAppearance{a}.equals(shell::SetAppearance{b}), a == b);
        }
    }
    EXPECT_TRUE(sound::Undo{}.equals(sound::Undo{}));
    EXPECT_FALSE(sound::Undo{}.equals(sound::Redo{}));
    EXPECT_TRUE(sound::OpenEffect{31}.equals(*sound::OpenEffect{31}.clone()));
    EXPECT_EQ(sound::OpenEffect{31}.clone()->name(), "sound::OpenEffect");
    // Pins the number behind the name: SetAppearance is built from a plain integer above, so
    // renumbering the enum would change what a given payload means.
    EXPECT_EQ(static_cast<std::uint8_t>(AppearanceChoice::Dark), 2);
}

}  // namespace
}  // namespace shell
