/*
 * Interns font family names in one mutex-guarded set shared by all threads, and lays the parts an
 * element sets over the text style it inherits.
 */
#include "framework/view/style.hpp"

#include <mutex>
#include <ostream>
#include <unordered_set>

namespace fw {

namespace {

struct Families {
    std::mutex mutex;
    std::unordered_set<std::string> names;  // nodes: the strings never move
};

Families& families() {
    static Families* all = new Families;  // never destroyed: names outlive statics
    return *all;
}

}  // namespace

FontFamily::FontFamily(std::string_view name) {
    Families& all = families();
    std::lock_guard lock(all.mutex);
    // For a repeated name emplace hands back the existing entry, so equal names share one address
    // and comparing pointers is enough.
    name_ = &*all.names.emplace(name).first;
}

const std::string* FontFamily::inter() {
    static const std::string* name = FontFamily(std::string_view("Inter")).name_;
    return name;
}

std::ostream& operator<<(std::ostream& out, const FontFamily& family) {
    return out << family.name();
}

void TextStyleRefinement::apply_to(TextStyle& style, float rem) const {
    if (family) {
        style.family = *family;
    }
    if (size) {
        // A fraction counts from the inherited size, still unchanged here: 1.5 on 14 gives 21,
        // while 2 rems at 16 give 32; auto keeps it.
        style.size = size->resolve(style.size, rem).value_or(style.size);
    }
    if (line_height) {
        style.line_height = *line_height;
    }
    if (weight) {
        style.weight = *weight;
    }
    if (color) {
        style.color = *color;
    }
    if (white_space) {
        style.white_space = *white_space;
    }
    if (overflow) {
        style.overflow = *overflow;
    }
    if (align) {
        style.align = *align;
    }
}

}  // namespace fw
