// Environment changes that come back when their object goes: a variable set
// before returns to its value, one unset before is unset again, and the
// value before the first of several changes is the one that returns.
#include "base/testing/environment/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace base::testing_support {
namespace {

std::optional<std::string> value_of(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(EnvironmentChanges, EachVariableComesBackAsItWasBeforeItsFirstChange) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        bool unset_last;
    };
    const Case cases[] = {
        {"VANTRO_TEST_SET_BEFORE", "kept", false},
        {"VANTRO_TEST_UNSET_BEFORE", std::nullopt, false},
        {"VANTRO_TEST_EMPTY_BEFORE", "", true},
        {"VANTRO_TEST_UNSET_AND_UNSET", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            ::setenv(c.name, c.before->c_str(), 1);
        } else {
            ::unsetenv(c.name);
        }
        {
            EnvironmentChanges changes;
            changes.set(c.name, "first");
            changes.set(c.name, "second");
            if (c.unset_last) {
                changes.unset(c.name);
                EXPECT_EQ(value_of(c.name), std::nullopt);
            } else {
                EXPECT_EQ(value_of(c.name), "second");
            }
        }
        EXPECT_EQ(value_of(c.name), c.before);
        ::unsetenv(c.name);
    }
}

TEST(EnvironmentChanges, NestedChangesOfOneVariableUnwindInTurn) {
    ::setenv("VANTRO_TEST_NESTED", "user", 1);
    {
        EnvironmentChanges outer;
        outer.set("VANTRO_TEST_NESTED", "outer");
        {
            EnvironmentChanges inner;
            inner.set("VANTRO_TEST_NESTED", "inner");
        }
        EXPECT_EQ(value_of("VANTRO_TEST_NESTED"), "outer");
    }
    EXPECT_EQ(value_of("VANTRO_TEST_NESTED"), "user");
    ::unsetenv("VANTRO_TEST_NESTED");
}

}  // namespace
}  // namespace base::testing_support
