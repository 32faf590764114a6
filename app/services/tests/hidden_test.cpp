/*
 * Checks the scrambling of texts, from the keystream up to the settings scrambled into the
 * program. decode is its own inverse, so the tests also use it to make their scrambled input,
 * which text then unscrambles and checks as UTF-8. The last tests compare the built-in settings
 * with their source values and look for those values in the executable.
 */
#include "app/services/hidden.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/services/app_info.hpp"
#include "app/services/tests/test_settings.hpp"

namespace {

// The span only refers to the string's bytes, so the string must outlive its use.
std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(HiddenText, TheKeystreamIsXorshift64Star) {
    // Worked out independently of this code, from the generator's definition.
    const std::array<unsigned char, 8> zeros{};
    // Zero bytes combined with the keystream leave the keystream itself, here its first eight
    // bytes.
    EXPECT_EQ(services::hidden::decode(zeros, 1),
              std::string("\x47\xab\xb9\x4d\x0e\xc8\xd0\xac", 8));
}

TEST(HiddenText, ScramblingTwiceGivesTheBytesBack) {
    for (const std::uint64_t seed : {1ULL, 0x9e3779b97f4a7c15ULL, ~0ULL}) {
        // Lengths 7, 8 and 9 lie around the eight bytes of one 64-bit generator output, and 300 is
        // no multiple of eight.
        for (std::size_t length : {0, 1, 2, 7, 8, 9, 300}) {
            std::string plain;
            for (std::size_t i = 0; i < length; ++i) {
                // The cast keeps the low byte: i = 7 gives 270, stored as 14.
                plain += static_cast<char>(i * 37 + 11);
            }
            const std::string scrambled = services::hidden::decode(bytes_of(plain), seed);
            ASSERT_EQ(scrambled.size(), length);
            // An empty text equals its scrambled form, and a very short one could do so by chance.
            if (length >= 8) {
                EXPECT_NE(scrambled, plain);
            }
            EXPECT_EQ(services::hidden::decode(bytes_of(scrambled), seed), plain) << length;
        }
    }
}

TEST(HiddenText, OnlyUtf8IsText) {
    const std::uint64_t seed = 77;
    const std::string valid = services::hidden::decode(bytes_of("Grüße"), seed);
    EXPECT_EQ(services::hidden::text(bytes_of(valid), seed), "Grüße");
    // The byte 0xff occurs nowhere in UTF-8, so the whole text is refused.
    const std::string broken = services::hidden::decode(bytes_of("\xff\xfe"), seed);
    EXPECT_EQ(services::hidden::text(bytes_of(broken), seed), "");
    EXPECT_EQ(services::hidden::text({}, seed), "");
}

std::string own_executable() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The value files the build scrambled; read at run time so that this test
// holds no copy of the values itself.
std::string setting_value(const char* name) {
    std::ifstream in(std::string(TEST_SETTINGS_VALUES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HiddenText, TheBuildScramblesSettingsOutOfTheProgramText) {
    using namespace services::hidden::settings;
    const std::string endpoint = setting_value("sample_endpoint");
    const std::string keys = setting_value("sample_keys");
    ASSERT_TRUE(endpoint.starts_with("https://"));
    ASSERT_NE(keys.find('\n'), std::string::npos);
    EXPECT_EQ(services::hidden::text(sample_endpoint_bytes, sample_endpoint_seed), endpoint);
    EXPECT_EQ(services::hidden::text(sample_keys_bytes, sample_keys_seed), keys);
    EXPECT_NE(sample_endpoint_seed, sample_keys_seed);
    const std::string program = own_executable();
    // Nothing can be found in an empty string, so an executable that could not be read would pass
    // the two searches below.
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.find(endpoint), std::string::npos);
    EXPECT_EQ(program.find(keys.substr(0, keys.find('\n'))), std::string::npos);
}

TEST(HiddenText, ABuildWithoutUpdateSettingsHasNoEndpointAndNoKeys) {
    EXPECT_EQ(services::APP_INFO.update_endpoint(), std::nullopt);
    EXPECT_EQ(services::APP_INFO.update_keys(), "");
}

}  // namespace
