/*
 * Finds the start screen's entries and recent files that match a query and draws them as one list.
 * collect_hits appends tasks, then presets with templates, then files, and ranks each group only
 * within itself, so a weak task match still stands above a strong file match. render_results
 * relies on this grouping: it writes a heading wherever the kind differs from the row before. A
 * hit carries what activating it needs, an entry its own action and a file its path for the
 * OpenPath callback.
 */
#include "app/shell/start/search.hpp"

#include <algorithm>

#include "app/shell/learn/markup.hpp"
#include "app/ui/components/empty/empty_state.hpp"

namespace shell::home::search {

namespace fs = std::filesystem;

namespace {

void add_entries(std::string_view query, std::span<const TaskEntry> entries, HitKind kind,
                 std::vector<SearchHit>& hits) {
    // Remembers where this group starts, so that the sort at the end leaves the groups already in
    // `hits` alone.
    const std::size_t first = hits.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TaskEntry& entry = entries[i];
        // The blank keeps the summary's last word and the first keyword from running together into
        // one.
        const std::string body = entry.summary + " " + entry.keywords;
        const std::optional<std::uint32_t> score = learn::find_matches(query, entry.title, body);
        if (!score) {
            continue;
        }
        hits.push_back({.path = std::nullopt,
                        .title = entry.title,
                        .subtitle = entry.summary,
                        .index = static_cast<std::uint32_t>(i),
                        .score = *score,
                        .kind = kind,
                        .icon = entry.icon,
                        .action = entry.action});
    }
    // Higher scores come first, and the stable sort keeps ties in the order the product listed
    // them: scores 5, 9, 5 end up as entries 1, 0, 2.
    std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                     [](const SearchHit& a, const SearchHit& b) { return a.score > b.score; });
}

void add_files(std::string_view query, std::span<const fs::path> files,
               std::vector<SearchHit>& hits) {
    const std::size_t first = hits.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path& path = files[i];
        // A path that ends in a separator has no file name; its title is then empty and it can
        // match by its folder only.
        std::string name = path.has_filename() ? path.filename().string() : std::string();
        std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string();
        // The folder takes the place an entry's summary has, so a query can find a file by where
        // it lies.
        const std::optional<std::uint32_t> score = learn::find_matches(query, name, folder);
        if (!score) {
            continue;
        }
        hits.push_back({.path = path,
                        .title = std::move(name),
                        .subtitle = std::move(folder),
                        .index = static_cast<std::uint32_t>(i),
                        .score = *score,
                        .kind = HitKind::File,
                        .icon = {},
                        .action = nullptr});
    }
    // Files with equal scores keep the order of `files`, so a list given newest first stays so
    // among them.
    std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                     [](const SearchHit& a, const SearchHit& b) { return a.score > b.score; });
}

std::string_view heading_of(HitKind kind, const home::HomeTexts& texts) {
    switch (kind) {
        case HitKind::Task:
            return texts.start_with_task;
        case HitKind::Template:
            return texts.templates;
        case HitKind::File:
            break;
    }
    return texts.your_files;
}

}  // namespace

std::vector<SearchHit> collect_hits(std::string_view query, std::span<const TaskEntry> tasks,
                                    std::span<const TaskEntry> presets,
                                    std::span<const TaskEntry> templates,
                                    std::span<const fs::path> files) {
    std::vector<SearchHit> hits;
    add_entries(query, tasks, HitKind::Task, hits);
    // Presets and templates are joined before scoring so that they are ranked together under one
    // heading. A hit's `index` therefore counts through both: with three presets, index 3 is the
    // first template.
    std::vector<TaskEntry> offered(presets.begin(), presets.end());
    offered.insert(offered.end(), templates.begin(), templates.end());
    add_entries(query, offered, HitKind::Template, hits);
    add_files(query, files, hits);
    return hits;
}

fw::AnyElement render_results(std::vector<SearchHit> hits, const home::HomeTexts& texts,
                              const Look& look, OpenPath open, fw::Window& window, fw::App& app) {
    if (hits.empty()) {
        return ui::components::empty::empty_state("search-none", std::string(texts.nothing_found),
                                                  std::string(texts.nothing_found_hint),
                                                  "icons/search.svg")
            .render(window, app);
    }
    fw::Div list = fw::div().flex().flex_col().gap(2).mt(24);
    // Empty at the start, so it differs from whatever kind comes first and the first row gets a
    // heading too.
    std::optional<HitKind> previous;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SearchHit& hit = hits[i];
        if (hit.kind != previous) {
            list = std::move(list).child(
                ui::text_style::apply(fw::div()
                                          .pt(14)
                                          .pb(6)
                                          .px(8)
                                          .text_color(look.text_muted)
                                          .child(std::string(heading_of(hit.kind, texts))),
                                      {12, 16, 600}));
            previous = hit.kind;
        }
        // File hits are collected with an empty icon and share this one.
        const std::string icon =
            hit.kind == HitKind::File ? std::string("icons/file-text.svg") : std::string(hit.icon);
        EntryAction action = hit.action;
        if (hit.kind == HitKind::File) {
            // add_files sets `path` on each File hit, which makes the dereference valid; a File
            // hit built elsewhere must set it too. The path is copied into the action because
            // `hits` is gone once this function returns.
            action = [open, path = *hit.path](fw::Window& w, fw::App& a) { open(path, w, a); };
        }
        // icon_row copies the title for the screen reader before the later child call moves it
        // into the visible text, so that order must stay. The title does not shrink; the subtitle
        // gives up its room first and ends in an ellipsis.
        fw::Div row =
            icon_row(fw::Role::Button, hit.title, 44, icon, look.text_muted)
                .hover([bg = look.hover](fw::StyleLayer s) { return std::move(s).bg(bg); })
                .child(ui::text_style::apply(
                    fw::div().flex_shrink_0().text_color(look.text).child(std::move(hit.title)),
                    {13, 18, 600}))
                .child(ui::text_style::apply(fw::div()
                                                 .min_w(0)
                                                 .overflow_hidden()
                                                 .whitespace_nowrap()
                                                 .text_ellipsis()
                                                 .text_color(look.text_muted)
                                                 .child(std::move(hit.subtitle)),
                                             {12, 16, 400}));
        // The id uses the position in the whole list, since `index` starts again in each group and
        // would give two rows the same id and focus handle.
        list = std::move(list).child(
            clickable(std::move(row), fw::ElementId("hit", i), look, std::move(action), window));
    }
    return fw::into_any_element(std::move(list));
}

}  // namespace shell::home::search
