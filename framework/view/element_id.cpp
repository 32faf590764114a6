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

}  // namespace fw
