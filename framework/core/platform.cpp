/*
 * Refuses addresses whose scheme is not on a short list before they reach the back end's
 * open_checked_url.
 */
#include "framework/core/platform.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cctype>

namespace fw {
namespace {

constexpr std::array<std::string_view, 2> OPENABLE_SCHEMES = {"https", "mailto"};

bool has_openable_scheme(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme(url.substr(0, colon));
    std::ranges::transform(scheme, scheme.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::ranges::find(OPENABLE_SCHEMES, scheme) != OPENABLE_SCHEMES.end();
}

}  // namespace

Result<void> Platform::open_url(std::string_view url) {
    if (!has_openable_scheme(url)) {
        return std::unexpected(Error::platform(
            fmt::format("\"{}\" was not opened: only https and mailto addresses open", url)));
    }
    // Returns nothing, so success means only that the scheme was accepted.
    open_checked_url(url);
    return {};
}

}  // namespace fw
