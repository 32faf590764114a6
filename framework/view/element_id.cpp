/*
 * Turns element ids and the paths made of them into text, hashes and two-part fingerprints, and
 * keeps a reusable set of those fingerprints. A path hash or fingerprint is folded from the root
 * down, one id at a time, so a child's value can be had from its parent's. The set tells used
 * slots from free ones by a round number, which insert, clear and grow have to keep consistent.
 */
#include "framework/view/element_id.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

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
    // The name alone would make the number 3 and the number 4 collide, as both have an empty name.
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

namespace {

std::size_t mixed(std::size_t h, const ElementId& id) {
    return h ^ (id.hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

}  // namespace

std::size_t ElementPathHash::operator()(const ElementPath& path) const {
    std::size_t h = path.size();
    for (const ElementId& id : path) {
        h = mixed(h, id);
    }
    return h;
}

// Has to give what operator() gives for the whole path: the seed is the child path's length, and
// `id` is mixed in last.
std::size_t ElementPathHash::of_child(const ElementPath& parent, const ElementId& id) {
    std::size_t h = parent.size() + 1;
    for (const ElementId& above : parent) {
        h = mixed(h, above);
    }
    return mixed(h, id);
}

PathFingerprint PathFingerprint::of(const ElementPath& path) {
    PathFingerprint f;
    for (const ElementId& id : path) {
        f = f.then(id);
    }
    return f;
}

PathFingerprint PathFingerprint::then(const ElementId& id) const {
    // Order matters: "a/b" and "b/a" differ.
    return {first ^ (id.hash() + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2)),
            (second ^ id.other_hash()) * 0x9e3779b97f4a7c15ULL + (second >> 29)};
}

std::size_t FingerprintSet::home_of(const PathFingerprint& f) const {
    // Fibonacci hashing: the high bits of the product mix every bit of the
    // path's hash.
    const int bits = std::countr_zero(slots_.size());
    // With 64 slots `bits` is 6 and the shift 58, which leaves an index from 0 to 63. insert grows
    // an empty table first, so the shift stays below 64.
    return static_cast<std::size_t>((f.first * 0x9e3779b97f4a7c15ULL) >> (64 - bits));
}

bool FingerprintSet::insert(PathFingerprint f) {
    // At most three quarters full, so that a probe ends soon at a free slot.
    if ((size_ + 1) * 4 > slots_.size() * 3) {
        grow();
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home_of(f);; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        // A slot of an earlier round counts as free and is overwritten.
        if (slot.round != round_) {
            slot = {f, round_};
            ++size_;
            return true;
        }
        if (slot.fingerprint == f) {
            return false;
        }
    }
}

void FingerprintSet::clear() {
    size_ = 0;
    if (++round_ == 0) {
        // The rounds wrapped: slots of a round long past would count again.
        std::ranges::fill(slots_, Slot{});
        round_ = 1;
    }
}

void FingerprintSet::grow() {
    std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(std::max(FIRST_SLOTS, slots_.size() * 2)));
    // New slots carry round 0, so counting restarts at 1 and they read as free.
    const std::uint32_t round = std::exchange(round_, 1);
    size_ = 0;
    for (const Slot& slot : old) {
        if (slot.round == round) {
            insert(slot.fingerprint);
        }
    }
}

}  // namespace fw
