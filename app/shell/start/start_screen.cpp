/*
 * Draws the start screen and holds what it keeps between frames, such as the tab, the search
 * input, file statuses and thumbnails. Each render gathers the product's content into one `Frame`
 * and builds the side bar, the header and the body from it, in that order. File probes and the
 * recent files' thumbnails are made in the background; their results come back through a weak
 * reference, are stored, and ask for a new frame when something changed. Handlers that need the
 * product ask the host for it again when they run, because it may be null by then.
 */
#include "app/shell/start/start_screen.hpp"

#include <algorithm>
#include <chrono>

#include "app/i18n/text.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/learn/active_guide.hpp"
#include "app/shell/start/cards.hpp"
#include "app/shell/start/date_label.hpp"
#include "app/shell/start/search.hpp"
#include "app/shell/start/search_field.hpp"
#include "app/shell/start/texts.hpp"
#include "app/shell/start/thumbnail.hpp"
#include "app/shell/start/welcome.hpp"
#include "app/ui/chrome/toast/toast.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/empty/empty_state.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "base/utf8.hpp"
#include "framework/pack/menu.hpp"

#include <fmt/format.h>

namespace shell::home {

namespace fs = std::filesystem;

namespace {

// Used twice: `side_bar` sets it on the bar and `content_width` takes it off the screen's width.
// With two different values the column counts would be chosen for a width the page does not have.
constexpr float SIDE_BAR_WIDTH = 248;
constexpr float MAX_COLUMN_WIDTH = 1080;
constexpr float MIN_COLUMN_WIDTH = 320;
constexpr float COLUMN_PADDING = 40;
// Two full rows in a grid of four columns; with three columns the last row holds two cards.
constexpr std::size_t TASKS_SHOWN = 8;
// The least time between two rounds of probes over the recent files; see `refresh_statuses`.
constexpr auto STATUS_REFRESH = std::chrono::seconds(2);

std::string_view trimmed(std::string_view text) {
    return base::utf8::trim(text);
}

// Wall-clock time, because it is set against the files' modification times when the cards are
// dated.
std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Bytes that are not valid UTF-8 are replaced, as the result is drawn and given to screen readers.
// It is for display only: after a replacement it no longer names the file.
std::string name_of(const fs::path& path) {
    return base::utf8::replace_invalid(path.filename().string());
}

// The text after the last dot that is not the name's first character, in
// upper case; empty when there is none.
std::string extension_label(const std::string& name) {
    // `song.final.wav` gives `WAV`; `.profile` and `notes` give nothing, and `notes.` ends up
    // empty as well.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    std::string extension = name.substr(dot + 1);
    // Only ASCII letters change, so the bytes of a multi-byte character pass through whole.
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return extension;
}

// The last folder alone: `/music/demo/a.wav` gives `demo`. A file directly in the root, or a path
// without a folder, gives an empty string.
std::string folder_of(const fs::path& path) {
    return base::utf8::replace_invalid(path.parent_path().filename().string());
}

}  // namespace

// The room for the page inside the column's padding. A screen 1000 wide gives 1000 - 248 - 80 =
// 672. From 1328 upwards the result stays at 1000, and from 568 downwards at 240.
float content_width(float screen_width) {
    return std::clamp(screen_width - SIDE_BAR_WIDTH, MIN_COLUMN_WIDTH, MAX_COLUMN_WIDTH) -
           2 * COLUMN_PADDING;
}

// The limits are content widths, not screen widths: four columns need 760, which is a screen of
// 1088.
std::uint16_t card_columns(float width) {
    return width >= 760 ? 4 : width >= 520 ? 3 : 2;
}

// Has the same limits as `card_columns`, with one column more in the two wider steps.
std::uint16_t tile_columns(float width) {
    return width >= 760 ? 5 : width >= 520 ? 4 : 2;
}

std::uint16_t sample_columns(float width) {
    return width >= 760 ? 3 : 2;
}

// Returns at once; the rest runs when the file chooser is answered. The window is kept as a handle
// and the product is asked for only afterwards, since either may have gone while the chooser was
// open.
void prompt_open_files(std::shared_ptr<StartHost> host, fw::Window& window, fw::App& app) {
    app.spawn([host = std::move(host), asking = window.handle()](fw::AsyncApp cx) -> fw::Task<> {
           auto chosen = co_await cx.app().prompt_for_paths(
               {.files = true,
                .directories = false,
                .multiple = true,
                .label = std::string(home::HomeTexts::current().open)});
           // The list comes inside two wrappers. Either may be empty, and so may the list itself;
           // in each case nothing is opened.
           if (!chosen || !*chosen || (*chosen)->empty()) {
               co_return;
           }
           (void)asking.update(cx, [&](fw::Window& in, fw::App& a) {
               if (const ProductContent* content = host->product_content(a)) {
                   content->open_paths(std::move(**chosen), in, a);
               }
           });
       })
        .detach();
}

namespace view {

namespace {

// What `handle_key` did with a key. `Taken` makes the root element stop the event, while `Passed`
// lets it travel on.
enum class KeyUse : std::uint8_t { Taken, Passed };

// `inner` in a box that records its bounds for the tour's coach marks
// every frame under `name`.
// The four coach marks of the first start's tour, in the current language.
std::vector<ui::chrome::tour::TourStep> tour_steps() {
    const auto& texts = home::HomeTexts::current();
    const auto shared = [](std::string_view text) {
        return std::make_shared<const std::string>(text);
    };
    // The first text of each step is the name of a `tour::anchor` in this screen, so a renamed
    // anchor must be renamed here too. The steps run in this order.
    return {{shared("start-tasks"), shared(texts.start_with_task), shared(texts.tour_tasks)},
            {shared("start-new"), shared(texts.tour_new_title), shared(texts.tour_new)},
            {shared("start-recent"), shared(texts.tour_recent_title), shared(texts.tour_recent)},
            {shared("start-search"), shared(texts.tour_search_title), shared(texts.tour_search)}};
}

// The screen's own keys, after the focused element inside it had them.
KeyUse handle_key(const fw::Keystroke& key, fw::Entity<StartScreen> screen,
                  const std::shared_ptr<StartHost>& host, fw::Window& window, fw::App& app) {
    const fw::Modifiers& mods = key.mods;
    // Every combination with Control is settled inside this branch, so Control with Tab does not
    // move the focus here. Adding Shift passes the key on, whatever the letter.
    if (mods.control) {
        if (mods.shift) {
            return KeyUse::Passed;
        }
        if (key.key == "f" || key.key == "k") {
            screen.update(app, [&](StartScreen& s, fw::Context<StartScreen>& cx) {
                // The search field is built only on the Home tab or during a search, so Home has
                // to be chosen for the field to be there to focus. `Kept` leaves a query already
                // typed in place.
                s.switch_to(Tab::Home, StartScreen::Query::Kept, cx);
                fw::focus(window, s.search.read(cx.app()).focus_handle());
            });
            return KeyUse::Taken;
        }
        if (key.key == "o") {
            prompt_open_files(host, window, app);
            return KeyUse::Taken;
        }
        return KeyUse::Passed;
    }
    if (key.key == "tab") {
        if (mods.shift) {
            fw::focus_prev(window);
        } else {
            fw::focus_next(window);
        }
        return KeyUse::Taken;
    }
    // Escape does one thing per press: it first empties the field, then, with the field empty,
    // ends an active guide, and otherwise is passed on. The test reads the untrimmed text, so a
    // field with only spaces is emptied too.
    if (key.key == "escape" && !mods.shift) {
        if (!screen.read(app).search.read(app).text().empty()) {
            screen.update(app, [](StartScreen& s, fw::Context<StartScreen>& cx) {
                s.search.update(cx.app(), [](fw::pack::TextInputState& input,
                                             fw::Context<fw::pack::TextInputState>& inner) {
                    input.set_text("", inner);
                });
                cx.notify();
            });
            return KeyUse::Taken;
        }
        if (learn::active_guide(app) != nullptr) {
            learn::end_active_guide(app);
            return KeyUse::Taken;
        }
    }
    return KeyUse::Passed;
}

// Opens the dropped files the product can open; says so when it can open
// none of them.
auto open_dropped(std::shared_ptr<StartHost> host) {
    return [host = std::move(host)](const std::vector<fs::path>& paths, fw::Point, fw::Window& w,
                                    fw::App& a) {
        // Looked up at the moment of the drop, not when the handler was made; without a product
        // the drop is ignored.
        const ProductContent* dropped_on = host->product_content(a);
        if (dropped_on == nullptr) {
            return;
        }
        // A mixed drop opens what it can and says nothing about the rest: of three files with one
        // the product refuses, two are opened. The message is kept for a drop that leaves nothing.
        std::vector<fs::path> openable;
        std::ranges::copy_if(paths, std::back_inserter(openable),
                             [&](const fs::path& p) { return dropped_on->can_open(p); });
        if (openable.empty()) {
            ui::chrome::toast::show({.text = std::make_shared<const std::string>(
                                         home::HomeTexts::current().cannot_open_dropped),
                                     .sticky = ui::chrome::toast::Sticky::No,
                                     .action = std::nullopt},
                                    a);
            return;
        }
        dropped_on->open_paths(std::move(openable), w, a);
    };
}

// The measuring layer: its bounds are the root's, and a width that changed
// by more than half a pixel plans the next frame.
fw::Div width_measure(std::shared_ptr<float> width_cell) {
    // Absolute, so that it takes no room in the root's row. It fills the root because the root is
    // `relative`.
    return fw::div().absolute().inset_0().child(
        fw::canvas(
            [width_cell = std::move(width_cell)](fw::Bounds bounds, fw::Window& w, fw::App&) {
                // The frame that notices a new width was still laid out for the old one; the cell
                // is read again by the next `render`. The tolerance keeps small rounding
                // differences from asking for frame after frame.
                if (std::abs(bounds.size.width - *width_cell) > 0.5f) {
                    *width_cell = bounds.size.width;
                    w.refresh();
                }
            },
            [](fw::Bounds, fw::Window&, fw::App&) {})
            .size_full());
}

// The scrolling column beside the side bar: the header and the tab's page.
fw::Div main_column(fw::AnyElement top, fw::AnyElement page, bool welcoming,
                    const fw::ScrollHandle& scroll) {
    // The zero basis and zero minimum let the column take just the room beside the side bar,
    // however wide its content would like to be. The scroll area spans that whole room, and only
    // the inner box is held to the maximum width and centred.
    return fw::div()
        .id("start-main")
        // What the welcome overlay covers is not there for a screen reader
        // while it shows.
        .a11y_hidden(welcoming)
        .flex_grow(1)
        .flex_shrink(1)
        .flex_basis(0)
        .min_w(0)
        .h_full()
        .overflow_y_scroll()
        .track_scroll(scroll)
        .child(fw::div()
                   .w_full()
                   .max_w(MAX_COLUMN_WIDTH)
                   .mx_auto()
                   .pt(36)
                   .px(COLUMN_PADDING)
                   .pb(COLUMN_PADDING)
                   .flex_col()
                   .child(std::move(top))
                   .child(std::move(page)));
}

}  // namespace

// What one render has worked out before it builds elements.
struct StartScreen::Frame {
    // Borrowed from the host for this render only. Handlers run later and must not capture it.
    const ProductContent& content;
    Look look;
    fw::Hsla colour;
    const home::HomeTexts& texts;
    // Trimmed, and used only to tell whether it is empty. Spaces alone leave it empty while the
    // field still holds text, so the header also looks at the field itself before it shows the
    // placeholder.
    std::string query;
    bool searching;
    // Worked out from the width measured in an earlier frame.
    float width;
    // `home_tab` moves this list into the task cards, so nothing may read it after that in the
    // same render.
    std::vector<TaskEntry> tasks;
    std::vector<TaskEntry> presets;
    std::vector<TaskEntry> templates;
    std::vector<Sample> samples;
    std::vector<fs::path> recent;  // without the missing files
    // Null until `render` has filtered the recent files; it is set before the body, which uses it,
    // is built.
    ThumbnailReader reader;
    bool welcoming;  // the welcome overlay covers the screen
};

StartScreen::StartScreen(fw::Context<StartScreen>& cx, std::shared_ptr<StartHost> host)
    : search(fw::pack::TextInputState::create(cx.app())),
      tour(ui::chrome::tour::Tour::create(cx.app())),
      host_(std::move(host)),
      focus_(fw::FocusHandle::create()) {
    // With no product yet the screen counts as offering files, and the placeholder names the wider
    // search.
    const ProductContent* content = host_->product_content(cx.app());
    offers_files =
        content == nullptr || !content->new_presets().empty() || !content->templates().empty();
}

std::string StartScreen::search_placeholder() const {
    const home::HomeTexts& texts = home::HomeTexts::current();
    return std::string(offers_files ? texts.search_all : texts.search_tasks);
}

fw::Entity<StartScreen> StartScreen::create(fw::App& app, std::shared_ptr<StartHost> host) {
    return app.new_entity<StartScreen>(
        [&](fw::Context<StartScreen>& cx) { return StartScreen(cx, std::move(host)); });
}

// Only leaves a request, as there is no window here to move the focus in. The next `render`
// carries it out.
void StartScreen::take_focus(fw::Context<StartScreen>& cx) {
    focus_asked_ = true;
    cx.notify();
}

// Never waits for the disk: it returns what the cache knows now, which may still be `Pending`, and
// starts a probe only when the cache asks for one. The answer arrives later through
// `store_file_status`.
FileStatus StartScreen::file_status(const fs::path& path, fw::Context<StartScreen>& cx) {
    const auto found = file_statuses.status(path);
    if (found.start_probe) {
        start_probe(path, cx);
    }
    return found.status;
}

// The disk is read on a background thread, because a slow drive would otherwise hold up drawing.
// The waiting task holds the screen weakly, so a probe does not keep it alive, and an answer that
// comes after it is gone is dropped.
void StartScreen::start_probe(const fs::path& path, fw::Context<StartScreen>& cx) {
    auto probe = cx.app().background().spawn([path] { return probe_file_status(path); });
    cx.spawn([path, probe = std::move(probe)](fw::WeakEntity<StartScreen> self,
                                              fw::AsyncApp app) mutable -> fw::Task<> {
          const FileStatus status = co_await std::move(probe);
          (void)self.update(app, [&](StartScreen& screen, fw::Context<StartScreen>& inner) {
              screen.store_file_status(path, status, inner);
          });
      }).detach();
}

// The cache decides both follow-ups: whether the file must be probed once more and whether the
// answer is news. An unchanged status asks for no frame, so the repeated probes of a quiet list
// cause no redraws.
void StartScreen::store_file_status(const fs::path& path, FileStatus status,
                                    fw::Context<StartScreen>& cx) {
    const auto answered = file_statuses.answer(path, status);
    if (answered.probe_again) {
        start_probe(path, cx);
    }
    if (answered.changed) {
        cx.notify();
    }
}

// There is no timer behind this; it runs on each render and usually returns early. With renders at
// 0, 1.5 and 2.5 seconds, probes start at 0 and at 2.5.
void StartScreen::refresh_statuses(fw::Context<StartScreen>& cx) {
    const fw::Instant now = cx.app().now();
    // A time before the stored one counts as too early, and testing for it first means the
    // subtraction is done only when `now` is not behind.
    if (last_refresh && (now < *last_refresh || now - *last_refresh < STATUS_REFRESH)) {
        return;
    }
    last_refresh = now;
    for (const fs::path& path : file_statuses.request_all()) {
        start_probe(path, cx);
    }
}

// Returns at once with the best picture at hand and starts a background job when the file needs a
// new one. An entry remembers the file status it was made from, and comparing that with the
// current status tells whether it still holds.
std::optional<fw::Image> StartScreen::thumbnail_for(const fs::path& path, FileStatus status,
                                                    ThumbnailReader reader,
                                                    fw::Context<StartScreen>& cx) {
    auto found = recent_thumbnails.find(path);
    auto ready_picture = [&]() -> std::optional<fw::Image> {
        if (found != recent_thumbnails.end() &&
            found->second.state == RecentThumbnail::State::Ready) {
            return found->second.picture;
        }
        return std::nullopt;
    };
    // A pending status says nothing about the file's content, so no job is started from it. An
    // older picture stays up in the meantime.
    if (status.kind == FileStatus::Kind::Pending) {
        return ready_picture();
    }
    // An equal status means the file has not changed. This also covers entries whose job is still
    // running or has failed: they show no picture, but the file is not read again on every frame.
    if (found != recent_thumbnails.end() && found->second.status == status) {
        return ready_picture();
    }
    // No entry, or the file changed since: this frame still shows the old
    // picture, the next ones the placeholder until the new one is made.
    std::optional<fw::Image> shown = ready_picture();
    // Written before the job starts, so that the next render finds this status and does not start
    // a second job. It replaces the old picture, so `shown` must have been copied first.
    recent_thumbnails[path] = RecentThumbnail{.status = status, .picture = std::nullopt};
    // Reading the file and making the thumbnail both happen off the UI thread. The job has its own
    // copies of the path and the reader and touches nothing of the screen.
    auto job = cx.app().background().spawn([path, reader]() -> std::optional<fw::Image> {
        if (auto bytes = reader(path)) {
            return make_thumbnail(*bytes);
        }
        return std::nullopt;
    });
    // The status travels with the job, so that `store_thumbnail` can tell which state of the file
    // the picture belongs to.
    cx.spawn([path, status, job = std::move(job)](fw::WeakEntity<StartScreen> self,
                                                  fw::AsyncApp app) mutable -> fw::Task<> {
          std::optional<fw::Image> picture = co_await std::move(job);
          (void)self.update(app, [&](StartScreen& screen, fw::Context<StartScreen>& inner) {
              screen.store_thumbnail(path, status, std::move(picture), inner);
          });
      }).detach();
    return shown;
}

void StartScreen::store_thumbnail(const fs::path& path, FileStatus started_from,
                                  std::optional<fw::Image> picture, fw::Context<StartScreen>& cx) {
    auto found = recent_thumbnails.find(path);
    // Turns away late results. No entry means the file has left the recent list; another status
    // means it changed after this job began and a newer job has taken over. If a file is saved
    // while its first job runs, only the second job's picture is stored, whichever finishes first.
    if (found == recent_thumbnails.end() || found->second.status != started_from) {
        return;
    }
    // No picture, whether the reader found none or the thumbnail could not be made, is recorded as
    // `Failed`. `thumbnail_for` then leaves the file alone until its status changes.
    found->second.state = picture ? RecentThumbnail::State::Ready : RecentThumbnail::State::Failed;
    found->second.picture = std::move(picture);
    cx.notify();
}

void StartScreen::switch_to(Tab chosen, Query query, fw::Context<StartScreen>& cx) {
    // Side bar clicks come with `Cleared`: as long as a query is there, the body shows hits on
    // every tab, and choosing another one would seem to do nothing.
    if (query == Query::Cleared) {
        search.update(cx.app(), [](fw::pack::TextInputState& input,
                                   fw::Context<fw::pack::TextInputState>& inner) {
            input.set_text("", inner);
        });
    }
    // The tabs share one scroll handle, so a new tab has to be put back to the top. Choosing the
    // current tab again keeps its place.
    if (chosen != tab) {
        content_scroll.set_offset({0, 0});
    }
    tab = chosen;
    cx.notify();
}

fw::AnyElement StartScreen::render(fw::Window& window, fw::Context<StartScreen>& cx) {
    const ProductContent* content = host_->product_content(cx.app());
    // Without a product the screen is a bare box that takes no keys or drops and measures nothing.
    if (content == nullptr) {
        return fw::into_any_element(fw::div());
    }
    Frame frame{.content = *content,
                .look = current_look(cx.app()),
                .colour = content->product_colour(cx.app()),
                .texts = home::HomeTexts::current(),
                .query = std::string(trimmed(search.read(cx.app()).text())),
                .searching = false,
                .width = content_width(*measured_width),
                .tasks = content->tasks(),
                .presets = content->new_presets(),
                .templates = content->templates(),
                .samples = content->samples(),
                .recent = {},
                .reader = nullptr,
                .welcoming = content->onboarding() && !settings::app_part(cx.app()).shell.welcomed};
    // A field holding only spaces does not count as a search, so the tab's page stays.
    frame.searching = !frame.query.empty();
    const bool welcoming = frame.welcoming;

    const std::vector<fs::path> recent = content->recent_files(cx.app());
    // Both caches are cut down to the present list first, so they do not keep growing as files
    // come and go.
    retain_paths(recent_thumbnails, recent);
    file_statuses.retain(recent);
    refresh_statuses(cx);
    // Missing files are left out of this frame only; the editor's list still has them, and they
    // show again once a probe finds them. Files still `Pending` are kept, or the list would be
    // empty until the first answers arrive.
    for (const fs::path& path : recent) {
        if (file_status(path, cx).kind != FileStatus::Kind::Missing) {
            frame.recent.push_back(path);
        }
    }
    frame.reader = content->thumbnail_reader();

    // The exchange makes a request good for one frame. If the flag stayed set, each render would
    // pull the focus out of the search field.
    if (std::exchange(focus_asked_, false)) {
        fw::focus(window, focus_);
    }
    fw::AnyElement bar = side_bar(frame, window, cx);
    fw::AnyElement top = header(frame, window, cx);
    fw::AnyElement page = body(frame, window, cx);

    const Look& look = frame.look;
    fw::Div root =
        fw::div()
            .id("start-screen")
            .track_focus(focus_)
            .key_context("StartScreen")
            .relative()
            .size_full()
            .flex()
            .flex_row()
            .bg(look.background)
            .text_color(look.text)
            .drag_over([c = look.primary](fw::StyleLayer s) {
                return std::move(s).border(2).border_color(c);
            })
            .on_drop_paths(open_dropped(host_))
            .on_key_down([weak = cx.weak_self(), host = host_](const fw::KeyDownEvent& e,
                                                               fw::Window& w, fw::App& a) {
                // The handler holds the screen weakly, so a key that arrives after the screen is
                // gone does nothing.
                const std::optional<fw::Entity<StartScreen>> screen = weak.upgrade(a);
                if (screen && handle_key(e.keystroke, *screen, host, w, a) == KeyUse::Taken) {
                    fw::stop_propagation(w);
                }
            })
            .child(width_measure(measured_width))
            .child(std::move(bar))
            .child(main_column(std::move(top), std::move(page), welcoming, content_scroll));
    // Later children lie over earlier ones: the tour goes over the page, and the welcome sheet
    // over both.
    root = std::move(root).child(tour);
    if (welcoming) {
        root = std::move(root).child(welcome_sheet(*content, window, cx));
    }
    return fw::into_any_element(std::move(root));
}

fw::AnyElement StartScreen::welcome_sheet(const ProductContent& content, fw::Window& window,
                                          fw::Context<StartScreen>& cx) {
    auto weak = cx.weak_self();
    // The sheet is built anew on each render, so the choice made in it is kept in the screen's
    // `welcome_choice` and passed back in.
    return WelcomeSheet{
        .app_name = std::string(services::app().name),
        .craft = content.craft(),
        .icon = content.icon(),
        .product_colour = content.product_colour(cx.app()),
        .advanced = welcome_choice,
        .on_choose =
            [weak](bool advanced, fw::Window&, fw::App& a) {
                (void)weak.update(a, [&](StartScreen& s, fw::Context<StartScreen>& inner) {
                    s.welcome_choice = advanced;
                    inner.notify();
                });
            },
        .on_finish =
            [weak](WelcomeEnd end, fw::Window& w, fw::App& a) {
                (void)weak.update(a, [&](StartScreen& s, fw::Context<StartScreen>& inner) {
                    s.finish_welcome(end, w, inner);
                });
            }}
        .render(window, cx.app());
}

void StartScreen::finish_welcome(WelcomeEnd end, fw::Window& window, fw::Context<StartScreen>& cx) {
    const bool advanced = welcome_choice;
    // Every way of ending marks the welcome as done, so the next render leaves the sheet out. The
    // mode is written only for `Start`; any other end leaves the setting as it was.
    settings::change_app(cx.app(), [end, advanced](::Preferences& p) {
        p.shell.welcomed = true;
        if (end == WelcomeEnd::Start) {
            p.shell.mode = advanced ? settings::Mode::Advanced : settings::Mode::Simple;
        }
    });
    // The tour follows only a start in simple mode. It needs the Home tab with an empty query,
    // because that is where all four of its anchors are built.
    if (end == WelcomeEnd::Start && !advanced) {
        switch_to(Tab::Home, Query::Cleared, cx);
        tour.update(cx.app(),
                    [&](ui::chrome::tour::Tour& t, fw::Context<ui::chrome::tour::Tour>& inner) {
                        t.start(tour_steps(), window, inner);
                    });
        return;
    }
    // No tour takes over here, so the focus goes to the screen itself, where its keys are heard.
    take_focus(cx);
}

fw::AnyElement StartScreen::side_bar(const Frame& frame, fw::Window& window,
                                     fw::Context<StartScreen>& cx) {
    const Look& look = frame.look;
    const std::string_view app_name = services::app().name;
    // Built once per render and shared by all the tab entries below, which differ only in tab,
    // icon, label and count.
    NavContext nav{.current = tab,
                   .searching = frame.searching,
                   .switch_to =
                       [weak = cx.weak_self()](Tab chosen, fw::Window&, fw::App& a) {
                           (void)weak.update(
                               a, [&](StartScreen& screen, fw::Context<StartScreen>& inner) {
                                   screen.switch_to(chosen, Query::Cleared, inner);
                               });
                       },
                   .look = look};
    fw::Div bar =
        fw::div()
            .a11y_hidden(frame.welcoming)
            .w(SIDE_BAR_WIDTH)
            .h_full()
            .flex_shrink_0()
            .flex_col()
            .pt(16)
            .pb(16)
            .px(12)
            .gap(2)
            .bg(look.sidebar)
            .border_r(1)
            .border_color(look.border)
            .child(
                fw::div()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(12)
                    .pt(4)
                    .pb(20)
                    .px(8)
                    .child(icon_tile(frame.colour, frame.content.icon(), 40, 20, look))
                    .child(fw::div()
                               .min_w(0)
                               .flex_col()
                               .child(ui::text_style::apply(
                                   fw::div().text_color(look.text).child(std::string(app_name)),
                                   {15, 20, 600}))
                               .child(ui::text_style::apply(
                                   fw::div()
                                       .text_color(look.text_muted)
                                       .child(i18n::text::fill(frame.texts.version,
                                                               {{"version", services::VERSION}})),
                                   {12, 16, 400}))))
            .child(nav_item(nav, Tab::Home, "icons/house.svg", std::string(frame.texts.home),
                            std::nullopt, window));
    // Templates and Samples get an entry only when the product has some, so the bar holds no entry
    // for an empty page.
    if (!frame.templates.empty()) {
        bar = std::move(bar).child(nav_item(nav, Tab::Templates, "icons/layout-template.svg",
                                            std::string(frame.texts.templates), std::nullopt,
                                            window));
    }
    if (!frame.samples.empty()) {
        bar = std::move(bar).child(nav_item(nav, Tab::Samples, "icons/package.svg",
                                            std::string(frame.texts.samples), frame.samples.size(),
                                            window));
    }
    // This entry depends on the host and not on the product's content, as the guides and their
    // panel come from the host.
    if (host_->has_guides(cx.app())) {
        bar = std::move(bar).child(nav_item(nav, Tab::Learn, "icons/graduation-cap.svg",
                                            std::string(frame.texts.learn), std::nullopt, window));
    }
    fw::Div settings = icon_row(fw::Role::Button, std::string(frame.texts.settings), 36,
                                "icons/settings.svg", look.text_muted)
                           .hover([c = look.hover](fw::StyleLayer s) { return std::move(s).bg(c); })
                           .child(side_label(std::string(frame.texts.settings), 500, look));
    // The empty growing box takes up the spare height and pushes Settings to the bottom of the
    // bar.
    return fw::into_any_element(
        std::move(bar)
            .child(fw::div().flex_grow(1).flex_shrink(1).flex_basis(0))
            .child(clickable(
                std::move(settings), "nav-settings", look,
                [host = host_](fw::Window&, fw::App& a) { host->open_settings(a); }, window)));
}

fw::AnyElement StartScreen::header(const Frame& frame, fw::Window& window,
                                   fw::Context<StartScreen>& cx) {
    const Look& look = frame.look;
    const std::string_view app_name = services::app().name;
    // During a search this header shows on every tab, because it holds the field with the query.
    // Without it the query could not be edited.
    if (frame.searching || tab == Tab::Home) {
        const std::optional<std::string> product_subtitle = frame.content.home_subtitle();
        // Shows the shortcut that `handle_key` answers by moving the focus to this field.
        fw::Div hint = fw::div().child(ui::components::kbd::Kbd{
            .label = ui::components::kbd::format_keystroke("secondary-k"), .tint = std::nullopt});
        // The title asks for at least 260 and the field for 340, so with the gap of 24 they share
        // a line from a width of 624. Below that the field wraps under the title, and its maximum
        // width keeps it inside the column.
        return fw::into_any_element(
            fw::div()
                .flex()
                .flex_row()
                .flex_wrap()
                .items_end()
                .justify_between()
                .gap(24)
                .mb(4)
                .child(fw::div()
                           .flex_grow(1)
                           .flex_shrink(1)
                           .flex_basis(0)
                           .min_w(260)
                           .flex_col()
                           .gap(6)
                           .child(ui::text_style::apply(fw::div().text_color(look.text).child(
                                                            std::string(frame.texts.title)),
                                                        {30, 36, 700}))
                           .child(ui::text_style::apply(
                               fw::div()
                                   .text_color(look.text_muted)
                                   .child(product_subtitle ? *product_subtitle
                                                           : i18n::text::fill(frame.texts.subtitle,
                                                                              {{"app", app_name}})),
                               {14, 20, 400})))
                .child(ui::chrome::tour::anchor(
                    "start-search",
                    fw::div().child(
                        fw::div()
                            .id("start-search")
                            .w(340)
                            .max_w(fw::relative(1))
                            .child(search_field(
                                search, search_placeholder(),
                                frame.query.empty() && search.read(cx.app()).text().empty(),
                                fw::into_any_element(std::move(hint)), window, cx.app()))))));
    }
    switch (tab) {
        case Tab::Templates:
            return page_header(look, std::string(frame.texts.templates_title),
                               std::string(frame.texts.templates_subtitle), std::nullopt);
        case Tab::Samples:
            return page_header(look, std::string(frame.texts.samples_title),
                               std::string(frame.texts.samples_subtitle), std::nullopt);
        // Home has returned above, so only Learn goes on past the switch.
        case Tab::Learn:
        case Tab::Home:
            break;
    }
    auto panel = host_->learn_panel(frame.width, window, cx.app());
    // An open guide gets no header at all, which leaves the top of the page to the guide's own
    // view. `body` drops its top margin in the same case.
    if (!panel || panel->guide_open) {
        return fw::into_any_element(fw::div());
    }
    std::optional<fw::AnyElement> guide_search;
    if (panel->search) {
        const bool empty = panel->search->read(cx.app()).text().empty();
        // This input belongs to the Learn panel and not to the screen's `search`, so typing in it
        // does not turn the page into start screen results.
        guide_search = fw::into_any_element(
            fw::div()
                .w(300)
                .max_w(fw::relative(1))
                .child(search_field(*panel->search, std::string(frame.texts.search_guides), empty,
                                    std::nullopt, window, cx.app())));
    }
    return page_header(look, i18n::text::fill(frame.texts.learn_title, {{"app", app_name}}),
                       std::string(frame.texts.learn_subtitle), std::move(guide_search));
}

fw::AnyElement StartScreen::body(Frame& frame, fw::Window& window, fw::Context<StartScreen>& cx) {
    // A query goes before the tab: the results replace whichever page is chosen, and emptying the
    // field brings that page back.
    if (frame.searching) {
        // Takes the field's whole text and not the trimmed copy. The file hits come from the
        // filtered list, so a file known to be missing is not offered.
        return search::render_results(
            search::collect_hits(search.read(cx.app()).text(), frame.tasks, frame.presets,
                                 frame.templates, frame.recent),
            frame.texts, frame.look,
            [host = host_](const fs::path& path, fw::Window& w, fw::App& a) {
                if (const ProductContent* content = host->product_content(a)) {
                    content->open_paths({path}, w, a);
                }
            },
            window, cx.app());
    }
    switch (tab) {
        case Tab::Home:
            return home_tab(frame, window, cx);
        case Tab::Templates:
            return templates_tab(frame, window, cx.app());
        case Tab::Samples:
            return samples_tab(frame, window);
        case Tab::Learn:
            break;
    }
    auto panel = host_->learn_panel(frame.width, window, cx.app());
    // The host may have no panel to give, in which case the page stays empty.
    if (!panel) {
        return fw::into_any_element(fw::div());
    }
    // The list of guides stands under a page header and needs the margin; an open guide has no
    // header above it and starts at the top.
    return fw::into_any_element(
        fw::div()
            .when(!panel->guide_open, [](fw::Div d) { return std::move(d).mt(24); })
            .child(std::move(panel->view)));
}

fw::AnyElement StartScreen::home_tab(Frame& frame, fw::Window& window,
                                     fw::Context<StartScreen>& cx) {
    const Look& look = frame.look;
    // Counted before the list is moved into the cards below.
    const std::size_t task_count = frame.tasks.size();
    // Nine tasks show as eight until the button is pressed. Eight or fewer are all shown, and the
    // button is not made.
    const std::size_t shown = show_all_tasks ? task_count : std::min(task_count, TASKS_SHOWN);
    std::vector<fw::AnyElement> see_all;
    if (task_count > TASKS_SHOWN) {
        see_all.push_back(fw::into_any_element(
            ui::components::button::button(
                "see-all",
                std::string(show_all_tasks ? frame.texts.show_fewer : frame.texts.see_all))
                .variant(fw::pack::ButtonVariant::Ghost)
                .size(fw::pack::ButtonSize::Small)
                .on_click([weak = cx.weak_self()](fw::Window&, fw::App& a) {
                    (void)weak.update(a, [](StartScreen& screen, fw::Context<StartScreen>& inner) {
                        screen.show_all_tasks = !screen.show_all_tasks;
                        inner.notify();
                    });
                })));
    }
    fw::Div column =
        fw::div()
            .flex_col()
            .child(
                section_header(std::string(frame.texts.start_with_task), std::move(see_all), look))
            .child(ui::chrome::tour::anchor(
                "start-tasks",
                fw::div().child(fw::div()
                                    .id("start-tasks")
                                    .relative()
                                    .grid(card_columns(frame.width))
                                    .gap(16)
                                    .children(task_cards(std::move(frame.tasks), shown,
                                                         frame.colour, window, cx.app())))));

    std::optional<EntryAction> custom = frame.content.custom_new();
    // Either source is enough for the section: a product with only a custom size gets one tile,
    // and a product with neither gets no heading.
    if (!frame.presets.empty() || custom) {
        std::vector<fw::AnyElement> tiles;
        for (const TaskEntry& preset : frame.presets) {
            tiles.push_back(
                preset_tile({preset.id, preset.title, preset.summary, preset.action, preset.icon},
                            window, cx.app()));
        }
        if (custom) {
            // The custom tile comes last, and a general text stands in when the product gives no
            // detail of its own.
            tiles.push_back(preset_tile(
                {"custom", std::string(frame.texts.custom),
                 frame.content.custom_new_detail().value_or(std::string(frame.texts.any_size)),
                 *custom, "icons/plus.svg"},
                window, cx.app()));
        }
        column = std::move(column)
                     .child(section_header(std::string(frame.texts.new_file), {}, look))
                     .child(ui::chrome::tour::anchor(
                         "start-new", fw::div().child(fw::div()
                                                          .id("start-new")
                                                          .relative()
                                                          .grid(tile_columns(frame.width))
                                                          .gap(12)
                                                          .children(std::move(tiles)))));
    }
    return fw::into_any_element(std::move(column).child(recent_section(frame, window, cx)));
}

namespace {

// The empty list's box: nothing opened yet, and the keys that open a file.
fw::Div no_recent_files(const home::HomeTexts& texts, const Look& look) {
    const std::string open_keys = ui::components::kbd::format_keystroke("secondary-o");
    // Uses the same anchor name as the filled list in `recent_section`, so the tour has something
    // to point at on a first start without files. One render builds only one of the two.
    return ui::chrome::tour::anchor(
        "start-recent",
        fw::div().child(fw::div()
                            .id("start-recent")
                            .relative()
                            .rounded(12)
                            .border(1)
                            .border_color(look.border)
                            .child(ui::components::empty::empty_state(
                                "recent-empty", std::string(texts.no_recent),
                                i18n::text::fill(texts.no_recent_hint, {{"keys", open_keys}}),
                                "icons/inbox.svg"))));
}

// A recent file's thumbnail, or its kind's icon and extension while it has
// none.
fw::Div recent_picture(const std::optional<fw::Image>& picture, const std::string& title,
                       float height, const Look& look) {
    // The box has the same height with and without a picture, so the cards below do not move when
    // a thumbnail arrives.
    fw::Div box = fw::div()
                      .h(height)
                      .mb(8)
                      .rounded(8)
                      .overflow_hidden()
                      .bg(look.subtle)
                      .shadow(raised_shadow(look.dark))
                      .flex()
                      .items_center()
                      .justify_center();
    if (picture) {
        return std::move(box).child(fw::img(*picture).size_full().object_fit(fw::ObjectFit::Cover));
    }
    return std::move(box).child(
        fw::div()
            .flex_col()
            .items_center()
            .gap(4)
            .text_color(look.text_faint)
            .child(fw::svg("icons/file-text.svg").size(28))
            .child(ui::text_style::apply(fw::div().child(extension_label(title)), {12, 16, 400})));
}

}  // namespace

// Puts together the buttons at the end of the recent heading. `fits` is the number of cards shown
// while the list is folded, and the button that unfolds it appears only when there are more.
fw::Div StartScreen::recent_buttons(const Frame& frame, std::size_t fits,
                                    fw::Context<StartScreen>& cx) {
    namespace button = ui::components::button;
    fw::Div buttons = fw::div().flex().flex_row().items_center().gap(4);
    if (frame.recent.size() > fits) {
        buttons = std::move(buttons).child(
            button::button("recent-all", std::string(show_all_recent ? frame.texts.show_fewer
                                                                     : frame.texts.see_all))
                .variant(fw::pack::ButtonVariant::Ghost)
                .size(fw::pack::ButtonSize::Small)
                .on_click([weak = cx.weak_self()](fw::Window&, fw::App& a) {
                    (void)weak.update(a, [](StartScreen& screen, fw::Context<StartScreen>& inner) {
                        screen.show_all_recent = !screen.show_all_recent;
                        inner.notify();
                    });
                }));
    }
    // Needs both a product that can clear its list and something to clear. The list tested is the
    // filtered one, so with only missing files left the button is absent.
    if (std::optional<EntryAction> clear = frame.content.clear_recent();
        clear && !frame.recent.empty()) {
        buttons = std::move(buttons).child(
            button::button("clear-recent", std::string(frame.texts.clear))
                .variant(fw::pack::ButtonVariant::Ghost)
                .size(fw::pack::ButtonSize::Small)
                .on_click([clear = std::move(*clear)](fw::Window& w, fw::App& a) {
                    clear(w, a);
                    // The list belongs to the editor and is not part of this screen's state, so
                    // clearing it does not by itself make the screen redraw.
                    a.refresh_windows();
                }));
    }
    // Added without a condition, so files can also be opened from here while the list is empty.
    return std::move(buttons).child(
        button::button("open-file", std::string(frame.texts.open_ellipsis))
            .variant(fw::pack::ButtonVariant::Ghost)
            .size(fw::pack::ButtonSize::Small)
            .shortcut("secondary-o")
            .on_click(
                [host = host_](fw::Window& w, fw::App& a) { prompt_open_files(host, w, a); }));
}

fw::AnyElement StartScreen::recent_card(const Frame& frame, std::size_t i, float picture_height,
                                        std::int64_t now, fw::Window& window,
                                        fw::Context<StartScreen>& cx) {
    const Look& look = frame.look;
    const std::string enter = ui::components::kbd::format_keystroke("enter");
    const fs::path& path = frame.recent[i];
    const FileStatus status = file_status(path, cx);
    const std::string title = name_of(path);
    const std::string folder = folder_of(path);
    std::optional<std::string> date;
    // Only a file known to be present has a time worth showing; while the status is pending the
    // card has no date.
    if (status.kind == FileStatus::Kind::Present) {
        date = recent_date_label(status.modified_ns, now, frame.texts);
    }
    // Folder and date together read "demo, " and then the date; otherwise whichever there is
    // stands alone. A file in the root whose status is still pending has an empty subtitle.
    const std::string subtitle = !folder.empty() && date ? folder + ", " + *date
                                 : date                  ? *date
                                                         : folder;
    const std::optional<fw::Image> picture = thumbnail_for(path, status, frame.reader, cx);
    // The id and the focus handle go by position, not by path: when the list is reordered, the
    // focus stays on the same place and not with the file.
    const fw::ElementId id{"recent", i};
    // Copies the path, since the frame it comes from is gone by the time of a click.
    auto open = [host = host_, path](fw::Window& w, fw::App& a) {
        if (const ProductContent* content = host->product_content(a)) {
            content->open_paths({path}, w, a);
        }
    };
    fw::Div card =
        fw::div()
            .id(id)
            .role(fw::Role::Button)
            .a11y_name(title)
            .a11y_description(subtitle)
            .track_focus(ui::elements::keyed_focus_handle(fmt::format("recent-{}", i), window))
            .flex_col()
            .min_w(0)
            .cursor_pointer()
            .tooltip([tip = ui::components::tooltip::Tip{.label = title,
                                                         .description = fmt::format(
                                                             "{} ({})", frame.texts.open, enter)}](
                         fw::Window&, fw::App& a) {
                return ui::components::tooltip::Tip::build(tip, a);
            })
            .on_click([open](const fw::ClickEvent&, fw::Window& w, fw::App& a) { open(w, a); })
            .on_key_down([open](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                // Does for the keyboard what the click does. Stopping the event keeps the screen's
                // own key handler from seeing it as well.
                if (ui::elements::activates(e)) {
                    fw::stop_propagation(w);
                    open(w, a);
                }
            })
            .child(recent_picture(picture, title, picture_height, look))
            .child(ui::text_style::apply(fw::div().text_color(look.text).truncate().child(title),
                                         {13, 18, 500}))
            .child(ui::text_style::apply(fw::div().text_color(look.text_muted).child(subtitle),
                                         {12, 16, 400}));
    card = ui::elements::with_focus_ring(std::move(card), *look.palette);
    // The menu is wrapped round the finished card and takes its id from the card's, which keeps
    // the menus of different cards apart.
    return context_menu_for_card(fw::into_any_element(std::move(card)), id, path);
}

fw::AnyElement StartScreen::recent_section(Frame& frame, fw::Window& window,
                                           fw::Context<StartScreen>& cx) {
    const std::uint16_t columns = card_columns(frame.width);
    // Two full rows: eight cards with four columns, six with three, four with two.
    const std::size_t fits = std::size_t{2} * columns;
    std::vector<fw::AnyElement> trailing;
    // Made before the test for an empty list, so the heading has its buttons in both cases.
    trailing.push_back(fw::into_any_element(recent_buttons(frame, fits, cx)));
    fw::Div section = fw::div().flex_col().child(
        section_header(std::string(frame.texts.recent), std::move(trailing), frame.look));
    if (frame.recent.empty()) {
        return fw::into_any_element(
            std::move(section).child(no_recent_files(frame.texts, frame.look)));
    }

    // Takes the gaps between the columns off first; the 16 must match the gap of the grid below. A
    // width of 672 with three columns gives (672 - 32) / 3, about 213.
    const float card_width =
        (frame.width - 16.0f * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    // The factors come to 0.625, a picture of 16 to 10: a card 213 wide gets a height of about
    // 133. The floor of 60 would apply to cards narrower than 96.
    const float picture_height = std::max(60.0f, card_width * 10.0f * 0.0625f);
    const std::size_t visible =
        show_all_recent ? frame.recent.size() : std::min(frame.recent.size(), fits);
    // Read once, so that all cards are dated against the same moment.
    const std::int64_t now = now_ns();
    std::vector<fw::AnyElement> cards;
    for (std::size_t i = 0; i < visible; ++i) {
        // Making a card is what asks for its thumbnail, so files beyond the visible ones are not
        // read until the list is unfolded.
        cards.push_back(recent_card(frame, i, picture_height, now, window, cx));
    }
    return fw::into_any_element(std::move(section).child(ui::chrome::tour::anchor(
        "start-recent", fw::div().child(fw::div()
                                            .id("start-recent")
                                            .relative()
                                            .grid(columns)
                                            .gap(16)
                                            .children(std::move(cards))))));
}

fw::AnyElement StartScreen::context_menu_for_card(fw::AnyElement card, const fw::ElementId& id,
                                                  const fs::path& path) const {
    const home::HomeTexts& texts = home::HomeTexts::current();
    // The items are made by a callback that outlives this call, so it carries its own copies of
    // the host, the path and the labels.
    return fw::into_any_element(fw::pack::ContextMenu{
        .id = "context-menu-" + id.text(),
        .element = std::move(card),
        .items = [host = host_, path, open = std::string(texts.open),
                  reveal = std::string(texts.show_in_folder),
                  remove = std::string(texts.remove_from_list)](fw::Window&, fw::App&) {
            return std::vector<fw::pack::MenuItem>{
                fw::pack::MenuItem::for_callback(open,
                                                 [host, path](fw::Window& w, fw::App& a) {
                                                     if (const ProductContent* content =
                                                             host->product_content(a)) {
                                                         content->open_paths({path}, w, a);
                                                     }
                                                 }),
                fw::pack::MenuItem::for_callback(
                    reveal, [path](fw::Window&, fw::App& a) { a.platform().reveal_path(path); }),
                fw::pack::MenuItem::for_callback(remove,
                                                 [host, path](fw::Window&, fw::App& a) {
                                                     if (const ProductContent* content =
                                                             host->product_content(a)) {
                                                         content->forget_recent(path, a);
                                                     }
                                                     // As with clearing, the editor's list has changed
                                                     // without the screen being told, so the windows are
                                                     // asked to redraw.
                                                     a.refresh_windows();
                                                 }),
            };
        }});
}

fw::AnyElement StartScreen::templates_tab(Frame& frame, fw::Window& window, fw::App& app) {
    std::vector<fw::AnyElement> tiles;
    for (const TaskEntry& entry : frame.templates) {
        // Templates use the same tile as the new-file presets, in the wider columns of the card
        // grid.
        tiles.push_back(preset_tile(
            {entry.id, entry.title, entry.summary, entry.action, entry.icon}, window, app));
    }
    return fw::into_any_element(
        fw::div().mt(16).grid(card_columns(frame.width)).gap(12).children(std::move(tiles)));
}

const std::optional<fw::Image>& StartScreen::sample_thumbnail(const Sample& sample) {
    auto found = sample_thumbnails.find(sample.id);
    // Looked up first, because `emplace` alone would make the thumbnail on every call, even for an
    // id already stored. A picture that cannot be made is kept as an empty optional and so is not
    // tried again. The work is done in the render that first shows the sample.
    if (found == sample_thumbnails.end()) {
        found = sample_thumbnails.emplace(sample.id, make_thumbnail(sample.picture)).first;
    }
    return found->second;
}

fw::AnyElement StartScreen::samples_tab(Frame& frame, fw::Window& window) {
    const Look& look = frame.look;
    std::vector<fw::AnyElement> cards;
    for (const Sample& sample : frame.samples) {
        const std::optional<fw::Image>& picture = sample_thumbnail(sample);
        fw::Div picture_area = fw::div()
                                   .w_full()
                                   .aspect_ratio(1.6f)
                                   .overflow_hidden()
                                   .flex()
                                   .items_center()
                                   .justify_center();
        // Three cases: an icon on a plain ground when there is no thumbnail, the whole picture
        // with a margin when the sample asks for it, and otherwise a picture that fills the area
        // and may be cropped. The area's fixed ratio gives all three the same height.
        if (!picture) {
            picture_area = std::move(picture_area)
                               .bg(look.subtle)
                               .child(icon_tile(frame.colour, "icons/package.svg", 48, 24, look));
        } else if (sample.contain_picture) {
            picture_area =
                std::move(picture_area)
                    .p(14)
                    .bg(look.palette->surface_deep)
                    .child(fw::img(*picture).size_full().object_fit(fw::ObjectFit::Contain));
        } else {
            picture_area =
                std::move(picture_area)
                    .bg(look.subtle)
                    .child(fw::img(*picture).size_full().object_fit(fw::ObjectFit::Cover));
        }
        // Both the body and the summary grow, so in a row of cards with summaries of different
        // lengths the length labels line up at the bottom.
        fw::Div body =
            fw::div()
                .flex_grow()
                .pt(12)
                .pr(14)
                .pb(14)
                .pl(14)
                .flex_col()
                .gap(4)
                .child(ui::text_style::apply(fw::div().text_color(look.text).child(sample.title),
                                             {14, 19, 600}))
                .child(ui::text_style::apply(
                    fw::div().flex_grow().text_color(look.text_muted).child(sample.summary),
                    {12, 16, 400}));
        if (!sample.length_label.empty()) {
            body = std::move(body).child(ui::text_style::apply(
                fw::div().pt(4).text_color(look.text_faint).child(sample.length_label),
                {12, 16, 400}));
        }
        // The clipping cuts the picture to the card's rounded corners, as the picture area has
        // none of its own.
        fw::Div card = fw::div()
                           .role(fw::Role::Button)
                           .a11y_name(sample.title)
                           .a11y_description(sample.summary)
                           .flex_col()
                           .min_w(0)
                           .rounded(12)
                           .overflow_hidden()
                           .bg(look.surface)
                           .shadow(raised_shadow(look.dark))
                           .hover([dark = look.dark](fw::StyleLayer s) {
                               return std::move(s).shadow(lifted_shadow(dark));
                           })
                           .child(std::move(picture_area))
                           .child(std::move(body));
        // Takes a copy of the sample, because the frame's list does not last until the click.
        auto open = [host = host_, sample](fw::Window& w, fw::App& a) {
            if (const ProductContent* content = host->product_content(a)) {
                content->open_sample(sample, w, a);
            }
        };
        // Named by the sample's own id, so unlike a recent card it stays the same element wherever
        // it stands in the list.
        cards.push_back(fw::into_any_element(
            clickable(std::move(card), fw::ElementId(fmt::format("sample-{}", sample.id)), look,
                      open, window)));
    }
    return fw::into_any_element(
        fw::div().mt(24).grid(sample_columns(frame.width)).gap(20).children(std::move(cards)));
}

}  // namespace view

}  // namespace shell::home
