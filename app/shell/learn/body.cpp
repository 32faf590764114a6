/*
 * Builds the element tree of a guide's body from its sections. render_body walks them in order and
 * turns each text into a paragraph, a numbered step or a note box, and all three draw their text
 * through the same paragraph helper. There the raw text is parsed, its spans become highlights
 * coloured from the palette, and the highlights become runs over the plain text. Palette, window
 * and app are passed down through the calls, so no state is kept here.
 */
#include "app/shell/learn/body.hpp"

#include <utility>

#include "app/shell/learn/markup.hpp"
#include "app/shell/learn/texts.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "framework/view/styled_text.hpp"

namespace shell::learn {
namespace {

constexpr ui::text_style::Preset BODY{14, 22, 400};
constexpr ui::text_style::Preset NOTE{13, 20, 400};
constexpr ui::text_style::Preset NOTE_HEADING{13, 18, 600};
constexpr ui::text_style::Preset BADGE{12, 16, 600};

fw::AnyElement paragraph(std::string_view raw, ui::text_style::Preset preset,
                         const ui::palette::Palette& palette, fw::Window& window, fw::App& app) {
    return fw::into_any_element(ui::text_style::apply(fw::div().w_full().min_w(0), preset)
                                    .text_color(palette.text)
                                    .child(styled_text(styled_markup(raw, palette), window, app)));
}

fw::AnyElement note_box(std::string_view raw, const ui::palette::Palette& palette,
                        fw::Window& window, fw::App& app) {
    // The heading is read from the current language's texts on each draw, while `raw` comes from
    // the caller's section.
    fw::Div heading = ui::text_style::apply(fw::div(), NOTE_HEADING)
                          .text_color(palette.text)
                          .child(std::string(learn::LearnTexts::current().good_to_know));
    // The id is fixed, unlike the numbered ids of the steps, which fits the single note each
    // catalogue guide carries.
    return fw::into_any_element(fw::div()
                                    .id("learn-note")
                                    .flex()
                                    .flex_row()
                                    .items_start()
                                    .gap(10)
                                    .pt(12)
                                    .pb(12)
                                    .px(14)
                                    .rounded(8)
                                    .bg(palette.info_tint)
                                    .child(fw::div()
                                               .mt(2)
                                               .flex_shrink_0()
                                               .text_color(palette.info)
                                               .child(fw::svg("icons/lightbulb.svg").size(16)))
                                    .child(fw::div()
                                               .flex_1()
                                               .min_w(0)
                                               .flex_col()
                                               .gap(2)
                                               .child(std::move(heading))
                                               .child(paragraph(raw, NOTE, palette, window, app))));
}

}  // namespace

StyledMarkup styled_markup(std::string_view raw, const ui::palette::Palette& palette) {
    Markup markup = parse_markup(raw);
    // Only the text is moved out; the spans stay in `markup` for the loop below.
    StyledMarkup out{std::move(markup.text), {}};
    out.highlights.reserve(markup.spans.size());
    // Offsets are carried over unchanged. They index the parsed text, not `raw`, so text and
    // highlights have to travel together.
    for (const Span& span : markup.spans) {
        if (span.kind == SpanKind::Reference) {
            out.highlights.push_back({span.start, span.end, 600, std::nullopt});
        } else {
            // Every kind other than Reference ends up here, so a new span kind would get the
            // shaded look until it has its own branch.
            out.highlights.push_back({span.start, span.end, 500, palette.fill});
        }
    }
    return out;
}

fw::AnyElement styled_text(StyledMarkup markup, fw::Window& window, fw::App& app) {
    std::vector<fw::TextRun> runs;
    runs.reserve(markup.highlights.size());
    for (const Highlight& h : markup.highlights) {
        // A run asks for no text colour of its own; paragraph sets one on the surrounding div.
        // Stretches outside the highlights get no run at all.
        runs.push_back({.start = h.start,
                        .end = h.end,
                        .weight = h.weight,
                        .color = std::nullopt,
                        .background = h.background});
    }
    return fw::styled_text(std::move(markup.text), std::move(runs)).render(window, app);
}

fw::AnyElement render_step(const std::string& text, std::size_t number,
                           const ui::palette::Palette& palette, fw::Window& window, fw::App& app) {
    // The badge must not shrink, or a long step text beside it could squeeze the circle.
    fw::Div badge = ui::text_style::apply(fw::div(), BADGE)
                        .size(22)
                        .flex_shrink_0()
                        .rounded_full()
                        .mt(1)
                        .flex()
                        .items_center()
                        .justify_center()
                        .bg(palette.fill)
                        .text_color(palette.text)
                        .child(std::to_string(number));
    return fw::into_any_element(
        fw::div()
            .id(fw::ElementId("learn-step", number))
            .flex()
            .flex_row()
            .items_start()
            .gap(12)
            .child(std::move(badge))
            .child(fw::div().flex_1().min_w(0).child(paragraph(text, BODY, palette, window, app))));
}

fw::AnyElement render_body(const std::vector<Section>& sections,
                           const ui::palette::Palette& palette, fw::Window& window, fw::App& app) {
    fw::Div body = fw::div().id("learn-body").w_full().flex_col().gap(16);
    // Counts Steps sections only and keeps their ids apart. With two such sections the lists get 0
    // and 1, while the step numbers in each begin again at 1.
    std::size_t step_list = 0;
    for (const Section& section : sections) {
        // There is no default case: a new section kind would draw nothing until it is handled
        // here.
        switch (section.kind) {
            case Section::Kind::Text:
                // Texts are dereferenced without a check, here and in the other cases, so a
                // section must not hold null entries.
                for (const SharedText& text : section.texts) {
                    // child is called on the moved-from body and its result assigned back; without
                    // the assignment the content built so far would be lost.
                    body = std::move(body).child(paragraph(*text, BODY, palette, window, app));
                }
                break;
            case Section::Kind::Steps: {
                fw::Div steps =
                    fw::div().id(fw::ElementId("learn-steps", step_list++)).flex_col().gap(12);
                for (std::size_t i = 0; i < section.texts.size(); ++i) {
                    steps = std::move(steps).child(
                        render_step(*section.texts[i], i + 1, palette, window, app));
                }
                body = std::move(body).child(std::move(steps));
                break;
            }
            case Section::Kind::Note:
                for (const SharedText& text : section.texts) {
                    body = std::move(body).child(note_box(*text, palette, window, app));
                }
                break;
        }
    }
    return fw::into_any_element(std::move(body));
}

}  // namespace shell::learn
