/*
 * Checks that actions compare, clone and name themselves by concrete type and payload, that a
 * registry turns a name and a JSON value into a boxed action, and that menus holding boxed actions
 * copy by value. The action types declared first serve all the tests, some without a payload and
 * some with one. The lookup and build tests start from one shared registry, whose order of adding
 * matters to what they expect. The menu test walks through nested variants to change one leaf of a
 * copy and then reads the same leaf of the source.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "framework/core/action.hpp"
#include "framework/core/menu.hpp"

// The two types with a payload both hold a std::uint8_t, so a comparison of bare values would take
// OpenEffect{3} and SetAppearance{3} for equal.
FW_ACTION(sound, Undo)
FW_ACTION(sound, Redo)
FW_ACTION_WITH(sound, OpenEffect, std::uint8_t)
FW_ACTION_WITH(shell, SetAppearance, std::uint8_t)

namespace fw_tests {
namespace {

using fw::Action;
using fw::ActionRegistry;
using fw::BoxedAction;
using Json = base::json::Value;

struct EqualityCase {
    BoxedAction a;
    BoxedAction b;
    bool equal;
};

TEST(Action, EqualityComparesTypeAndPayload) {
    std::vector<EqualityCase> cases = {
        {sound::Undo{}, sound::Undo{}, true},
        {sound::Undo{}, sound::Redo{}, false},
        {sound::OpenEffect{3}, sound::OpenEffect{3}, true},
        {sound::OpenEffect{3}, sound::OpenEffect{4}, false},
        {sound::OpenEffect{3}, shell::SetAppearance{3}, false},
        {sound::OpenEffect{0}, sound::Undo{}, false},
        {shell::SetAppearance{2}, shell::SetAppearance{2}, true},
        {shell::SetAppearance{1}, shell::SetAppearance{2}, false},
    };
    // Each pair is compared from both sides, because equals is called on one action with the other
    // as argument and must not depend on which is which. OpenEffect{0} against Undo shows that a
    // zero payload is not the same as none.
    for (const EqualityCase& c : cases) {
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << c.a->name() << " and " << c.b->name();
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << c.b->name() << " and " << c.a->name();
    }
}

TEST(Action, ACloneEqualsTheOriginalAndKeepsItsPayload) {
    sound::OpenEffect original{31};
    std::unique_ptr<Action> clone = original.clone();
    EXPECT_TRUE(clone->equals(original));
    EXPECT_EQ(clone->type(), typeid(sound::OpenEffect));
    // The static_cast checks nothing at run time; it relies on the clone being an OpenEffect,
    // which the comparison of type() just above tests.
    EXPECT_EQ(static_cast<const sound::OpenEffect&>(*clone).value, 31);
    BoxedAction boxed = sound::Undo{};
    BoxedAction copy = boxed;
    // Copying the box must make a second action object: the addresses differ while the values are
    // equal.
    EXPECT_NE(&*copy, &*boxed);
    EXPECT_EQ(copy, boxed);
}

TEST(Action, NamesAreTheNamespaceAndTheTypeName) {
    EXPECT_EQ(sound::Undo{}.name(), "sound::Undo");
    EXPECT_EQ(sound::OpenEffect{1}.name(), "sound::OpenEffect");
    EXPECT_EQ(shell::SetAppearance{1}.name(), "shell::SetAppearance");
}

// The order of adding differs from both the order of declaration and the alphabet, so a registry
// that sorted its records would be noticed. Only OpenEffect gets a doc text; the others show the
// empty default.
ActionRegistry registry_of_four() {
    ActionRegistry registry;
    registry.add<sound::Undo>();
    registry.add<sound::OpenEffect>("Opens an effect's window (or adds it to the selected track).");
    registry.add<sound::Redo>();
    registry.add<shell::SetAppearance>();
    return registry;
}

TEST(ActionRegistry, BuildsUnitActionsFromAnyJsonAndRefusesPayloadActions) {
    ActionRegistry registry = registry_of_four();
    // A unit action ignores the value it is given, whatever its kind. A payload action is refused
    // even for 5, a number its std::uint8_t could hold.
    for (const Json& value : {Json(nullptr), Json(5), Json::parse(R"({"a": [1]})")}) {
        auto undo = registry.build("sound::Undo", value);
        ASSERT_TRUE(undo) << undo.error();
        EXPECT_TRUE((*undo)->equals(sound::Undo{}));
        auto effect = registry.build("sound::OpenEffect", value);
        ASSERT_FALSE(effect);
        EXPECT_EQ(effect.error(), "sound::OpenEffect cannot be built from JSON");
        auto appearance = registry.build("shell::SetAppearance", value);
        ASSERT_FALSE(appearance);
        EXPECT_EQ(appearance.error(), "shell::SetAppearance cannot be built from JSON");
    }
    auto unknown = registry.build("sound::Undoo", Json(nullptr));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "no action is named \"sound::Undoo\"");
}

TEST(ActionRegistry, KeepsTheOrderAddedAndFindsEachByItsOwnName) {
    ActionRegistry registry = registry_of_four();
    std::vector<std::string> names;
    for (const fw::ActionRecord& record : registry.records()) {
        names.emplace_back(record.name);
        // The comparison is of addresses: find must return a pointer to the very record that
        // records() lists, not to a copy or to another entry.
        const fw::ActionRecord* found = registry.find(record.name);
        ASSERT_EQ(found, &record);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sound::Undo", "sound::OpenEffect", "sound::Redo",
                                               "shell::SetAppearance"}));
    EXPECT_EQ(registry.find("sound::OpenEffect")->type, typeid(sound::OpenEffect));
    EXPECT_EQ(registry.find("sound::OpenEffect")->doc,
              "Opens an effect's window (or adds it to the selected track).");
    EXPECT_EQ(registry.find("sound::Undo")->doc, "");
    // Lookup needs the full name with its namespace; a bare type name gives null.
    EXPECT_EQ(registry.find("Undo"), nullptr);
}

TEST(ActionRegistryDeathTest, AddingATypeTwiceIsAProgrammingError) {
    ActionRegistry registry;
    registry.add<sound::Undo>();
    // The death assertion runs the second add in a child process, so the abort does not end the
    // test binary.
    EXPECT_DEATH(registry.add<sound::Undo>(), "the action sound::Undo is registered twice");
}

TEST(Menu, CopiesOwnTheirActionsAndCompareByValue) {
    fw::Menu view{
        "View",
        {fw::MenuItem::action("Single file", sound::Undo{}), fw::MenuItem::separator(),
         fw::MenuItem::submenu(
             {"Appearance", {fw::MenuItem::action("Dark", shell::SetAppearance{2}, true)}})}};
    fw::Menu copy = view;
    EXPECT_EQ(copy, view);
    // This is a reference into the copy, so the assignment below changes the copy's nested item in
    // place. Index 2 is the submenu because the separator takes index 1.
    auto& appearance = std::get<fw::Menu>(copy.items[2].kind);
    std::get<fw::MenuAction>(appearance.items[0].kind).action = shell::SetAppearance{1};
    EXPECT_NE(copy, view);
    // The same path through the source menu still leads to SetAppearance{2}, so the copy did not
    // share its action.
    const auto& dark =
        std::get<fw::MenuAction>(std::get<fw::Menu>(view.items[2].kind).items[0].kind);
    EXPECT_TRUE(dark.action->equals(shell::SetAppearance{2}));
    EXPECT_TRUE(dark.checked);
}

}  // namespace
}  // namespace fw_tests
