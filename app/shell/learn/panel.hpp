#pragma once
// The learn panel: the guide list (browse or search) or one open guide.
// The editor keeps two: a large one that the start screen hosts (it draws
// the search box above and scrolls), and a compact side panel that draws
// its own search field and scrolls itself. `LearnPanel::create` is the one
// entry point; a host embeds the entity as a child view.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/learn/guide.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/image.hpp"

namespace shell::learn {

enum class Presentation : std::uint8_t { Compact, Large };

class LearnPanel {
public:
    static fw::Entity<LearnPanel> create(fw::App& app,
                                         Presentation presentation = Presentation::Compact);

    fw::AnyElement render(fw::Window& window, fw::Context<LearnPanel>& cx);

    // Marks the guide read (saving the shared set when it grows), shows it
    // and scrolls to the top.
    void open_guide(std::string_view id, fw::Context<LearnPanel>& cx);
    // Back to the list.
    void close_guide(fw::Context<LearnPanel>& cx);
    // The guide's picture fitted into 480 × 480, decoded once per guide id;
    // none without bytes or when they do not decode (remembered too).
    std::optional<fw::Image> picture(const learn::Guide& guide, fw::App& app);

    // The open guide; none shows the list.
    std::optional<learn::SharedText> current;
    fw::Entity<fw::pack::TextInputState> search;
    fw::ScrollHandle scroll;
    bool large = false;
    // The width the host gives the content; a host that never sets it
    // leaves the panel wide.
    float width = std::numeric_limits<float>::max();
    // How many pictures were decoded, for the cache's tests.
    std::uint32_t decodes = 0;

private:
    LearnPanel(fw::Entity<fw::pack::TextInputState> input) : search(std::move(input)) {}

    fw::AnyElement render_list(const std::vector<learn::Guide>& guides, fw::Window& window,
                               fw::Context<LearnPanel>& cx);
    fw::AnyElement render_guide(const learn::Guide& guide, const std::vector<learn::Guide>& guides,
                                fw::Window& window, fw::Context<LearnPanel>& cx);

    std::map<std::string, std::optional<fw::Image>, std::less<>> pictures_;
    fw::Subscription search_changed_;
};

}  // namespace shell::learn

namespace shell::learn {

using PanelRef = fw::WeakEntity<shell::learn::LearnPanel>;

// The layout of the list for a panel: grid columns and whether cards are
// compact, and the tile columns of "Start here".
struct ListLayout {
    std::uint16_t columns = 1;
    bool compact = true;
};
ListLayout list_layout(bool large, float width);
std::uint16_t tile_columns(bool large, float width, std::size_t guides);

struct MetaItem {
    std::string icon;
    std::string text;
};
// Reading time (words / 160, rounded up, at least a minute), then the
// number of steps when there are any.
std::vector<MetaItem> guide_meta(const Guide& guide);

fw::AnyElement meta_row(const std::vector<MetaItem>& items, bool read, fw::App& app);
fw::AnyElement picture_frame(const std::optional<fw::Image>& picture, fw::App& app);
fw::AnyElement section_header(std::string title, std::optional<fw::AnyElement> trailing, bool first,
                              fw::App& app);
fw::AnyElement guide_card(const Guide& guide, const std::optional<fw::Image>& picture, bool read,
                          bool compact, const PanelRef& panel, fw::Window& window, fw::App& app);

// Focusable under "learn-" + id, named by the title; a click, or Enter or
// Space without modifiers, opens the guide in the panel.
fw::Div make_openable(fw::Div element, const Guide& guide, const PanelRef& panel,
                      fw::Window& window, fw::App& app);

enum class Direction : std::uint8_t { Previous = 0, Next = 1 };
fw::AnyElement render_neighbour_link(fw::ElementId id, std::string caption, const Guide& neighbour,
                                     Direction direction, const PanelRef& panel, fw::Window& window,
                                     fw::App& app);

}  // namespace shell::learn
