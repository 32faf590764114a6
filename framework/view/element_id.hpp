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
    // As of the path `parent` with `id` below it, without making it.
    static std::size_t of_child(const ElementPath& parent, const ElementId& id);
};

// Two independent 64-bit hashes of a path: paths with the same fingerprint
// are taken for the same path.
struct PathFingerprint {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    static PathFingerprint of(const ElementPath& path);
    // The fingerprint of this one's path with `id` below it.
    PathFingerprint then(const ElementId& id) const;
    friend bool operator==(const PathFingerprint&, const PathFingerprint&) = default;
};

// A set of fingerprints that keeps its room when cleared: a frame checks
// each of its id paths against the others, and a node-based hash set would
// allocate and free a node per path every frame. Open addressing with
// linear probing; clear() starts a new round, so it writes no slot.
class FingerprintSet {
public:
    // Whether `f` was not in the set yet; it is now.
    bool insert(PathFingerprint f);
    void clear();
    std::size_t size() const { return size_; }

private:
    struct Slot {
        PathFingerprint fingerprint;
        std::uint32_t round = 0;  // holds a fingerprint in that round only
    };
    static constexpr std::size_t FIRST_SLOTS = 64;
    // Where the probe for `f` starts among `slots_` (a power of two).
    std::size_t home_of(const PathFingerprint& f) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    std::uint32_t round_ = 1;
};

struct ElementIdHash {
    std::size_t operator()(const ElementId& id) const { return id.hash(); }
};

}  // namespace fw
