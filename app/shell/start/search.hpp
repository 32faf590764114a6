#pragma once
// The start screen's search: the tasks, the new-file presets and
// templates, and the recent files whose texts match a query, grouped by
// kind (tasks, then templates, then files) and ranked within each group.
// Nothing is kept between frames: the hits are collected anew on each
// render while the field holds a query.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/start/look.hpp"
#include "app/shell/start/product_content.hpp"
#include "app/shell/start/texts.hpp"
#include "framework/view/elements.hpp"

namespace shell::home {

// Groups show in this order.
enum class HitKind : std::uint8_t { Task = 0, Template = 1, File = 2 };

struct SearchHit {
    std::optional<std::filesystem::path> path;  // file hits only
    std::string title;
    std::string subtitle;
    std::uint32_t index = 0;  // the entry's place in its source list
    std::uint32_t score = 0;  // higher is better
    HitKind kind = HitKind::Task;
    std::string_view icon;  // tasks, presets and templates
    EntryAction action;     // tasks, presets and templates
};

namespace search {

// The hits of `query` (the field's whole text) over the sources: within a
// kind best first, equal scores in list order; presets come before
// templates in one combined list.
std::vector<SearchHit> collect_hits(std::string_view query, std::span<const TaskEntry> tasks,
                                    std::span<const TaskEntry> presets,
                                    std::span<const TaskEntry> templates,
                                    std::span<const std::filesystem::path> files);

// Opens a file hit's path.
using OpenPath = std::function<void(const std::filesystem::path&, fw::Window&, fw::App&)>;

// The body while searching: the grouped rows, or "Nothing found".
fw::AnyElement render_results(std::vector<SearchHit> hits, const home::HomeTexts& texts,
                              const Look& look, OpenPath open, fw::Window& window, fw::App& app);

}  // namespace search

}  // namespace shell::home
