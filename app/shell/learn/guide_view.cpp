// The open guide: the way back, its place in the catalogue, heading,
// picture and "Show me", the body, the neighbour links and, in the large
// presentation, the guides of its group.
#include <algorithm>
#include <utility>

#include "app/i18n/text.hpp"
#include "app/shell/learn/body.hpp"
#include "app/shell/learn/learned.hpp"
#include "app/shell/learn/panel.hpp"
#include "app/shell/learn/show_me.hpp"
#include "app/shell/learn/texts.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::learn {
namespace {

constexpr ui::text_style::Preset CAPTION{12, 16, 400};
constexpr ui::text_style::Preset LABEL{12, 16, 600};
constexpr ui::text_style::Preset SMALL{13, 18, 400};
constexpr ui::text_style::Preset SMALL_STRONG{13, 18, 600};
constexpr ui::text_style::Preset BODY{14, 20, 400};
constexpr ui::text_style::Preset TITLE_LARGE{22, 28, 650};
constexpr ui::text_style::Preset TITLE_COMPACT{18, 24, 600};

// Both limits are compared with the width handed down from render_guide: from 420 up the neighbour
// links take two columns, and below 760 the large presentation stays in one column. A large panel
// 600 wide therefore has its links side by side but no side column.
constexpr float NEIGHBOURS_SIDE_BY_SIDE = 420;
constexpr float SIDE_COLUMN_FROM = 760;

// A dark palette gets a stronger black shadow, 0.45 against 0.08, and a second, faint white one
// without offset, because black alone hardly stands out on a dark surface.
std::vector<fw::BoxShadow> soft_shadow(const ui::palette::Palette& palette) {
    if (palette.dark) {
        return {{fw::black().opacity(0.45f), {0, 4}, 14, 0},
                {fw::white().opacity(0.06f), {0, 0}, 0, 1}};
    }
    return {{fw::black().opacity(0.08f), {0, 4}, 14, 0}};
}

fw::AnyElement back_control(const PanelRef& panel, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // The click and the key handler share this closure. It holds the weak reference render_guide
    // took from the panel, so a handler does not keep the panel alive, and the result of the
    // update is dropped, so a failed one passes silently.
    const auto close = [panel](fw::App& a) {
        (void)panel.update(a, [](shell::learn::LearnPanel& p,
                                 fw::Context<shell::learn::LearnPanel>& cx) { p.close_guide(cx); });
    };
    // The element is built anew on each call, so its focus handle is asked for by a fixed key
    // instead of being created here. The key must stay the same from one render to the next.
    fw::Div back =
        fw::div()
            .id("learn-back")
            .track_focus(ui::elements::keyed_focus_handle("learn-back", window))
            .role(fw::Role::Button)
            .h(28)
            .px(8)
            .flex()
            .flex_row()
            .items_center()
            .gap(4)
            .rounded(6)
            .text_color(palette.text)
            .cursor_pointer()
            .hover([&palette](fw::StyleLayer s) { return std::move(s).bg(palette.hover_overlay); })
            .active(
                [&palette](fw::StyleLayer s) { return std::move(s).bg(palette.active_overlay); })
            .on_click([close](const fw::ClickEvent&, fw::Window&, fw::App& a) { close(a); })
            .on_key_down([close](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                // An activating key is stopped here before closing, so that elements further out
                // do not act on the same key press. Other keys travel on untouched.
                if (ui::elements::activates(e)) {
                    fw::stop_propagation(w);
                    close(a);
                }
            })
            .child(fw::svg("icons/chevron-left.svg").size(16))
            .child(ui::text_style::apply(fw::div(), SMALL)
                       .child(std::string(learn::LearnTexts::current().all_guides)));
    return fw::into_any_element(ui::elements::with_focus_ring(std::move(back), palette));
}

// `open` marks the guide now on screen and changes the row's background, while `read` only picks
// the icon and its colour. The two are independent: the open guide can show either icon.
fw::AnyElement group_row(const Guide& guide, bool open, bool read, const PanelRef& panel,
                         fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div row =
        fw::div()
            .id("aside-" + *guide.id)
            .flex()
            .flex_row()
            .items_center()
            .gap(8)
            .py(6)
            .px(8)
            .rounded(6)
            .cursor_pointer()
            .child(
                fw::div()
                    .flex_shrink_0()
                    .text_color(read ? palette.success : palette.text_subtle)
                    .child(fw::svg(read ? "icons/circle-check.svg" : "icons/circle.svg").size(16)))
            .child(ui::text_style::apply(fw::div().flex_1().min_w(0), SMALL)
                       .text_color(palette.text)
                       .child(*guide.title));
    // The open row has a fixed raised background and gets no hover style, so pointing at it does
    // not replace the mark that shows where the reader is.
    if (open) {
        row = std::move(row).bg(palette.surface_raised).shadow(soft_shadow(palette));
    } else {
        row = std::move(row).hover(
            [&palette](fw::StyleLayer s) { return std::move(s).bg(palette.hover_overlay); });
    }
    return fw::into_any_element(make_openable(std::move(row), guide, panel, window, app));
}

}  // namespace

// `direction` decides the layout alone: the side of the chevron and the alignment. It is not
// checked against `neighbour`, so the caller has to pass the guide that really lies that way,
// together with the matching caption.
fw::AnyElement render_neighbour_link(fw::ElementId id, std::string caption, const Guide& neighbour,
                                     Direction direction, const PanelRef& panel, fw::Window& window,
                                     fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const bool next = direction == Direction::Next;
    fw::Div first = ui::text_style::apply(fw::div(), CAPTION)
                        .flex()
                        .flex_row()
                        .items_center()
                        .gap(4)
                        .text_color(palette.text_muted);
    // The order of the children puts the chevron on the outer side of the caption: after it for
    // Next, before it for Previous.
    if (next) {
        first = std::move(first)
                    .justify_end()
                    .child(std::move(caption))
                    .child(fw::svg("icons/chevron-right.svg").size(14));
    } else {
        first = std::move(first)
                    .child(fw::svg("icons/chevron-left.svg").size(14))
                    .child(std::move(caption));
    }
    fw::Div title = ui::text_style::apply(fw::div(), SMALL_STRONG)
                        .text_color(palette.text)
                        .child(*neighbour.title);
    if (next) {
        title = std::move(title).text_right();
    }
    // The zero minimum width lets the link shrink with its grid cell; otherwise a long title could
    // hold the cell open and push its neighbour aside.
    fw::Div link =
        fw::div()
            .id(std::move(id))
            .flex_col()
            .min_w(0)
            .gap(2)
            .py(10)
            .px(14)
            .rounded(12)
            .border(1)
            .border_color(palette.border)
            .cursor_pointer()
            .hover([&palette](fw::StyleLayer s) { return std::move(s).bg(palette.hover_overlay); })
            .child(std::move(first))
            .child(std::move(title));
    if (next) {
        link = std::move(link).items_end();
    }
    return fw::into_any_element(make_openable(std::move(link), neighbour, panel, window, app));
}

namespace {

// The way back and "Guide n of all".
fw::Div guide_top(const PanelRef& self, std::size_t position, std::size_t count, fw::Window& window,
                  fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const learn::LearnTexts& t = learn::LearnTexts::current();
    // `position` counts from zero and the text from one: position 0 in a list of 13 fills "n" with
    // 1 and "all" with 13. The values are filled in by name, so a translation may put them in
    // either order.
    return fw::div()
        .id("learn-top")
        .flex()
        .flex_row()
        .items_center()
        .justify_between()
        .gap(8)
        .child(back_control(self, window, app))
        .child(ui::text_style::apply(fw::div().id("learn-position"), CAPTION)
                   .text_color(palette.text_muted)
                   .child(i18n::text::fill(t.guide_n_of_all, {{"n", std::to_string(position + 1)},
                                                              {"all", std::to_string(count)}})));
}

// The group, the title, the summary and the guide's facts.
fw::Div guide_header(const Guide& guide, const std::string& group_label,
                     ui::text_style::Preset title, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // The label and the title's preset come ready from the caller: render_guide has already
    // replaced a missing group with the "Start here" text and chosen the size for the
    // presentation, so this code is the same for both.
    return fw::div()
        .id("learn-header")
        .flex_col()
        .gap(8)
        .child(ui::text_style::apply(fw::div(), LABEL)
                   .text_color(palette.text_muted)
                   .child(group_label))
        .child(ui::text_style::apply(fw::div().id("learn-title"), title)
                   .text_color(palette.text)
                   .child(*guide.title))
        .child(ui::text_style::apply(fw::div(), BODY)
                   .text_color(palette.text_muted)
                   .child(*guide.summary))
        .child(fw::div().mt(4).child(meta_row(guide_meta(guide), false, app)));
}

fw::AnyElement guide_picture(const std::optional<fw::Image>& image, fw::App& app) {
    // The height follows from the width through the ratio, so a frame 320 wide is 200 high
    // whatever the picture's own size. Hiding the overflow is what cuts the picture to the rounded
    // corners.
    return fw::into_any_element(fw::div()
                                    .id("learn-picture")
                                    .w_full()
                                    .aspect_ratio(1.6f)
                                    .rounded(12)
                                    .overflow_hidden()
                                    .shadow(soft_shadow(ui::palette::current(app)))
                                    .child(picture_frame(image, app)));
}

// Call this only for a guide whose `show_me` is set, since the click handler dereferences it
// without a test. The handler captures the shared pointer itself, so the data lives until the
// click even if the guide it came from is gone by then.
fw::AnyElement show_me_button(const Guide& guide, fw::Window& window, fw::App& app) {
    return ui::components::button::button("learn-show-me",
                                          std::string(learn::LearnTexts::current().show_me))
        .variant(fw::pack::ButtonVariant::Primary)
        .on_click(
            [target = guide.show_me](fw::Window& w, fw::App& a) { open_sample(*target, w, a); })
        .render(window, app);
}

// The large presentation says under the button what it does.
fw::AnyElement show_me_with_hint(fw::AnyElement button, fw::App& app) {
    // Aligning the children to the start keeps the button at its own width; a column would
    // otherwise stretch it.
    return fw::into_any_element(
        fw::div()
            .flex_col()
            .items_start()
            .gap(6)
            .child(std::move(button))
            .child(ui::text_style::apply(fw::div(), CAPTION)
                       .text_color(ui::palette::current(app).text_muted)
                       .child(std::string(learn::LearnTexts::current().show_me_hint))));
}

// The links to the guides before and after this one in the list, an empty
// cell where there is none.
fw::Div neighbour_links(const std::vector<Guide>& list, std::size_t position, float width,
                        const PanelRef& self, fw::Window& window, fw::App& app) {
    const learn::LearnTexts& t = learn::LearnTexts::current();
    fw::Div neighbours = fw::div()
                             .id("learn-neighbours")
                             .mt(32)
                             .pt(20)
                             .border_t(1)
                             .border_color(ui::palette::current(app).border)
                             .grid(width >= NEIGHBOURS_SIDE_BY_SIDE ? 2 : 1)
                             .gap(12);
    // In a list of 13, position 0 gives an empty cell and a link to list[1], and position 12 gives
    // a link to list[11] and an empty cell. In between both links are present.
    if (position > 0) {
        neighbours = std::move(neighbours)
                         .child(render_neighbour_link("learn-previous", std::string(t.previous),
                                                      list[position - 1], Direction::Previous, self,
                                                      window, app));
    } else {
        // The empty cell takes the first column of the grid; without it the Next link would slide
        // to the left side on the first guide.
        neighbours = std::move(neighbours).child(fw::div());
    }
    // Adding one to the position, rather than taking one from the size, keeps the test right for
    // an empty list, where the unsigned size would wrap around.
    if (position + 1 < list.size()) {
        neighbours =
            std::move(neighbours)
                .child(render_neighbour_link("learn-next", std::string(t.next), list[position + 1],
                                             Direction::Next, self, window, app));
    } else {
        neighbours = std::move(neighbours).child(fw::div());
    }
    return neighbours;
}

// The guides of the open one's group, the open one marked.
fw::Div group_list(const Guide& guide, const std::vector<Guide>& list,
                   const std::string& group_label, const PanelRef& self, fw::Window& window,
                   fw::App& app) {
    // This is the app's shared set, which is loaded from disk if nothing has asked for it yet. It
    // is held by reference, so the rows show the marks as they are at this render.
    const Learned& read = learned(app);
    fw::Div rows = fw::div().flex_col().gap(2);
    // The whole list is walked, so the rows keep its order, and the open guide appears among them
    // because it matches its own group.
    for (const Guide& other : list) {
        // Two guides belong together when both have no group or when both groups have the same
        // text. The double dereference goes through the optional and the shared pointer to compare
        // the strings; comparing the pointers would separate equal names stored twice.
        const bool same =
            other.group ? guide.group && **other.group == **guide.group : !guide.group;
        if (same) {
            rows = std::move(rows).child(group_row(other, *other.id == *guide.id,
                                                   read.contains(*other.id), self, window, app));
        }
    }
    return fw::div()
        .id("learn-group-list")
        .flex_col()
        .gap(6)
        .child(ui::text_style::apply(fw::div().px(8), LABEL)
                   .text_color(ui::palette::current(app).text_muted)
                   .child(group_label))
        .child(std::move(rows));
}

// The parts of an open guide, in the order a narrow panel shows them.
struct GuideParts {
    // Both layouts take this struct by value and move the parts out, so each part can be placed in
    // the tree once.
    fw::Div top;
    fw::Div header;
    // None when the panel has no image for the guide; the layouts then leave the picture out
    // instead of drawing an empty frame.
    std::optional<fw::AnyElement> picture;
    // None for a guide without a "Show me". Otherwise it is already wrapped for the presentation,
    // with the hint in the large one, so the layouts only place it.
    std::optional<fw::AnyElement> show_me;
    fw::AnyElement body;
    fw::Div neighbours;
};

// The compact panel: one scrolling column.
fw::AnyElement compact_article(GuideParts parts, fw::ScrollHandle& scroll) {
    // The scroll handle belongs to the caller, so the scroll position is kept outside these
    // elements, which are rebuilt on each render. The two optional parts are dereferenced only
    // inside their `when` branches, after the test that they hold a value.
    return fw::into_any_element(
        fw::div()
            .id("learn-article")
            .w_full()
            .flex_col()
            .size_full()
            .overflow_y_scroll()
            .track_scroll(scroll)
            .gap(16)
            .child(std::move(parts.top))
            .child(std::move(parts.header))
            .when(parts.picture.has_value(),
                  [&](fw::Div d) { return std::move(d).child(std::move(*parts.picture)); })
            .when(parts.show_me.has_value(),
                  [&](fw::Div d) { return std::move(d).child(std::move(*parts.show_me)); })
            .child(std::move(parts.body))
            .child(std::move(parts.neighbours)));
}

// The large presentation: the group's list and the media in one column when
// narrow, beside the text when there is room.
fw::AnyElement large_article(GuideParts parts, fw::Div group, float width) {
    // Picture and button are joined first because both widths below place them as one block. The
    // block is added even when it is empty.
    fw::Div media = fw::div().id("learn-media").flex_col().gap(16);
    if (parts.picture) {
        media = std::move(media).child(std::move(*parts.picture));
    }
    if (parts.show_me) {
        media = std::move(media).child(std::move(*parts.show_me));
    }
    // Unlike the compact column, this one sets neither a full height nor scrolling, and it is
    // given no scroll handle, so it grows with its content.
    fw::Div article =
        fw::div().id("learn-article").w_full().flex_col().gap(20).child(std::move(parts.top));
    // In a single column the media come between the header and the body, and the group's list
    // follows the text so that it does not push the guide down.
    if (width < SIDE_COLUMN_FROM) {
        return fw::into_any_element(std::move(article)
                                        .child(std::move(parts.header))
                                        .child(std::move(media))
                                        .child(std::move(parts.body))
                                        .child(std::move(group))
                                        .child(std::move(parts.neighbours)));
    }
    // The side column keeps its 264 and the gap is 40, so an article 760 wide leaves 456 for the
    // text. The text stops growing at 640, which it reaches when the article is 944 wide.
    return fw::into_any_element(
        std::move(article).child(fw::div()
                                     .id("learn-columns")
                                     .flex()
                                     .flex_row()
                                     .items_start()
                                     .gap(40)
                                     .child(fw::div()
                                                .id("learn-main")
                                                .flex_1()
                                                .min_w(0)
                                                .max_w(640)
                                                .flex_col()
                                                .gap(24)
                                                .child(std::move(parts.header))
                                                .child(std::move(parts.body))
                                                .child(std::move(parts.neighbours)))
                                     .child(fw::div()
                                                .id("learn-side")
                                                .w(264)
                                                .flex_shrink_0()
                                                .flex_col()
                                                .gap(20)
                                                .child(std::move(media))
                                                .child(std::move(group)))));
}

}  // namespace

}  // namespace shell::learn

namespace shell::learn {

namespace guides = ::shell::learn;

// Builds the parts once for both presentations and only then chooses the layout. `list` must
// contain the guide and be in display order, because the position, the count and both neighbours
// are taken from it.
fw::AnyElement LearnPanel::render_guide(const learn::Guide& guide,
                                        const std::vector<learn::Guide>& list, fw::Window& window,
                                        fw::Context<LearnPanel>& cx) {
    fw::App& app = cx.app();
    const learn::LearnTexts& t = learn::LearnTexts::current();
    const learn::PanelRef self = cx.weak_self();
    // Guides are matched by the text of their ids, not by address, so `guide` may be a copy of the
    // list's entry.
    const auto at =
        std::ranges::find_if(list, [&](const learn::Guide& g) { return *g.id == *guide.id; });
    const auto position = static_cast<std::size_t>(at - list.begin());
    // A guide without a group is labelled with the "Start here" text, the same label its group
    // list gets below.
    const std::string group_label = guide.group ? **guide.group : std::string(t.start_here);

    fw::Div top = guides::guide_top(self, position, list.size(), window, app);
    fw::Div header = guides::guide_header(guide, group_label,
                                          large ? guides::TITLE_LARGE : guides::TITLE_COMPACT, app);
    std::optional<fw::AnyElement> shown_picture;
    if (std::optional<fw::Image> image = this->picture(guide, app)) {
        shown_picture = guides::guide_picture(image, app);
    }
    std::optional<fw::AnyElement> show_me;
    // This test is what show_me_button relies on. In the compact panel the button is put in a row
    // of its own, which keeps the scrolling column from stretching it to the full width.
    if (guide.show_me) {
        fw::AnyElement button = guides::show_me_button(guide, window, app);
        show_me = large
                      ? guides::show_me_with_hint(std::move(button), app)
                      : fw::into_any_element(fw::div().flex().flex_row().child(std::move(button)));
    }
    fw::AnyElement body =
        learn::render_body(guide.sections, ui::palette::current(app), window, app);
    fw::Div neighbours = guides::neighbour_links(list, position, width, self, window, app);
    guides::GuideParts parts{.top = std::move(top),
                             .header = std::move(header),
                             .picture = std::move(shown_picture),
                             .show_me = std::move(show_me),
                             .body = std::move(body),
                             .neighbours = std::move(neighbours)};
    // The compact panel returns before the group's list is built, since only the large
    // presentation has a place for those rows.
    if (!large) {
        return guides::compact_article(std::move(parts), scroll);
    }
    fw::Div group = guides::group_list(guide, list, group_label, self, window, app);
    return guides::large_article(std::move(parts), std::move(group), width);
}

}  // namespace shell::learn
