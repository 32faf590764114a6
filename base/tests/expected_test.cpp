/*
 * Checks that VANTRO_TRY hands over the value of a successful std::expected and leaves the calling
 * function at the first error, using a counter to show which steps ran.
 */
#include "base/expected.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Parts {
    int evaluations = 0;

    std::expected<std::unique_ptr<int>, std::string> number(bool ok) {
        ++evaluations;
        if (!ok) {
            return std::unexpected(std::string("no number"));
        }
        return std::make_unique<int>(7);
    }

    std::expected<void, const char*> check(bool ok) {
        ++evaluations;
        if (!ok) {
            return std::unexpected("check failed");
        }
        return {};
    }

    // The error types differ: the helper converts on the way up.
    std::expected<int, std::string> both(bool number_ok, bool check_ok) {
        // A unique_ptr can only be moved, so this line compiles only if the macro moves the value
        // out of the expected.
        const std::unique_ptr<int> value = VANTRO_TRY(number(number_ok));
        VANTRO_TRY(check(check_ok));
        return *value * 2;
    }
};

TEST(Try, GivesTheValueAndStopsAtTheFirstFailure) {
    struct Case {
        bool number_ok;
        bool check_ok;
        std::expected<int, std::string> result;
        int evaluations;
    };
    // The count shows where both() stopped: a failed number() leaves it at 1 because check() is
    // not reached, a failed check() leaves it at 2.
    const Case cases[] = {
        {true, true, 14, 2},
        {false, true, std::unexpected(std::string("no number")), 1},
        {true, false, std::unexpected(std::string("check failed")), 2},
    };
    for (const Case& c : cases) {
        Parts parts;
        EXPECT_EQ(parts.both(c.number_ok, c.check_ok), c.result);
        EXPECT_EQ(parts.evaluations, c.evaluations);
    }
}

}  // namespace
