#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// Names an element among its siblings and scopes the state of what is inside
// it: a name ("sheet-ok"), a number (3) or a name with an index
// ({"marker-flag", 2}). The text forms are "sheet-ok", "3" and "marker-flag-2".
class ElementId {
public:
    ElementId(const char* name) : name_(name) {}             // NOLINT: ids are written as literals
    ElementId(std::string name) : name_(std::move(name)) {}  // NOLINT
    ElementId(std::uint64_t number) : number_(number), kind_(Kind::Number) {}  // NOLINT
    ElementId(int number) : ElementId(static_cast<std::uint64_t>(number)) {}   // NOLINT
    ElementId(std::string name, std::uint64_t index)
        : name_(std::move(name)), number_(index), kind_(Kind::NameIndex) {}

    std::string text() const;
    std::size_t hash() const;
    // A second hash, independent of hash(): the two together tell paths
    // apart where a copy of each would cost too much to keep.
    std::uint64_t other_hash() const;

    friend bool operator==(const ElementId&, const ElementId&) = default;

private:
    enum class Kind : std::uint8_t { Name, Number, NameIndex };

    std::string name_;
    std::uint64_t number_ = 0;
    Kind kind_ = Kind::Name;
};

// The ids from the root down to an element, skipping elements without one.
using ElementPath = std::vector<ElementId>;

// "outer/inner/leaf", for messages.
std::string path_text(const ElementPath& path);

struct ElementPathHash {
    std::size_t operator()(const ElementPath& path) const;
};

// Two independent 64-bit hashes of a path: paths with the same fingerprint
// are taken for the same path.
struct PathFingerprint {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    static PathFingerprint of(const ElementPath& path);
    friend bool operator==(const PathFingerprint&, const PathFingerprint&) = default;
};
struct PathFingerprintHash {
    std::size_t operator()(const PathFingerprint& f) const { return f.first; }
};

struct ElementIdHash {
    std::size_t operator()(const ElementId& id) const { return id.hash(); }
};

}  // namespace fw
