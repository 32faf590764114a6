#pragma once
// The start screen: the view the main window shows while no document is
// open. A side bar (the application, the tabs, Settings) and a scrolling
// main column (a header with the search field, then the current tab). What
// is particular to the product comes from its `ProductContent`; what the
// screen needs of the program around it comes through `StartHost`.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shell/start/file_status.hpp"
#include "app/shell/start/navigation.hpp"
#include "app/shell/start/product_content.hpp"
#include "app/shell/start/welcome.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"

namespace shell::home {

// The Learn tab as the program hands it over: the learn panel's view, its
// state and its search input.
struct LearnTab {
    fw::AnyElement view;
    // A guide is open: the tab shows no header of its own.
    bool guide_open = false;
    // The panel's own search input, shown in the tab's header.
    std::optional<fw::Entity<fw::pack::TextInputState>> search;
};

// What the start screen asks of the program around it.
class StartHost {
public:
    virtual ~StartHost() = default;
    // None: the screen is empty.
    virtual const ProductContent* product_content(fw::App& app) = 0;
    virtual void open_settings(fw::App& app) = 0;
    // Whether there are guides to learn from: the Learn tab shows only then.
    virtual bool has_guides(fw::App& app) = 0;
    // The learn panel laid out for a content width.
    virtual std::optional<LearnTab> learn_panel(float content_width, fw::Window& window,
                                                fw::App& app) = 0;
};

// A recent file's picture in the making or made, for the file status it
// was made from.
struct RecentThumbnail {
    enum class State : std::uint8_t { Pending, Ready, Failed };
    FileStatus status;
    State state = State::Pending;
    std::optional<fw::Image> picture;
};

// The content width the screen plans for at a screen width: the main
// column without the 248 px side bar, at most 1080 px and at least 320 px,
// less its 40 px padding on each side.
float content_width(float screen_width);
// Columns of the task and recent grids (4, 3, 2) and of the New row
// (5, 4, 2) at a content width.
std::uint16_t card_columns(float content_width);
std::uint16_t tile_columns(float content_width);
// Columns of the Samples tab: 3 from 760 px on, else 2.
std::uint16_t sample_columns(float content_width);

// Asks for files to open (several, no folders) and hands the chosen ones to
// the product content in the window that asked; a cancelled or failed
// prompt or a window gone by then does nothing.
void prompt_open_files(std::shared_ptr<StartHost> host, fw::Window& window, fw::App& app);

namespace view {

class StartScreen {
public:
    StartScreen(fw::Context<StartScreen>& cx, std::shared_ptr<StartHost> host);
    // The screen's one entry point for the main window: the entity its
    // root view shows as a child view while no document is open.
    static fw::Entity<StartScreen> create(fw::App& app, std::shared_ptr<StartHost> host);

    fw::AnyElement render(fw::Window& window, fw::Context<StartScreen>& cx);

    // Gives the keyboard focus to the screen in its next frame (the editor
    // asks once it has made the screen, before any window may show it).
    void take_focus(fw::Context<StartScreen>& cx);

    // The stored status of a recent file; the first lookup of a path
    // starts its background probe.
    FileStatus file_status(const std::filesystem::path& path, fw::Context<StartScreen>& cx);
    // A probe's answer.
    void store_file_status(const std::filesystem::path& path, FileStatus status,
                           fw::Context<StartScreen>& cx);
    // A thumbnail job's result, kept only while its entry still records the
    // status the job started from.
    void store_thumbnail(const std::filesystem::path& path, FileStatus started_from,
                         std::optional<fw::Image> picture, fw::Context<StartScreen>& cx);
    // What showing a tab does to the search: the navigation clears it; the
    // search keys (Ctrl+F, Ctrl+K) keep what was typed.
    enum class Query : std::uint8_t { Cleared, Kept };
    // Shows `tab`, at the top when it is another.
    void switch_to(Tab tab, Query query, fw::Context<StartScreen>& cx);

    Tab tab = Tab::Home;
    bool show_all_tasks = false;
    bool show_all_recent = false;
    // The welcome sheet's start choice until Start: the advanced mode.
    bool welcome_choice = false;
    fw::Entity<fw::pack::TextInputState> search;
    // The first start's tour over the screen.
    fw::Entity<ui::chrome::tour::Tour> tour;
    // The search field's placeholder in the current language, so that a
    // change of language shows at once.
    std::string search_placeholder() const;
    // Whether the product offers files to search besides its tasks.
    bool offers_files = true;
    fw::ScrollHandle content_scroll;
    std::shared_ptr<float> measured_width = std::make_shared<float>(1200.0f);
    std::optional<fw::Instant> last_refresh;
    std::unordered_map<std::filesystem::path, RecentThumbnail, PathHash> recent_thumbnails;
    // Each sample's picture, made the first time its card is drawn; none
    // when it could not be made.
    std::unordered_map<std::string, std::optional<fw::Image>> sample_thumbnails;
    FileStatusCache file_statuses;

private:
    struct Frame;
    void start_probe(const std::filesystem::path& path, fw::Context<StartScreen>& cx);
    void refresh_statuses(fw::Context<StartScreen>& cx);
    std::optional<fw::Image> thumbnail_for(const std::filesystem::path& path, FileStatus status,
                                           ThumbnailReader reader, fw::Context<StartScreen>& cx);

    fw::AnyElement welcome_sheet(const ProductContent& content, fw::Window& window,
                                 fw::Context<StartScreen>& cx);
    // Start or Skip on the welcome sheet: `welcomed` set, the mode chosen
    // on Start, the focus back on the screen.
    void finish_welcome(WelcomeEnd end, fw::Window& window, fw::Context<StartScreen>& cx);
    fw::AnyElement side_bar(const Frame& frame, fw::Window& window, fw::Context<StartScreen>& cx);
    fw::AnyElement header(const Frame& frame, fw::Window& window, fw::Context<StartScreen>& cx);
    fw::AnyElement body(Frame& frame, fw::Window& window, fw::Context<StartScreen>& cx);
    fw::AnyElement home_tab(Frame& frame, fw::Window& window, fw::Context<StartScreen>& cx);
    fw::AnyElement recent_section(Frame& frame, fw::Window& window, fw::Context<StartScreen>& cx);
    // See all (when more than `fits` files), Clear, and Open….
    fw::Div recent_buttons(const Frame& frame, std::size_t fits, fw::Context<StartScreen>& cx);
    // The card of the i-th recent file, with its picture, name, folder and
    // date.
    fw::AnyElement recent_card(const Frame& frame, std::size_t i, float picture_height,
                               std::int64_t now, fw::Window& window, fw::Context<StartScreen>& cx);
    fw::AnyElement templates_tab(Frame& frame, fw::Window& window, fw::App& app);
    fw::AnyElement samples_tab(Frame& frame, fw::Window& window);
    const std::optional<fw::Image>& sample_thumbnail(const Sample& sample);
    // The card of a recent file with its right-click menu: open, show in
    // the file manager, remove from the list.
    fw::AnyElement context_menu_for_card(fw::AnyElement card, const fw::ElementId& id,
                                         const std::filesystem::path& path) const;

    std::shared_ptr<StartHost> host_;
    fw::FocusHandle focus_;
    bool focus_asked_ = false;
};

}  // namespace view

}  // namespace shell::home
