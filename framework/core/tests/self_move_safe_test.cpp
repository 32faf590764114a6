#include "framework/core/self_move_safe.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/fn.hpp"

namespace fw {
namespace {

// The kinds of field builders hold, each of which a member-wise move onto
// itself may empty.
struct Fields {
    std::vector<int> children;
    std::string label;
    std::optional<std::string> tip;
    std::shared_ptr<int> shared;
    Fn<int()> callback;
};

struct Builder : SelfMoveSafe<Fields> {};

Builder filled() {
    Builder b;
    b.children = {1, 2, 3};
    b.label = "a label too long for the short-string buffer";
    b.tip = "a tip too long for the short-string buffer as well";
    b.shared = std::make_shared<int>(7);
    b.callback = [] { return 5; };
    return b;
}

void expect_filled(const Builder& b) {
    EXPECT_EQ(b.children, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.label, "a label too long for the short-string buffer");
    EXPECT_EQ(b.tip, "a tip too long for the short-string buffer as well");
    ASSERT_NE(b.shared, nullptr);
    EXPECT_EQ(*b.shared, 7);
    EXPECT_TRUE(b.callback);
}

// `b = std::move(b).step()` moves a builder onto itself: it keeps all it held,
// while a move onto another object still moves.
TEST(SelfMoveSafe, MovedOntoItselfItKeepsEveryFieldAndOtherwiseMoves) {
    Builder b = filled();
    Builder& same = b;
    b = std::move(same);
    expect_filled(b);

    Builder other;
    other = std::move(b);
    expect_filled(other);
    EXPECT_EQ(other.callback(), 5);
}

}  // namespace
}  // namespace fw
