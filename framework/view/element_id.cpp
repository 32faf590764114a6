#include "framework/view/element_id.hpp"

#include <functional>

namespace fw {

std::string ElementId::text() const {
    switch (kind_) {
        case Kind::Name:
            return name_;
        case Kind::Number:
            return std::to_string(number_);
        case Kind::NameIndex:
            return name_ + "-" + std::to_string(number_);
    }
    return name_;
}

std::size_t ElementId::hash() const {
    std::size_t h = std::hash<std::string>{}(name_);
    h ^= std::hash<std::uint64_t>{}(number_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ static_cast<std::size_t>(kind_);
}

std::uint64_t ElementId::other_hash() const {
    // FNV-1a over the name, the number and the kind.
    constexpr std::uint64_t PRIME = 0x100000001b3ULL;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : name_) {
        h = (h ^ static_cast<unsigned char>(c)) * PRIME;
    }
    for (int shift = 0; shift < 64; shift += 8) {
        h = (h ^ ((number_ >> shift) & 0xff)) * PRIME;
    }
    return (h ^ static_cast<std::uint64_t>(kind_)) * PRIME;
}

std::string path_text(const ElementPath& path) {
    std::string text;
    for (const ElementId& id : path) {
        if (!text.empty()) {
            text += '/';
        }
        text += id.text();
    }
    return text;
}

std::size_t ElementPathHash::operator()(const ElementPath& path) const {
    std::size_t h = path.size();
    for (const ElementId& id : path) {
        h ^= id.hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
}

PathFingerprint PathFingerprint::of(const ElementPath& path) {
    PathFingerprint f{ElementPathHash{}(path), path.size()};
    for (const ElementId& id : path) {
        // Order matters: "a/b" and "b/a" differ.
        f.second = (f.second ^ id.other_hash()) * 0x9e3779b97f4a7c15ULL + (f.second >> 29);
    }
    return f;
}

}  // namespace fw
