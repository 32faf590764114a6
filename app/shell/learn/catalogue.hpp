#pragma once
// The thirteen built-in guides, in catalogue order, with their texts in the
// current language: the order of the list, of "Guide n of 13" and of the
// Previous and Next links.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/shell/learn/guide.hpp"

namespace shell::learn {

// A new list on each call; the pictures are referenced, not copied.
std::vector<Guide> catalogue();

// The catalogue's guide ids in order.
std::span<const std::string_view> catalogue_ids();

// The guides in display order: those without a group first, then each
// group in order of first appearance, catalogue order within a group.
std::vector<Guide> order_by_group(std::vector<Guide> guides);

namespace detail {
// The embedded picture of a built-in guide; empty for another id.
std::span<const std::uint8_t> guide_picture(std::string_view id);
}  // namespace detail

}  // namespace shell::learn
