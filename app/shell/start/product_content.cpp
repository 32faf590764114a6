/*
 * Decides from a file's name alone whether a product can open it; the file itself is not looked
 * at, so a missing file or a folder with a fitting name passes too.
 */
#include "app/shell/start/product_content.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace shell::home {

namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from `b` as `a`
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace

bool has_extension_of(const std::filesystem::path& path, std::span<const std::string_view> list) {
    const std::string name = path.filename().string();
    // In ".." the last dot is not the first character, so the test below would let it through with
    // an empty extension.
    if (name.empty() || name == "..") {
        return false;
    }
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    // The dot is left out, so list entries must be written without one: "take.WAV" gives "WAV",
    // which matches "wav", and "a.tar.gz" gives "gz".
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (!base::utf8::is_valid(extension)) {
        return false;
    }
    return std::ranges::any_of(
        list, [&](std::string_view known) { return equal_ignoring_ascii_case(extension, known); });
}

bool ProductContent::can_open(const std::filesystem::path& path) const {
    return has_extension_of(path, open_extensions());
}

}  // namespace shell::home
