/*
 * Shows the dialog that asks the user to approve a change and delivers one decision through a
 * channel. open makes the channel and the view, adds the dialog and returns a record of it
 * together with the receiving end. The buttons, the dialog's close callback and finish all send
 * into that same channel, which has room for one decision, so the first answer is the one that
 * waits there. The dialog's render callback owns the view, while the buttons and the record refer
 * to it weakly, so an expired view means that the dialog is gone.
 */
#include "app/shell/ai/approval.hpp"

#include <utility>

#include "app/i18n/text.hpp"
#include "app/shell/ai/texts.hpp"
#include "base/utf8.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"

namespace shell::ai::approval {

namespace {

// Shared by the points, the preview box and the undo note, so that they line up under the header.
constexpr float INDENT = 48;

// True only if this call placed the decision. With one already waiting in the channel the send
// does not go through, which is how callers learn that they came too late.
bool offer(const DecisionSender& sender, Decision decision) {
    return sender.try_send(decision) == fw::SendResult::Sent;
}

// Starts closing the dialog `serial` in the window, if it is still open.
void close_dialog(fw::Window& window, fw::App& app, std::uint64_t serial) {
    // The window may have no pack root, or the root may already be released; either way there is
    // no dialog left to close.
    auto* roots = app.try_global<fw::pack::detail::Roots>();
    if (roots == nullptr || !roots->by_window.contains(window.id())) {
        return;
    }
    auto root = roots->by_window.at(window.id()).upgrade(app);
    if (!root) {
        return;
    }
    std::vector<fw::pack::Root::Dialog>& dialogs = root->update(
        app, [](fw::pack::Root& r, fw::Context<fw::pack::Root>&) -> auto& { return r.dialogs(); });
    // Runs from the top of the stack down, and the first dialog not already closing settles the
    // matter. The pack's close call takes no serial, so it is made only if that dialog is the
    // wanted one; otherwise it would close somebody else's. With serials 3, 4, 5 and 5 already
    // fading, a call for 4 closes it.
    for (std::size_t i = dialogs.size(); i-- > 0;) {
        fw::pack::Root::Dialog& dialog = dialogs[i];
        if (dialog.closing_since) {
            continue;
        }
        if (dialog.serial == serial) {
            // The topmost open dialog: the pack closes it, fading.
            fw::pack::close_dialog(window, app);
        }
        return;
    }
}

fw::Div muted(fw::App& app, std::string text) {
    return fw::div()
        .text_size(12)
        .text_color(fw::pack::theme_color(app, "muted.foreground"))
        .child(fw::text(std::move(text)));
}

fw::AnyElement button(const std::shared_ptr<ApprovalView>& view, std::string id,
                      std::string_view label, fw::pack::ButtonVariant variant, Decision decision,
                      std::uint64_t serial, fw::Window& window, fw::App& app) {
    // Held weakly so that a click handler does not keep the view alive after its dialog has gone.
    std::weak_ptr<ApprovalView> weak = view;
    return fw::pack::button(std::move(id))
        .label(std::string(label))
        .variant(variant)
        .on_click(
            [weak, decision, serial](const fw::ClickEvent&, fw::Window& window, fw::App& app) {
                auto held = weak.lock();
                // The decision is sent before the dialog closes, so the Deny from the close
                // callback cannot get in ahead of it. A second click that finds the channel taken
                // does nothing.
                if (held && offer(held->decision, decision)) {
                    close_dialog(window, app, serial);
                }
            })
        .render(window, app);
}

}  // namespace

// Counts characters, not bytes, so a multi-byte character is not split. A text of exactly MAX_TEXT
// characters stays as it is; one character more, and the last is replaced by the ellipsis, which
// comes on top of the limit.
std::string cut_text(std::string_view text) {
    if (base::utf8::count_chars(text) <= MAX_TEXT) {
        return std::string(text);
    }
    return std::string(base::utf8::first_chars(text, MAX_TEXT)) + "…";
}

// Copies what the dialog shows, with long texts already cut, so that later renders do not depend
// on the preview still existing.
ApprovalView::ApprovalView(const ChangePreview& preview, std::string client, bool offer_session,
                           DecisionSender decision)
    : title(cut_text(preview.title)),
      document(preview.document),
      undoable(preview.undoable),
      client(std::move(client)),
      offer_session(offer_session),
      decision(std::move(decision)) {
    // Points past MAX_POINTS are dropped here, and the dialog does not mention them.
    for (std::size_t i = 0; i < preview.points.size() && i < MAX_POINTS; ++i) {
        points.push_back(cut_text(preview.points[i]));
    }
    // Lines are shortened but not dropped, because content needs their full number to say how many
    // it leaves out.
    for (const std::string& line : preview.lines) {
        lines.push_back(cut_text(line));
    }
}

// Builds the whole dialog body from the view on each render and changes nothing in it. Parts
// without data are left out, so an empty list leaves no gap. The builder calls consume the
// element, which is why each result is assigned back.
fw::AnyElement content(const std::shared_ptr<ApprovalView>& view, std::uint64_t dialog,
                       fw::Window& window, fw::App& app) {
    const ai::AiTexts& t = ai::AiTexts::current();
    const ApprovalView& v = *view;
    fw::Div header =
        fw::div()
            .flex()
            .flex_col()
            .gap(4)
            .child(fw::div()
                       .text_size(15)
                       .font_weight(600)
                       .text_color(fw::pack::theme_color(app, "foreground"))
                       .child(fw::text(i18n::text::fill(t.wants, {{"client", v.client}}))))
            .child(fw::div()
                       .text_size(13)
                       .line_height(18)
                       .text_color(fw::pack::theme_color(app, "foreground"))
                       .child(fw::text(v.title)));
    if (v.document) {
        header = std::move(header).child(
            muted(app, i18n::text::fill(t.document, {{"name", *v.document}})));
    }
    fw::Div stack = fw::div().id("ai-approval").flex().flex_col().gap(12).child(std::move(header));
    if (!v.points.empty()) {
        fw::Div list = fw::div().flex().flex_col().gap(6).pl(INDENT);
        for (const std::string& point : v.points) {
            list = std::move(list).child(
                fw::div()
                    .flex()
                    .flex_row()
                    .items_start()
                    .gap(8)
                    .child(fw::div().w(4).h(4).mt(7).rounded_full().flex_shrink_0().bg(
                        fw::pack::theme_color(app, "foreground")))
                    .child(fw::div().text_size(13).line_height(18).child(fw::text(point))));
        }
        stack = std::move(stack).child(std::move(list));
    }
    if (!v.lines.empty()) {
        fw::Div box = fw::div()
                          .id("ai-approval-preview")
                          .flex()
                          .flex_col()
                          .gap(4)
                          .max_h(180)
                          .overflow_y_scroll()
                          .p(10)
                          .border(1)
                          .border_color(fw::pack::theme_color(app, "border"))
                          .rounded(8)
                          .bg(fw::pack::theme_color(app, "foreground").opacity(0.05f));
        for (std::size_t i = 0; i < v.lines.size() && i < SHOWN_LINES; ++i) {
            box = std::move(box).child(
                fw::div().text_size(12).line_height(16).child(fw::text(v.lines[i])));
        }
        // With three lines more than SHOWN_LINES, the first SHOWN_LINES appear and the note gives
        // the count as 3.
        if (v.lines.size() > SHOWN_LINES) {
            box = std::move(box).child(muted(
                app, i18n::text::fill(t.more_lines,
                                      {{"count", std::to_string(v.lines.size() - SHOWN_LINES)}})));
        }
        stack = std::move(stack).child(fw::div().ml(INDENT).child(std::move(box)));
    }
    if (v.undoable) {
        stack = std::move(stack).child(muted(app, std::string(t.undo_note)).ml(INDENT));
    }
    // Wrapped onto a second row where a language's three labels outgrow the
    // dialog's width.
    fw::Div buttons = fw::div().flex().flex_row().flex_wrap().justify_end().gap(8).pt(4).child(
        button(view, "ai-deny", t.deny, fw::pack::ButtonVariant::Ghost, Decision::Deny, dialog,
               window, app));
    // Leaving the button out is what withholds the session-wide answer from the user; Deny and the
    // single approval are offered in either case.
    if (v.offer_session) {
        buttons = std::move(buttons).child(button(view, "ai-allow-session", t.allow_session,
                                                  fw::pack::ButtonVariant::Secondary,
                                                  Decision::AllowSession, dialog, window, app));
    }
    buttons = std::move(buttons).child(button(view, "ai-allow-once", t.allow_once,
                                              fw::pack::ButtonVariant::Primary, Decision::AllowOnce,
                                              dialog, window, app));
    stack = std::move(stack).child(std::move(buttons));
    return fw::into_any_element(std::move(stack));
}

// On success the caller gets the record that finish needs and the receiver to wait on. If the
// window can no longer be updated, its error is returned and no dialog stays open.
fw::Result<Opened> open(fw::App& app, fw::AnyWindowHandle window, const ChangePreview& preview,
                        std::string client, bool offer_session) {
    auto [sender, receiver] = fw::channel<Decision>(1);
    auto view = std::make_shared<ApprovalView>(preview, std::move(client), offer_session, sender);
    auto serial = window.update(app, [&](fw::Window& w, fw::App& a) {
        // The close callback gets a sender of its own, so it can still deliver its answer without
        // going through the view.
        DecisionSender on_close = view->decision;
        // The buttons close this very dialog, whose serial is known once added.
        auto known = std::make_shared<std::uint64_t>(0);
        // The serial exists only once add_dialog returns, yet the render callback passed to it
        // needs that number. Both share `known`, which holds 0 until the line after this call
        // fills it in; renders after that give the buttons the right serial.
        const std::uint64_t added = fw::pack::add_dialog(
            w, a,
            [view, known](fw::Window& win, fw::App& ap) { return content(view, *known, win, ap); },
            DIALOG_WIDTH,
            [on_close = std::move(on_close)](fw::Window&, fw::App&) {
                (void)offer(on_close, Decision::Deny);
            },
            fw::pack::CloseButton::Hidden);
        *known = added;
        return added;
    });
    if (!serial) {
        return std::unexpected(serial.error());
    }
    // The local shared pointer ends with this function, which leaves the dialog's render callback
    // as the view's owner.
    return Opened{OpenApproval{window, std::move(sender), view, *serial}, std::move(receiver)};
}

// Answers from outside the dialog. The send comes first in the condition, so the decision is
// delivered even if the dialog has already gone; if another answer is still waiting, this one is
// dropped and the dialog is left to whoever gave that answer.
void finish(const OpenApproval& record, Decision decision, fw::App& app) {
    if (!offer(record.decision, decision) || record.view.expired()) {
        return;
    }
    // A window closed meanwhile: the decision is delivered all the same.
    (void)record.window.update(
        app, [&](fw::Window& window, fw::App& a) { close_dialog(window, a, record.dialog); });
}

}  // namespace shell::ai::approval
