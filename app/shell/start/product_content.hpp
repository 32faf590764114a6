#pragma once
// What a product shows and starts on the generic start screen: its icon and
// colour, the word for its craft, its tasks, new-file presets, templates and
// samples, the recent files it keeps, and the ways it opens files. Every
// operation builds its answer afresh from the current language; the screen
// asks on every render and owns what it gets.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/window.hpp"
#include "framework/view/color.hpp"

namespace shell::home {

// What activating an entry does: it hands the application a deferred step.
using EntryAction = std::function<void(fw::Window&, fw::App&)>;

// One entry of the task list, the "New" row or the templates.
struct TaskEntry {
    std::string id;  // unique within its list; element ids are built from it
    std::string title;
    std::string summary;
    std::string keywords;  // extra search words, single blanks between them
    EntryAction action;
    std::string_view icon;  // an asset path, "icons/mic.svg"
};

// One built-in sample file. Its sound is the product's to make; opening
// one shows it as a new document, so the built-in file never changes.
struct Sample {
    std::string id;  // also how a guide names its practice file
    std::string title;
    std::string summary;
    std::string length_label;            // may be empty
    std::span<const std::byte> picture;  // JPEG
    bool contain_picture = false;
};

// The bytes of a recent file's picture, or none.
using ThumbnailReader = std::optional<std::vector<std::byte>> (*)(const std::filesystem::path&);

class ProductContent {
public:
    virtual ~ProductContent() = default;

    virtual std::string_view icon() const = 0;
    virtual fw::Hsla product_colour(fw::App& app) const = 0;
    virtual std::string craft() const = 0;
    virtual std::vector<TaskEntry> tasks() const = 0;
    virtual std::vector<TaskEntry> new_presets() const = 0;
    // The "Custom" tile's action and its detail line; none: no such tile,
    // and the start screen's own "Any size".
    virtual std::optional<EntryAction> custom_new() const = 0;
    virtual std::optional<std::string> custom_new_detail() const = 0;
    virtual std::vector<TaskEntry> templates() const = 0;
    virtual std::vector<Sample> samples() const = 0;
    // Opens the sample as a new document, in a deferred step.
    virtual void open_sample(const Sample& sample, fw::Window& window, fw::App& app) const = 0;
    virtual std::span<const std::string_view> open_extensions() const = 0;
    // Newest first.
    virtual std::vector<std::filesystem::path> recent_files(fw::App& app) const = 0;
    virtual void forget_recent(const std::filesystem::path& path, fw::App& app) const = 0;
    // Empties the recent list; none: the list cannot be cleared.
    virtual std::optional<EntryAction> clear_recent() const { return std::nullopt; }
    virtual void open_paths(std::vector<std::filesystem::path> paths, fw::Window& window,
                            fw::App& app) const = 0;
    virtual ThumbnailReader thumbnail_reader() const = 0;
    virtual bool onboarding() const = 0;
    virtual std::optional<std::string> home_subtitle() const { return std::nullopt; }
    virtual bool use_brand_logo() const { return false; }

    // Whether a dropped file can be opened: its name's extension (after a
    // last dot that is not the name's first character) is one of
    // `open_extensions`, ASCII letters compared without case.
    virtual bool can_open(const std::filesystem::path& path) const;
};

// The general rule of `can_open` over a list of extensions.
bool has_extension_of(const std::filesystem::path& path, std::span<const std::string_view> list);

}  // namespace shell::home
