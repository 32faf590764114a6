/*
 * Draws the learn panel and keeps its state: the open guide, the search input, the scroll position
 * and the pictures decoded so far. A render starts from the catalogue ordered by group, then shows
 * the open guide if its id is in that list, or else the search results or the browse sections.
 * Tiles and cards share one way back: a click or key reaches the panel through a weak reference,
 * and open_guide marks the guide read, stores its id and asks for a new render. The layout helpers
 * work from plain sizes and counts and need no panel.
 */
#include "app/shell/learn/panel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/i18n/text.hpp"
#include "app/shell/learn/catalogue.hpp"
#include "app/shell/learn/learned.hpp"
#include "app/shell/learn/markup.hpp"
#include "app/shell/learn/texts.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/empty/empty_state.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/search/search_field.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::learn {
namespace {

constexpr ui::text_style::Preset CARD_TITLE{13, 18, 600};
constexpr ui::text_style::Preset CARD_SUMMARY{12, 16, 400};
constexpr ui::text_style::Preset HEADER{15, 20, 600};
constexpr ui::text_style::Preset META{12, 16, 400};

// Pictures are fitted into this square; larger data is not decoded.
constexpr std::uint32_t PICTURE_FIT = 480;
// 16 × 1,048,576 = 16,777,216 bytes. The limit applies to the encoded data, before the codec sees
// it; data of exactly this size is still decoded.
constexpr std::size_t PICTURE_MAX_BYTES = 16u << 20;
constexpr std::uint32_t WORDS_PER_MINUTE = 160;

// Counts the starts of words: a byte that is not white space adds one when white space or the
// start of the text comes before it, so "a  b" gives 2. Words are separated by the six ASCII
// spaces alone; the bytes of a wider space such as U+202F count as part of a word.
std::size_t count_words(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (char c : text) {
        const bool space =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        words += !space && !in_word ? 1 : 0;
        in_word = !space;
    }
    return words;
}

// Serves both an empty catalogue and a search without matches, so the two look the same.
fw::AnyElement empty_list(fw::Window& window, fw::App& app) {
    const learn::LearnTexts& t = learn::LearnTexts::current();
    return ui::components::empty::empty_state("learn-empty", std::string(t.no_match),
                                              std::string(t.no_match_hint), "icons/book-open.svg")
        .render(window, app);
}

// The title, summary and facts of a guide, as its tile and its card show them.
fw::Div card_text(const Guide& guide, bool read, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // The zero minimum width lets this column shrink below the width of its text, so a long title
    // gives way instead of pushing its neighbours out of the row.
    return fw::div()
        .flex_1()
        .min_w(0)
        .flex_col()
        .gap(4)
        .child(ui::text_style::apply(fw::div(), CARD_TITLE)
                   .text_color(palette.text)
                   .child(*guide.title))
        .child(ui::text_style::apply(fw::div(), CARD_SUMMARY)
                   .text_color(palette.text_muted)
                   .child(*guide.summary))
        .child(meta_row(guide_meta(guide), read, app));
}

// The raised, clickable box of a guide's tile or card.
fw::Div card_frame(const Guide& guide, const ui::palette::Palette& palette) {
    // The guide's id doubles as the element id. render_list keeps the two in step by drawing a
    // guide either under "Start here" or in a group, while search results replace both.
    return fw::div()
        .id(*guide.id)
        .rounded(12)
        .border(1)
        .border_color(palette.border)
        .bg(palette.surface_raised)
        .cursor_pointer()
        .hover([&palette](fw::StyleLayer s) { return std::move(s).bg(palette.surface); });
}

fw::AnyElement tile(const Guide& guide, std::size_t position,
                    const std::optional<fw::Image>& picture, bool read, const PanelRef& panel,
                    fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div badge = ui::text_style::apply(fw::div(), {11, 14, 600})
                        .size(20)
                        .flex_shrink_0()
                        .rounded_full()
                        .flex()
                        .items_center()
                        .justify_center();
    // The badge has one place for two facts: a read guide shows the check mark instead of its
    // number.
    if (read) {
        badge = std::move(badge)
                    .text_color(palette.success)
                    .child(fw::svg("icons/circle-check.svg").size(18));
    } else {
        badge = std::move(badge)
                    .bg(palette.fill)
                    .text_color(palette.text)
                    .child(std::to_string(position));
    }
    // Read is passed as false because the badge already shows it; a card from guide_card has no
    // badge and passes the real value.
    fw::Div text = card_text(guide, false, app);
    fw::Div box = card_frame(guide, palette)
                      .flex_col()
                      .min_w(0)
                      .gap(10)
                      .p(10)
                      .child(fw::div()
                                 .w_full()
                                 .aspect_ratio(16.0f / 10.0f)
                                 .rounded(8)
                                 .overflow_hidden()
                                 .child(picture_frame(picture, app)))
                      .child(fw::div()
                                 .flex()
                                 .flex_row()
                                 .items_start()
                                 .gap(8)
                                 .child(std::move(badge))
                                 .child(std::move(text)));
    return fw::into_any_element(make_openable(std::move(box), guide, panel, window, app));
}

// The side panel's own search row, its placeholder shown while the input is
// empty.
fw::AnyElement search_row(const fw::Entity<fw::pack::TextInputState>& input, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // Whether the placeholder shows is decided here, at render time, so it follows the typing
    // because the subscription made in create asks for a new render on a change.
    return fw::into_any_element(
        ui::components::search::search_field(
            input,
            {.input_id = "learn-search-input",
             .placeholder = std::string(learn::LearnTexts::current().search_guides),
             .show_placeholder = input.read(app).text().empty(),
             .background = palette.background,
             .border = palette.border_strong,
             .trailing = std::nullopt},
            app)
            .id("learn-search"));
}

}  // namespace

ListLayout list_layout(bool large, float width) {
    if (!large) {
        return {1, true};
    }
    // N columns of at least 300 with gaps of 12 need N × 312 − 12, hence the added 12: a width of
    // 611 gives one column, 612 gives two. Clamping before the cast matters for the default width,
    // the largest float, which would not fit the integer. The lower bound keeps the division below
    // from meeting zero.
    const auto columns =
        static_cast<std::uint16_t>(std::clamp(std::floor((width + 12.0f) / 312.0f), 1.0f, 2.0f));
    // The width left for one card once the gaps are taken off. At 640 it is (640 − 12) / 2 = 314,
    // so compact; at 692 it is exactly 340, so full size.
    const float card = (width - static_cast<float>(columns - 1) * 12.0f) / columns;
    return {columns, card < 340.0f};
}

std::uint16_t tile_columns(bool large, float width, std::size_t guides) {
    if (!large) {
        return 1;
    }
    // A lone guide may have two columns, so its tile takes half the row instead of all of it;
    // otherwise there are no more columns than guides, and at most 4.
    const float most = guides == 1 ? 2.0f : static_cast<float>(std::min<std::size_t>(guides, 4));
    // Tiles are at least 200 wide with gaps of 16: a width of 632 gives 648 / 216 = 3, cut to 2
    // when there are two guides. With no guides `most` is 0, and the inner max lifts it to 1
    // because std::clamp needs its upper bound not below its lower one.
    return static_cast<std::uint16_t>(
        std::clamp(std::floor((width + 16.0f) / 216.0f), 1.0f, std::max(most, 1.0f)));
}

std::vector<MetaItem> guide_meta(const Guide& guide) {
    // Words are counted in the text as written, before parse_markup: "[Save as]" counts as two and
    // "{app}" as one. The title is left out.
    std::size_t words = count_words(*guide.summary);
    std::size_t steps = 0;
    for (const Section& section : guide.sections) {
        for (const SharedText& text : section.texts) {
            words += count_words(*text);
        }
        // A text in a Steps section is one step, and several such sections add up: three texts and
        // two texts make 5.
        if (section.kind == Section::Kind::Steps) {
            steps += section.texts.size();
        }
    }
    // Integer division rounded up: 160 words give 319 / 160 = 1, 161 give 320 / 160 = 2. No words
    // give 159 / 160 = 0, which the max raises to 1.
    const auto minutes = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, (words + WORDS_PER_MINUTE - 1) / WORDS_PER_MINUTE));
    const learn::LearnTexts& t = learn::LearnTexts::current();
    std::vector<MetaItem> items{{"icons/clock.svg", i18n::plural(t.minutes(), minutes)}};
    if (steps > 0) {
        items.push_back(
            {"icons/list-ordered.svg", i18n::plural(t.steps(), static_cast<std::uint32_t>(steps))});
    }
    return items;
}

fw::AnyElement meta_row(const std::vector<MetaItem>& items, bool read, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div row = ui::text_style::apply(fw::div(), META)
                      .flex()
                      .flex_row()
                      .flex_wrap()
                      .items_center()
                      .gap_x(12)
                      .gap_y(2)
                      .text_color(palette.text_muted);
    // Returns a Div, not a finished element, so that the read mark below can still be given its id
    // and colour.
    const auto item = [](std::string icon, std::string text) {
        return fw::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(4)
            .child(fw::svg(std::move(icon)).size(14))
            .child(std::move(text));
    };
    for (const MetaItem& meta : items) {
        // The builder calls consume the element and hand it back, so the result must be assigned
        // to `row` again; otherwise the child would be lost and `row` left moved from.
        row = std::move(row).child(item(meta.icon, meta.text));
    }
    if (read) {
        row = std::move(row).child(
            item("icons/circle-check.svg", std::string(learn::LearnTexts::current().read_mark))
                .id("learn-read")
                .text_color(palette.success));
    }
    return fw::into_any_element(std::move(row));
}

fw::AnyElement picture_frame(const std::optional<fw::Image>& picture, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // The frame fills its parent, so the caller must set the size. Cards use 112 × 70 or 72 × 45
    // and tiles 16 : 10, all a ratio of 1.6, so Cover crops a picture alike in each of them.
    fw::Div frame = fw::div().size_full().overflow_hidden();
    if (picture) {
        return fw::into_any_element(
            std::move(frame).child(fw::img(*picture).object_fit(fw::ObjectFit::Cover).size_full()));
    }
    return fw::into_any_element(std::move(frame)
                                    .id("learn-picture-placeholder")
                                    .flex()
                                    .items_center()
                                    .justify_center()
                                    .bg(palette.surface_alt)
                                    .text_color(palette.text_subtle)
                                    .child(fw::svg("icons/book-open.svg").size(20)));
}

fw::AnyElement section_header(std::string title, std::optional<fw::AnyElement> trailing, bool first,
                              fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // The top margin parts a section from the one above. The caller passes `first` for the header
    // at the top of the list, which then starts flush with the edge.
    fw::Div row = fw::div()
                      .flex()
                      .flex_row()
                      .items_center()
                      .justify_between()
                      .gap(12)
                      .mb(12)
                      .mt(first ? 0 : 28)
                      .child(ui::text_style::apply(fw::div().min_w(0), HEADER)
                                 .text_color(palette.text)
                                 .child(std::move(title)));
    // With a second child, justify_between moves it to the far end of the row; without one the
    // title stands alone at the start.
    if (trailing) {
        row = std::move(row).child(std::move(*trailing));
    }
    return fw::into_any_element(std::move(row));
}

fw::AnyElement guide_card(const Guide& guide, const std::optional<fw::Image>& picture, bool read,
                          bool compact, const PanelRef& panel, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // The picture keeps its size when the card gets narrow; the text beside it, which may shrink,
    // gives up the width.
    fw::Div frame = fw::div()
                        .flex_shrink_0()
                        .w(compact ? 72 : 112)
                        .h(compact ? 45 : 70)
                        .rounded(8)
                        .overflow_hidden()
                        .child(picture_frame(picture, app));
    fw::Div text = card_text(guide, read, app);
    fw::Div card = card_frame(guide, palette)
                       .flex()
                       .flex_row()
                       .items_start()
                       .min_w(0)
                       .gap(14)
                       .p(10)
                       .child(std::move(frame))
                       .child(std::move(text));
    return fw::into_any_element(make_openable(std::move(card), guide, panel, window, app));
}

fw::Div make_openable(fw::Div element, const Guide& guide, const PanelRef& panel,
                      fw::Window& window, fw::App& app) {
    const fw::FocusHandle focus = ui::elements::keyed_focus_handle("learn-" + *guide.id, window);
    // The handlers run after the render that made them, when the guide list, a local of render, is
    // gone. So the closure holds its own copy of the id and a weak reference to the panel, not
    // `guide`. The result of update is dropped, so a panel that no longer exists is passed over in
    // silence.
    const auto open = [panel, id = guide.id](fw::App& app) {
        (void)panel.update(
            app, [&](shell::learn::LearnPanel& p, fw::Context<shell::learn::LearnPanel>& cx) {
                p.open_guide(*id, cx);
            });
    };
    return ui::elements::with_focus_ring(std::move(element), ui::palette::current(app))
        .track_focus(focus)
        .role(fw::Role::Button)
        .a11y_name(*guide.title)
        .on_click([open](const fw::ClickEvent&, fw::Window&, fw::App& app) { open(app); })
        .on_key_down([open](const fw::KeyDownEvent& e, fw::Window& w, fw::App& app) {
            // The key press is stopped here so that the one that opens the guide does not also
            // reach handlers further out.
            if (ui::elements::activates(e)) {
                fw::stop_propagation(w);
                open(app);
            }
        });
}

}  // namespace shell::learn

namespace shell::learn {

namespace guides = ::shell::learn;

fw::Entity<LearnPanel> LearnPanel::create(fw::App& app, Presentation presentation) {
    // Made before the panel, because the constructor takes it and the subscription below must
    // listen to that same input.
    fw::Entity<fw::pack::TextInputState> input = fw::pack::TextInputState::create(app);
    return app.new_entity<LearnPanel>([&](fw::Context<LearnPanel>& cx) {
        LearnPanel panel(input);
        panel.large = presentation == Presentation::Large;
        // The handler just asks for a new render, since render_list reads the query from the input
        // itself. The subscription is stored in the panel and so lives as long as it does.
        panel.search_changed_ = cx.template subscribe<fw::pack::TextInputChange>(
            input, [](LearnPanel&, const fw::pack::TextInputChange&, fw::Context<LearnPanel>& c) {
                c.notify();
            });
        return panel;
    });
}

void LearnPanel::open_guide(std::string_view id, fw::Context<LearnPanel>& cx) {
    learn::mark_read(cx.app(), id);
    // Stored as shared text, not as the view, whose characters may be gone by the next render. An
    // id that the catalogue lacks is not refused here; render then finds no guide and shows the
    // list.
    current = learn::shared_text(id);
    scroll.scroll_to_top();
    cx.notify();
}

void LearnPanel::close_guide(fw::Context<LearnPanel>& cx) {
    // The search text is left alone, so a query typed before the guide was opened applies again
    // when the list returns.
    current.reset();
    cx.notify();
}

std::optional<fw::Image> LearnPanel::picture(const learn::Guide& guide, fw::App& app) {
    // A guide without picture bytes leaves before the cache and the counter, so it adds to
    // neither.
    if (guide.picture.empty()) {
        return std::nullopt;
    }
    // The key is the id, not the bytes: other bytes under the same id still get the first result.
    if (auto found = pictures_.find(*guide.id); found != pictures_.end()) {
        return found->second;
    }
    std::optional<fw::Image> image;
    // Counted once per id and before the size check, so data over the limit counts as well.
    ++decodes;
    if (guide.picture.size() <= guides::PICTURE_MAX_BYTES) {
        const fw::ImageCodec& codec = app.platform().image_codec();
        // Bitmaps with a zero side are turned away because both sides are divisors below.
        if (auto bitmap = codec.decode(guide.picture);
            bitmap && bitmap->width > 0 && bitmap->height > 0) {
            // The 1.0 keeps small pictures from being enlarged, and the smaller ratio makes both
            // sides fit: 1920 × 1200 gives min(1, 0.25, 0.4) = 0.25, so 480 × 300.
            const double fit = std::min({1.0, double(guides::PICTURE_FIT) / bitmap->width,
                                         double(guides::PICTURE_FIT) / bitmap->height});
            // The floor of 1 is for very long, thin pictures: 4800 × 4 has a fit of 0.1, and a
            // height of 0.4 would round to 0.
            const auto width = std::max<std::uint32_t>(1, std::lround(bitmap->width * fit));
            const auto height = std::max<std::uint32_t>(1, std::lround(bitmap->height * fit));
            // A picture that already fits is moved, not copied, so `bitmap` must not be read after
            // this.
            fw::Bitmap fitted =
                fit < 1.0 ? codec.scale(*bitmap, width, height) : std::move(*bitmap);
            // The format follows the alpha mode of the fitted bitmap; naming the other one would
            // blend half-transparent pixels wrongly.
            image = fw::Image::from_pixels(fitted.width, fitted.height,
                                           fitted.alpha == fw::AlphaMode::Premultiplied
                                               ? fw::PixelFormat::Bgra8Premultiplied
                                               : fw::PixelFormat::Bgra8,
                                           std::move(fitted.bgra));
        }
    }
    pictures_.emplace(*guide.id, image);
    return image;
}

fw::AnyElement LearnPanel::render(fw::Window& window, fw::Context<LearnPanel>& cx) {
    // This local list owns the guides for the whole render; the references and pointers taken
    // below are good until render returns and must not be kept longer.
    const std::vector<learn::Guide> list = learn::order_by_group(learn::catalogue());
    if (current) {
        const auto open =
            std::ranges::find_if(list, [&](const learn::Guide& g) { return *g.id == **current; });
        // When the open id is not in the list, control falls through to the list view while
        // `current` stays set.
        if (open != list.end()) {
            return render_guide(*open, list, window, cx);
        }
    }
    fw::AnyElement content = render_list(list, window, cx);
    if (large) {
        return content;
    }
    // The search row keeps its height and the list takes the rest. Its zero minimum height lets it
    // be smaller than its content; without that it would grow past the panel instead of scrolling.
    return fw::into_any_element(
        fw::div()
            .id("learn-panel")
            .size_full()
            .flex_col()
            .child(fw::div().mb(16).child(guides::search_row(search, cx.app())))
            .child(fw::div()
                       .id("learn-list")
                       .flex_1()
                       .min_h(0)
                       .w_full()
                       .overflow_y_scroll()
                       .track_scroll(scroll)
                       .child(fw::div().pr(12).child(std::move(content)))));
}

fw::AnyElement LearnPanel::render_list(const std::vector<learn::Guide>& list, fw::Window& window,
                                       fw::Context<LearnPanel>& cx) {
    fw::App& app = cx.app();
    if (list.empty()) {
        return guides::empty_list(window, app);
    }
    const learn::PanelRef self = cx.weak_self();
    const learn::Learned& read = learn::learned(app);
    const learn::ListLayout layout = learn::list_layout(large, width);
    const learn::LearnTexts& t = learn::LearnTexts::current();
    // Used for search results and groups alike. Asking for the picture here means it is decoded in
    // the first render that shows the guide, and later renders take it from the cache.
    const auto card = [&](const learn::Guide& guide) {
        return learn::guide_card(guide, picture(guide, app), read.contains(*guide.id),
                                 layout.compact, self, window, app);
    };
    const std::string query = search.read(app).text();
    // A query of nothing but white space does not count as a search and leaves the browse view in
    // place.
    if (learn::has_query(query)) {
        const std::vector<learn::GuideMatch> matches = learn::search_guides(list, query);
        if (matches.empty()) {
            return guides::empty_list(window, app);
        }
        fw::Div grid = fw::div().id("learn-results").w_full().grid(layout.columns).gap(12);
        // Results keep the order of their scores and form one grid without group headers.
        for (const learn::GuideMatch& match : matches) {
            grid = std::move(grid).child(card(*match.guide));
        }
        return fw::into_any_element(std::move(grid));
    }
    fw::Div stack = fw::div().id("learn-browse").w_full().flex_col();
    bool first = true;
    std::vector<const learn::Guide*> start;
    // Guides without a group make up "Start here", in list order. The pointers hold because
    // nothing changes the list during the render.
    for (const learn::Guide& guide : list) {
        if (!guide.group) {
            start.push_back(&guide);
        }
    }
    if (!start.empty()) {
        // Counts within "Start here" alone: with three such guides, one of them read, the header
        // gets 1 and 3, however many grouped guides were read.
        const auto done = std::ranges::count_if(
            start, [&](const learn::Guide* g) { return read.contains(*g->id); });
        fw::AnyElement progress = fw::into_any_element(
            ui::text_style::apply(fw::div().id("learn-progress"), {12, 16, 400})
                .text_color(ui::palette::current(app).text_muted)
                .child(i18n::text::fill(t.done_of_all, {{"done", std::to_string(done)},
                                                        {"all", std::to_string(start.size())}})));
        stack = std::move(stack).child(
            learn::section_header(std::string(t.start_here), std::move(progress), first, app));
        first = false;
        const std::uint16_t tiles = learn::tile_columns(large, width, start.size());
        fw::Div grid = fw::div().id("learn-start").w_full().grid(tiles).gap(16);
        for (std::size_t i = 0; i < start.size(); ++i) {
            const learn::Guide& guide = *start[i];
            // A single column occurs in the side panel and in a large one narrower than 416. A
            // tile's picture would fill the whole row there, so compact cards are used, whatever
            // `layout.compact` says: at 400 it is false. Tile numbers start at 1, hence i + 1.
            if (tiles > 1) {
                grid = std::move(grid).child(guides::tile(guide, i + 1, picture(guide, app),
                                                          read.contains(*guide.id), self, window,
                                                          app));
            } else {
                grid = std::move(grid).child(learn::guide_card(
                    guide, picture(guide, app), read.contains(*guide.id), true, self, window, app));
            }
        }
        stack = std::move(stack).child(std::move(grid));
    }
    std::size_t group_index = 0;
    // Draws one section per run of equal headings, so it relies on order_by_group having put the
    // guides of a group side by side; a group split into two runs would get two headers. Guides
    // without a group were drawn above and are skipped.
    for (auto at = list.begin(); at != list.end();) {
        if (!at->group) {
            ++at;
            continue;
        }
        // Refers to the text of the run's first guide, which stays in the list while `at` moves
        // on.
        const std::string& heading = **at->group;
        stack = std::move(stack).child(learn::section_header(heading, std::nullopt, first, app));
        first = false;
        fw::Div grid = fw::div()
                           .id(fw::ElementId("learn-group", group_index++))
                           .w_full()
                           .grid(layout.columns)
                           .gap(12);
        // The first guide meets the condition by definition, so `at` moves at least one step and
        // the outer loop, which has no increment of its own, comes to an end.
        for (; at != list.end() && at->group && **at->group == heading; ++at) {
            grid = std::move(grid).child(card(*at));
        }
        stack = std::move(stack).child(std::move(grid));
    }
    return fw::into_any_element(std::move(stack));
}

}  // namespace shell::learn
