/*
 * Builds the row of tool buttons for the open document, one set for an audio file and another for
 * a session, and carries out their clicks on the editor. tool_strip_state gathers history,
 * selection, preferences and mode into a plain ToolStripState, from which tool_strip makes the
 * items and the summary line without needing an editor. The buttons come from one constant table
 * looked up by id. A click passes through run, which either dispatches an action at the focus or
 * calls a ToolCommands callback. editor_tool_commands supplies the callbacks that change the real
 * editor, after which the state is read anew.
 */
#include "app/editor/view/tools/tool_strip.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/commands/fixes.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/editor/view/tools/tool_texts.hpp"
#include "app/i18n/text.hpp"
#include "app/preferences/persisted.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/time/time_text.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::tools {

namespace {

using ui::components::tooltip::Tip;
using Text = std::string_view (*)(const ToolTexts&);

// What a click runs: an action, or one of the tool commands with its
// argument.
enum class Command : std::uint8_t { Action, Tool, FindNoise, Channel, Fix, ClipTime };

// Dispatches one action type where the window's focus is.
using Dispatch = void (*)(fw::Window& window);
// One instance per action type gives a plain function pointer, which a constexpr table row can
// hold. The action is made with A{}, so only types that need no arguments fit.
template <class A>
void dispatch(fw::Window& window) {
    fw::dispatch_action(window, A{});
}

// One button's fixed description. Texts are functions and not strings, so the row stays constant
// while the wording is picked from the ToolTexts in use when the strip is built.
struct ToolRow {
    std::string_view id;
    // The short wording on the button itself. It may be too terse to stand alone, as with the two
    // channel buttons, so the tooltip, the menu entry and the accessible name use title.
    Text label;
    std::string_view icon;
    Text title;
    Text text;
    std::string_view keystroke;  // empty: none
    Text also_called;            // null: none
    Command command;
    Dispatch action;  // for Command::Action
    // The enumerator's value for Tool and Fix, the zero-based channel for Channel. The other
    // commands do not read it.
    std::uint8_t argument;
};

// A lambda without captures converts to the Text function pointer, even in a constant expression.
// The macro is undefined right after the table.
#define TEXT(field) [](const ToolTexts& t) { return t.field; }
// Ignores its argument and reads the AppTexts field that fix_step_state compares with the
// history's labels, so the button and the search for the repair step share one wording.
constexpr Text REPAIR_LABEL = [](const ToolTexts&) {
    return app_texts::AppTexts::current().fix_recording;
};

// Every tool of both strips, once; the strips list them by id.
constexpr std::array TOOLS = {
    ToolRow{"spectrum", TEXT(spectrum_label), "icons/chart-column.svg", TEXT(spectrum_title),
            TEXT(spectrum_text), "shift-d", TEXT(spectrum_also), Command::Action,
            dispatch<sound::ToggleSpectrum>, 0},
    ToolRow{"spectral-box", TEXT(box), "icons/square.svg", TEXT(box), TEXT(box_text), "", nullptr,
            Command::Tool, nullptr, static_cast<std::uint8_t>(SpectralTool::Box)},
    ToolRow{"spectral-paint", TEXT(paint), "icons/brush.svg", TEXT(paint), TEXT(paint_text), "",
            nullptr, Command::Tool, nullptr, static_cast<std::uint8_t>(SpectralTool::Paint)},
    ToolRow{"spectral-outline", TEXT(outline), "icons/lasso.svg", TEXT(outline), TEXT(outline_text),
            "", nullptr, Command::Tool, nullptr, static_cast<std::uint8_t>(SpectralTool::Outline)},
    ToolRow{"find-noise", TEXT(find_noise), "icons/scan-search.svg", TEXT(find_noise),
            TEXT(find_noise_text), "", TEXT(find_noise_also), Command::FindNoise, nullptr, 0},
    ToolRow{"channel-left", TEXT(channel_left), "icons/headphones.svg", TEXT(left_channel),
            TEXT(channel_text), "", nullptr, Command::Channel, nullptr, 0},
    ToolRow{"channel-right", TEXT(channel_right), "icons/headphones.svg", TEXT(right_channel),
            TEXT(channel_text), "", nullptr, Command::Channel, nullptr, 1},
    ToolRow{"spectral-quieter", TEXT(quieter), "icons/volume-1.svg", TEXT(quieter),
            TEXT(quieter_text), "", nullptr, Command::Fix, nullptr,
            static_cast<std::uint8_t>(SpectralFix::MakeQuieter)},
    ToolRow{"spectral-repair", TEXT(repair), "icons/bandage.svg", TEXT(repair), TEXT(repair_text),
            "", nullptr, Command::Fix, nullptr, static_cast<std::uint8_t>(SpectralFix::Repair)},
    ToolRow{"spectral-remove", TEXT(remove), "icons/eraser.svg", TEXT(remove), TEXT(remove_text),
            "", nullptr, Command::Fix, nullptr, static_cast<std::uint8_t>(SpectralFix::Remove)},
    ToolRow{"spectral-keep", TEXT(keep), "icons/crop.svg", TEXT(keep), TEXT(keep_text), "", nullptr,
            Command::Fix, nullptr, static_cast<std::uint8_t>(SpectralFix::KeepOnly)},
    ToolRow{"fix-recording", REPAIR_LABEL, "icons/wrench.svg", REPAIR_LABEL, TEXT(fix_text), "",
            TEXT(fix_also), Command::Action, dispatch<sound::FixRecording>, 0},
    ToolRow{"add-track", TEXT(track), "icons/plus.svg", TEXT(add_track), TEXT(add_track_text), "",
            nullptr, Command::Action, dispatch<sound::AddTrack>, 0},
    ToolRow{"insert-audio", TEXT(insert_audio), "icons/file-plus.svg", TEXT(insert_audio),
            TEXT(insert_audio_text), "", nullptr, Command::Action, dispatch<sound::InsertAudio>, 0},
    ToolRow{"split", TEXT(split), "icons/scissors.svg", TEXT(split), TEXT(split_text),
            "secondary-k", nullptr, Command::Action, dispatch<sound::Split>, 0},
    ToolRow{"clip-time", TEXT(clip_time), "icons/gauge.svg", TEXT(clip_time), TEXT(clip_time_text),
            "", TEXT(clip_time_also), Command::ClipTime, nullptr, 0},
    ToolRow{"snap", TEXT(snap), "icons/magnet.svg", TEXT(snap), TEXT(snap_text), "", nullptr,
            Command::Action, dispatch<sound::ToggleSnap>, 0},
    ToolRow{"ripple", TEXT(ripple), "icons/move-horizontal.svg", TEXT(ripple), TEXT(ripple_text),
            "", TEXT(ripple_also), Command::Action, dispatch<sound::ToggleRipple>, 0},
    ToolRow{"mix-to-file", TEXT(mix_to_file), "icons/audio-waveform.svg", TEXT(mix_to_file),
            TEXT(mix_to_file_text), "", TEXT(mix_to_file_also), Command::Action,
            dispatch<sound::MixToFile>, 0},
};
#undef TEXT

// The id must be in TOOLS, because the result of find is dereferenced directly; the callers here
// pass literals from the table. The reference stays valid for the whole run of the program, so
// click handlers may keep it.
const ToolRow& row_of(std::string_view id) {
    return *std::ranges::find(TOOLS, id, &ToolRow::id);
}

// The one path for a click, a key press and a More menu choice. A command whose callback is not
// set does nothing.
void run(const ToolRow& row, const SharedToolCommands& commands, fw::Window& window, fw::App& app) {
    // Handled before commands is looked at, so action buttons work even with a null commands
    // pointer.
    if (row.command == Command::Action) {
        row.action(window);
        return;
    }
    if (!commands) {
        return;
    }
    ToolCommands& c = *commands;
    switch (row.command) {
        case Command::Tool:
            if (c.set_spectral_tool) {
                c.set_spectral_tool(static_cast<SpectralTool>(row.argument), window, app);
            }
            break;
        case Command::FindNoise:
            if (c.find_noise) {
                c.find_noise(window, app);
            }
            break;
        case Command::Channel:
            if (c.channel_click) {
                c.channel_click(row.argument, window, app);
            }
            break;
        case Command::Fix:
            if (c.spectral_fix) {
                c.spectral_fix(static_cast<SpectralFix>(row.argument), window, app);
            }
            break;
        case Command::ClipTime:
            if (c.clip_time) {
                c.clip_time(window, app);
            }
            break;
        // Already returned above; listed so that the switch names every enumerator.
        case Command::Action:
            break;
    }
}

// Collects the strip's items in display order. set_window has to come before tool or fix_compare,
// which dereference the window pointer, and take comes last because it moves the items out. It
// keeps references to the app and the texts, so it is meant to live only while one strip is being
// built.
class Builder {
public:
    Builder(SharedToolCommands commands, fw::App& app)
        : commands_(std::move(commands)), app_(app), texts_(ToolTexts::current()) {}

    // Turns a table row into a button and a menu entry that share one handler, so both do the same
    // thing when the row is too narrow to show the button.
    void tool(std::string_view id, bool active = false) {
        const ToolRow& row = row_of(id);
        Tip tip{.label = std::string(row.title(texts_)),
                .description = std::string(row.text(texts_))};
        if (!row.keystroke.empty()) {
            tip.shortcut = std::string(row.keystroke);
        }
        if (row.also_called != nullptr) {
            tip.also_called = std::string(row.also_called(texts_));
        }
        // The handler outlives this Builder, so it holds its own copy of the shared commands
        // pointer. The row can be held by reference because the table is static.
        auto press = [&row, commands = commands_](fw::Window& w, fw::App& a) {
            run(row, commands, w, a);
        };
        const std::string label(row.label(texts_));
        // Uses the full title, since a menu entry has no icon beside it here to explain a short
        // label.
        ui::components::menu::MenuItem entry = ui::components::menu::MenuItem::entry(
            std::string(row.id), std::string(row.title(texts_)), press);
        push(fw::into_any_element(
                 tool_button(std::string(row.id), std::string(row.icon), label, active, *window_,
                             app_)
                     // Named as its tooltip is: "L" says nothing to a screen reader.
                     .a11y_name(std::string(row.title(texts_)))
                     .tooltip([tip = std::move(tip)](fw::Window&, fw::App& a) {
                         return Tip::build(tip, a);
                     })
                     .on_click(
                         [press](const fw::ClickEvent&, fw::Window& w, fw::App& a) { press(w, a); })
                     .on_key_down([press](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                         // The key is stopped before the command runs, so that an ancestor does
                         // not handle the same press as well. Other keys pass through untouched.
                         if (ui::elements::activates(e)) {
                             fw::stop_propagation(w);
                             fw::prevent_default(w);
                             press(w, a);
                         }
                     })),
             std::move(entry));
    }

    void separator() {
        // Carries no menu entry, so the More menu has nothing to list for it. The line must not
        // shrink, or a tight row could squeeze its single pixel of width away.
        items_.push_back(
            {.element = fw::into_any_element(
                 fw::div().flex_shrink_0().w(1).h(20).mx(4).bg(ui::palette::current(app_).border)),
             .menu_item = std::nullopt,
             .separator = true});
    }

    // Adds the before/after switch for the repair. The option order has to follow FixStep, Before
    // as 0 and After as 1, because the step is used as the selected index and the chosen index is
    // cast back to a step.
    void fix_compare(FixStep step) {
        namespace segmented = ui::components::segmented;
        const std::string text(texts_.compare_text);
        // Both segments explain themselves with the same description and differ only in their
        // label.
        auto segment = [&](std::string_view label) {
            return segmented::option()
                .label(std::string(label))
                .tip(Tip{.label = std::string(label), .description = text});
        };
        push(segmented::segmented_control("fix-compare")
                 .option(segment(texts_.before))
                 .option(segment(texts_.after))
                 .selected(static_cast<std::size_t>(step))
                 .on_change([commands = commands_](std::size_t index, fw::Window& w, fw::App& a) {
                     // The index is checked before the cast, so that only 0 and 1 become a
                     // FixStep.
                     if (commands && commands->jump_to_history_step && index <= 1) {
                         commands->jump_to_history_step(static_cast<FixStep>(index), w, a);
                     }
                 })
                 .render(*window_, app_));
    }

    void set_window(fw::Window& window) { window_ = &window; }
    std::vector<ui::components::overflow::OverflowItem> take() { return std::move(items_); }

private:
    // Without an entry the item has no counterpart in the More menu, as with the comparison, which
    // exists only as a control in the row.
    void push(fw::AnyElement element,
              std::optional<ui::components::menu::MenuItem> entry = std::nullopt) {
        items_.push_back({std::move(element), std::move(entry)});
    }

    SharedToolCommands commands_;
    fw::App& app_;
    // Null until set_window is called.
    fw::Window* window_ = nullptr;
    const ToolTexts& texts_;
    std::vector<ui::components::overflow::OverflowItem> items_;
};

// Mask 0 means all channels and lights neither button. Otherwise the channel's bit decides: for
// mask 2 and channel 1, 2 >> 1 is 1, so it is on; for channel 0 the low bit is 0, so it is off.
bool channel_active(std::uint8_t mask, std::uint8_t channel) {
    return mask != 0 && (mask >> channel & 1u) != 0;
}

// Lays out the strip for an audio file. A separator is added only where a group is sure to follow,
// so the strip never ends in one or shows two in a row.
void build_file_strip(Builder& b, const FileStrip& file) {
    b.tool("spectrum", file.spectrum);
    if (file.spectrum) {
        b.separator();
        b.tool("spectral-box", file.tool == SpectralTool::Box);
        b.tool("spectral-paint", file.tool == SpectralTool::Paint);
        b.tool("spectral-outline", file.tool == SpectralTool::Outline);
        b.tool("find-noise");
    }
    // Left and right make sense for exactly two channels; mono and files with more channels get
    // neither button.
    if (file.channels == 2) {
        b.separator();
        b.tool("channel-left", channel_active(file.channel_mask, 0));
        b.tool("channel-right", channel_active(file.channel_mask, 1));
    }
    b.separator();
    // A selected band counts only while the spectrum is shown. Its four fixes then take the place
    // of fix-recording and of the comparison, hence the early return.
    if (file.spectrum && file.band) {
        for (const char* id :
             {"spectral-quieter", "spectral-repair", "spectral-remove", "spectral-keep"}) {
            b.tool(id);
        }
        return;
    }
    b.tool("fix-recording");
    // The comparison is there only while the repair is the current step or the next redo step.
    if (file.fix_step) {
        b.fix_compare(*file.fix_step);
    }
}

// Lays out the strip for a session. The group always has its first three buttons, clip-time joins
// it when at least one clip is selected, and snap and ripple form a group of their own in advanced
// mode.
void build_session_strip(Builder& b, const SessionStrip& session) {
    b.tool("add-track");
    b.tool("insert-audio");
    b.tool("split");
    if (session.selected_clips > 0) {
        b.tool("clip-time");
    }
    if (session.advanced) {
        b.separator();
        b.tool("snap", session.snap);
        b.tool("ripple", session.ripple);
    }
    b.separator();
    b.tool("mix-to-file");
}

// Maps by name, so the numeric values of the two enums need not agree.
jobs::SpectralOp spectral_op(SpectralFix fix) {
    switch (fix) {
        case SpectralFix::MakeQuieter:
            return jobs::SpectralOp::Quieter;
        case SpectralFix::Repair:
            return jobs::SpectralOp::Repair;
        case SpectralFix::Remove:
            return jobs::SpectralOp::Remove;
        case SpectralFix::KeepOnly:
            return jobs::SpectralOp::KeepOnly;
    }
    // Reached only by a value that is none of the named enumerators.
    return jobs::SpectralOp::Quieter;
}

}  // namespace

// Tells which side of the repair the document is on by comparing label text with the current step
// and with the one a redo would reach. Since only the wording is compared, a step recorded in
// another language is not recognised.
std::optional<FixStep> fix_step_state(const history::History& history,
                                      std::string_view repair_label) {
    const std::size_t current = history.current();
    const auto& steps = history.steps();
    // Step 0 is the opened document and has nothing before it to compare with, so it is skipped.
    // This test comes first: with two repairs in a row and one undone, both the current and the
    // next label match, and the answer is After.
    if (current > 0 && steps[current].label.text() == repair_label) {
        return FixStep::After;
    }
    // Adding to current, and not subtracting from size, keeps the bound check free of unsigned
    // wraparound.
    if (current + 1 < steps.size() && steps[current + 1].label.text() == repair_label) {
        return FixStep::Before;
    }
    return std::nullopt;
}

// Looks for the repair under its name in the language in use now.
std::optional<FixStep> fix_step_state(const history::History& history) {
    return fix_step_state(history, app_texts::AppTexts::current().fix_recording);
}

// Gives the mask after a click on one channel, where 0 stands for all channels. With two or more
// channels a click never leaves them all off: clicking the only one that is on switches to the
// others.
std::uint8_t toggled_channel_mask(std::uint8_t current, std::uint8_t channel,
                                  std::size_t channel_count) {
    // One bit per channel, so 6 channels give 0b111111. From 8 on the mask is full, and the shift
    // is avoided because a large count would exceed the width of the type.
    const auto all =
        static_cast<std::uint8_t>(channel_count >= 8 ? 0xFFu : (1u << channel_count) - 1u);
    // The stored 0 is expanded first, so a click with everything on removes just that channel:
    // with two channels, 0 becomes 3, and clicking the left one leaves 2.
    const std::uint8_t now = current == 0 ? all : current;
    // Only the low three bits of the channel are used, which keeps the shift within the eight-bit
    // mask; channel 9 would act on bit 1.
    const auto bit = static_cast<std::uint8_t>(1u << (channel & 7u));
    const auto next = static_cast<std::uint8_t>(now == bit ? all & ~bit : now ^ bit);
    // A full mask goes back to 0, so "all channels" has a single stored form. With two channels, 1
    // and a click on the right give 3, and 0 is returned.
    return next == all ? 0 : next;
}

// Builds the bare button: look, focus and accessibility. The caller adds what a click and a key
// press do, and may replace the accessible name set here from the label.
fw::Div tool_button(fw::ElementId id, std::string icon, std::string label, bool active,
                    fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // Has to be taken before the id is moved into the button below. Keying it by the id lets a
    // button rebuilt on the next draw keep its focus.
    fw::FocusHandle focus = ui::elements::keyed_focus_handle(id, window);
    const fw::Hsla hover = palette.hover_overlay;
    fw::Div button =
        fw::div()
            .id(std::move(id))
            .flex()
            .flex_row()
            .flex_shrink_0()
            .items_center()
            .h(28)
            .px(10)
            .gap(6)
            .rounded(6)
            .cursor_pointer()
            .text_color(palette.text)
            .role(fw::Role::Button)
            .a11y_name(label)
            .a11y_selected(active)
            .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
            // A press leaves the focus where it is, so the action
            // reaches the editor's listeners.
            .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, fw::Window& w,
                                                     fw::App&) { fw::prevent_default(w); })
            .child(fw::svg(std::move(icon)).size(16).flex_shrink_0())
            .child(
                fw::div().text_size(12).line_height(16).font_weight(500).whitespace_nowrap().child(
                    fw::text(std::move(label))));
    // The tint follows the same flag as the accessibility state, so what is seen and what is
    // announced agree.
    if (active) {
        button = std::move(button).bg(palette.primary_tint);
    }
    return ui::elements::with_focus_ring(std::move(button).track_focus(std::move(focus)), palette);
}

// A file takes precedence over a session, as it does in tool_strip; with neither, the line is
// empty.
std::string summary_line(const ToolStripState& state) {
    const ToolTexts& texts = ToolTexts::current();
    if (state.file) {
        const FileStrip& file = *state.file;
        // Every count other than 1 and 2 gets the general wording, 0 included.
        const std::string_view word = file.channels == 1   ? texts.mono
                                      : file.channels == 2 ? texts.stereo
                                                           : texts.many_channels;
        // Two channels at 44100 with 59.9 seconds of frames give "Stereo, 44.1 kHz, 0:59".
        return std::string(word) + ", " + time_text::khz(file.rate) + ", " +
               time_text::length(file.frames, file.rate);
    }
    if (state.session) {
        // Filled by placeholder name, so a translation can put the count and the rate in its own
        // order.
        return i18n::text::fill(texts.tracks_rate, {{"n", std::to_string(state.session->tracks)},
                                                    {"rate", time_text::khz(state.session->rate)}});
    }
    return {};
}

// Works from the state alone, which lets a hand-made state drive it. An empty state gives no items
// and an empty summary.
ToolStrip tool_strip(const ToolStripState& state, const SharedToolCommands& commands,
                     fw::Window& window, fw::App& app) {
    Builder builder(commands, app);
    // Has to precede the build calls, since each button and the comparison need the window.
    builder.set_window(window);
    if (state.file) {
        build_file_strip(builder, *state.file);
    } else if (state.session) {
        build_session_strip(builder, *state.session);
    }
    return {.items = builder.take(), .summary = summary_line(state)};
}

// Takes a snapshot of what the strip depends on. With no active document both optionals stay
// empty, and so does the strip.
ToolStripState tool_strip_state(const Editor& editor, fw::App& app) {
    ToolStripState state;
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return state;
    }
    // Spectrum, snap and ripple are preferences and so carry over between documents, while band,
    // channels and clips come from this document's own selection.
    const Preferences preferences = settings::app_part(app);
    const history::History& history = document->history;
    // The history holds either an audio file or a session, so at most one of the two parts is
    // filled.
    if (const session::document::File* file = history.audio_file()) {
        state.file = FileStrip{.channels = file->audio->channel_count(),
                               .rate = file->audio->sample_rate(),
                               .frames = file->audio->frames(),
                               .spectrum = preferences.spectrum,
                               .band = document->selection.band.has_value(),
                               .channel_mask = document->selection.channels,
                               .tool = editor.spectral_tool,
                               .fix_step = fix_step_state(history)};
    } else if (const session::Session* session = history.session()) {
        // Whether advanced tools show comes from the app's current mode and not from the
        // preferences read above.
        state.session =
            SessionStrip{.tracks = session->tracks->size(),
                         .rate = session->sample_rate,
                         .selected_clips = document->selection.clips.size(),
                         .snap = preferences.snap,
                         .ripple = preferences.ripple,
                         .advanced = ui::appearance::current_mode(app) == settings::Mode::Advanced};
    }
    return state;
}

ToolStrip tool_strip(const Editor& editor, const OpenDocument&, const fw::Entity<Editor>&,
                     fw::Window& window, fw::App& app) {
    return tool_strip(tool_strip_state(editor, app), editor_tool_commands(), window, app);
}

// The callbacks capture nothing and look the editor up when they run, so a strip drawn earlier
// still acts on the document that is active at the click. With no editor registered, those that
// need one do nothing.
SharedToolCommands editor_tool_commands() {
    auto commands = std::make_shared<ToolCommands>();
    commands->set_spectral_tool = [](SpectralTool tool, fw::Window&, fw::App& app) {
        if (const auto editor = EditorGlobal::get(app)) {
            editor->update(app, [tool](Editor& e, EditorContext& cx) {
                e.spectral_tool = tool;
                // The tool is set by plain assignment, so observers have to be told, or the
                // highlight would stay on the former tool.
                cx.notify();
            });
        }
    };
    commands->channel_click = [](std::uint8_t channel, fw::Window&, fw::App& app) {
        const auto editor = EditorGlobal::get(app);
        if (!editor) {
            return;
        }
        editor->update(app, [channel](Editor& e, EditorContext& cx) {
            const OpenDocument* document = e.active_document();
            const session::document::File* file =
                document ? document->history.audio_file() : nullptr;
            // The active document may be a session or be absent by the time the click arrives; the
            // selection is then left alone.
            if (file == nullptr) {
                return;
            }
            // Works on a copy in which only the channels change, so the rest of the selection,
            // such as the band, is kept. The copy then goes through select and not straight into
            // the document.
            Selection selection = document->selection;
            selection.channels =
                toggled_channel_mask(selection.channels, channel, file->audio->channel_count());
            e.select(cx, std::move(selection));
        });
    };
    commands->clip_time = [](fw::Window& window, fw::App& app) {
        // The opener is an app global that may be absent or have no function set; the click then
        // does nothing.
        if (const auto* opener = app.try_global<ClipTimeOpener>(); opener && opener->open) {
            (*opener->open)(window, app);
        }
    };
    commands->find_noise = [](fw::Window&, fw::App& app) {
        if (const auto editor = EditorGlobal::get(app)) {
            editor->update(app, [](Editor& e, EditorContext& cx) {
                sound_app::editor::commands::find_next_noise(e, cx);
            });
        }
    };
    commands->spectral_fix = [](SpectralFix fix, fw::Window&, fw::App& app) {
        const auto editor = EditorGlobal::get(app);
        // Matches the command as well as the argument, because the numbers repeat between kinds:
        // argument 1 also belongs to the channel-right row.
        const auto* row = std::ranges::find_if(TOOLS, [fix](const ToolRow& r) {
            return r.command == Command::Fix && r.argument == static_cast<std::uint8_t>(fix);
        });
        if (!editor || row == TOOLS.end()) {
            return;
        }
        // The button's label names the undo step.
        editor->update(app, [&](Editor& e, EditorContext& cx) {
            // The wording is taken in the language in use at the click and copied into a string
            // for the step's label.
            sound_app::editor::commands::start_spectral_fix(
                e, cx, spectral_op(fix), std::string(row->label(ToolTexts::current())));
        });
    };
    commands->jump_to_history_step = [](FixStep chosen, fw::Window&, fw::App& app) {
        const auto editor = EditorGlobal::get(app);
        if (!editor) {
            return;
        }
        editor->update(app, [chosen](Editor& e, EditorContext& cx) {
            const OpenDocument* document = e.active_document();
            if (document == nullptr) {
                return;
            }
            // Worked out again at the click instead of trusting the side that was drawn, since the
            // history may have moved in between.
            const std::optional<FixStep> now = fix_step_state(document->history);
            // Choosing the side already shown must not move the history, or a second click on
            // Before would undo the step ahead of the repair.
            if (!now || *now == chosen) {
                return;
            }
            // The two sides lie exactly one step apart, so one move is enough. From After,
            // choosing Before undoes the repair, which then becomes the redo step and is found as
            // Before.
            e.step_history(cx, chosen == FixStep::Before ? Editor::HistoryMove::Undo
                                                         : Editor::HistoryMove::Redo);
        });
    };
    return commands;
}

}  // namespace sound_app::editor::view::tools
