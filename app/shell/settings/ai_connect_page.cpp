/*
 * Builds the AI Connect page from the session that the app global holds. ai_connect_sections takes
 * one copy of the session's state and makes three sections from it: the session switch, the known
 * assistants and the settings for others. Buttons and the switch only call back into the session,
 * through weak pointers. The assistants' states come from configuration files, so
 * assistant_statuses keeps them in the session for a short time instead of reading them on each
 * render. Table, status list and enum are matched by position and must keep the same order.
 */
#include "app/shell/settings/ai_connect_page.hpp"

#include <algorithm>
#include <utility>

#include "app/i18n/text.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/settings/rows.hpp"
#include "app/shell/settings/texts.hpp"
#include "framework/pack/controls.hpp"

namespace shell::settings {

namespace {

// The name is a pointer to a field of the texts, not a text, so the table can be constant while
// each render looks the name up in the current language. The key goes into element ids and does
// not change with the language.
struct AssistantRow {
    assistant::registration::Assistant assistant;
    std::string_view key;
    std::string_view settings::SettingsTexts::* name;
};
// The order is shared three ways: read_assistant_statuses fills its list in it, assistants_section
// pairs that list with it by index, and action_button uses the enum value as an index. A new
// assistant therefore needs its row at the position of its enum value.
constexpr std::array<AssistantRow, 2> ASSISTANTS{{
    {assistant::registration::Assistant::ClaudeDesktop, "claude",
     &settings::SettingsTexts::claude_desktop},
    {assistant::registration::Assistant::Codex, "codex", &settings::SettingsTexts::codex},
}};

std::string with_app(std::string_view text) {
    return i18n::text::fill(text, {{"app", services::app().name}});
}

// The status text and which buttons a state shows: (label, set_up) pairs.
struct StateLook {
    std::string text;
    // The flag goes unchanged to run_setup: true writes the entry, for both Set up and Update, and
    // false is used for Remove. The labels are views into the current language's texts.
    std::vector<std::pair<std::string_view, bool>> buttons;
};

// The last branch takes whatever state the four tests leave over and offers no button for it, only
// the text for an unreadable configuration.
StateLook look_of(const assistant::registration::Status& status, bool temporary) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    StateLook look;
    if (std::holds_alternative<assistant::registration::NotFound>(status)) {
        look = {std::string(t.not_found), {{t.set_up, true}}};
    } else if (std::holds_alternative<assistant::registration::NotSetUp>(status)) {
        look = {std::string(t.not_set_up), {{t.set_up, true}}};
    } else if (std::holds_alternative<assistant::registration::SetUpHere>(status)) {
        look = {std::string(t.set_up_state), {{t.remove, false}}};
    } else if (std::holds_alternative<assistant::registration::SetUpElsewhere>(status)) {
        look = {with_app(t.set_up_elsewhere), {{t.remove, false}, {t.update, true}}};
    } else {
        look = {std::string(t.unreadable), {}};
    }
    // From a temporary place the program may not be set up or updated, only removed. An entry set
    // up elsewhere thus goes from Remove and Update to Remove alone, and an assistant that is not
    // set up is left with no button.
    if (temporary) {
        std::erase_if(look.buttons, [](const auto& button) { return button.second; });
    }
    return look;
}

fw::AnyElement session_section(const std::shared_ptr<AiConnect>& session,
                               const AiConnectState& state, fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // The handlers hold the session weakly, so a drawn page does not keep it alive, and a click
    // that arrives after it is gone does nothing.
    std::weak_ptr<AiConnect> weak = session;
    std::vector<fw::AnyElement> rows;
    rows.push_back(note(app, with_app(t.ai_intro)));
    rows.push_back(row(app, t.ai_on, with_app(t.ai_on_description),
                       fw::pack::Switch{.id = "ai-connect-session",
                                        .label = {},
                                        .on = state.on,
                                        .disabled = false,
                                        .on_change =
                                            [weak](bool on, fw::Window&, fw::App& a) {
                                                if (auto s = weak.lock()) {
                                                    s->set_on(on, a);
                                                }
                                            },
                                        .a11y_name = std::string(t.ai_on)}
                           .render(window, app)));
    rows.push_back(ai_row(app, status_text(state), std::nullopt, std::nullopt));
    // The allowance matters only while the session is on, so an allowance left in the state of a
    // session that is off shows no row.
    if (state.on && state.allowed_for_session) {
        rows.push_back(ai_row(app, t.ai_allowed, std::nullopt,
                              fw::pack::button("ai-ask-again")
                                  .label(std::string(t.ask_every_time))
                                  .on_click([weak](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                                      if (auto s = weak.lock()) {
                                          s->ask_every_time(a);
                                      }
                                  })
                                  .render(window, app)));
    }
    return section(app, std::move(rows));
}

fw::AnyElement assistants_section(const std::shared_ptr<AiConnect>& session,
                                  const AiConnectState& state, fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    const bool temporary = session->runs_from_temporary_place();
    std::vector<fw::AnyElement> rows;
    rows.push_back(ai_row(app, t.assistants, with_app(t.assistants_description), std::nullopt));
    if (temporary) {
        rows.push_back(note(app, with_app(t.temporary_place)));
    }
    // A reference into the session's kept list, not a copy. It holds until that list is replaced
    // or cleared; the loop below only builds buttons, and a set-up runs later, from a click.
    const std::vector<assistant::registration::Status>& statuses =
        assistant_statuses(*session, app.now());
    // Bounded by both lengths. The list is empty when the folders or the entry are unknown, and
    // then the section shows its introduction without assistant rows.
    for (std::size_t i = 0; i < statuses.size() && i < ASSISTANTS.size(); ++i) {
        const AssistantRow& assistant = ASSISTANTS[i];
        StateLook look = look_of(statuses[i], temporary);
        fw::Div buttons = fw::div().flex().flex_row().gap(8);
        for (const auto& [label, set_up] : look.buttons) {
            buttons = std::move(buttons).child(action_button(
                session, assistant.assistant, std::string(label), set_up, window, app));
        }
        // The text is moved out only here, after the loop over look.buttons has finished with the
        // same object.
        rows.push_back(ai_row(app, t.*assistant.name, std::move(look.text),
                              fw::into_any_element(std::move(buttons))));
    }
    if (state.notice) {
        rows.push_back(note(app, *state.notice));
    }
    return section(app, std::move(rows));
}

// Needs no state: copying works the same whether the session is on or off, and its message appears
// as the notice in the assistants section on a later render.
fw::AnyElement others_section(const std::shared_ptr<AiConnect>& session, fw::Window& window,
                              fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    std::weak_ptr<AiConnect> weak = session;
    std::vector<fw::AnyElement> rows;
    rows.push_back(ai_row(app, t.other_assistants, std::string(t.other_description),
                          fw::pack::button("ai-copy-settings")
                              .icon(fw::pack::IconName::Copy)
                              .label(std::string(t.copy_settings))
                              .on_click([weak](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                                  if (auto s = weak.lock()) {
                                      s->copy_settings(a);
                                  }
                              })
                              .render(window, app)));
    return section(app, std::move(rows));
}

}  // namespace

// Null has two causes, no service installed or a service without a session, and callers treat them
// alike.
std::shared_ptr<AiConnect> ai_connect(fw::App& app) {
    const AiConnectService* service = app.try_global<AiConnectService>();
    return service != nullptr ? service->session : nullptr;
}

std::vector<assistant::registration::Status> read_assistant_statuses(
    const std::optional<assistant::registration::AssistantFolders>& folders,
    const std::optional<assistant::registration::ServerEntry>& entry) {
    // A status compares an assistant's configuration with this program's entry, so both the
    // folders and the entry are needed before anything can be read.
    if (!folders || !entry) {
        return {};
    }
    std::vector<assistant::registration::Status> statuses;
    for (const AssistantRow& assistant : ASSISTANTS) {
        statuses.push_back(assistant::registration::status(assistant.assistant, *folders, *entry));
    }
    return statuses;
}

const std::vector<assistant::registration::Status>& assistant_statuses(AiConnect& session,
                                                                       fw::Instant now) {
    std::optional<KeptStatuses>& kept = session.kept_statuses();
    // With a list read at second 10, a call at 12 reuses it and a call at 13 reads again, since
    // the age must be below 3. A clock that reads earlier than the kept moment counts as fresh,
    // and testing that first keeps the subtraction from going below zero.
    const bool fresh = kept && (now < kept->read_at || now - kept->read_at < STATUS_LIFETIME);
    if (!fresh) {
        // An empty result is kept as well, so unknown folders are not looked up again on each
        // render. The kept moment is the caller's now, taken before the files were read.
        kept = KeptStatuses{session.read_statuses(), now};
    }
    return kept->statuses;
}

std::string status_text(const AiConnectState& state) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // Being off outranks everything else: clients still listed are ignored, and a failed start is
    // mentioned only here.
    if (!state.on) {
        return state.start_failed ? with_app(t.ai_failed) : std::string(t.ai_off);
    }
    if (state.clients.empty()) {
        return std::string(t.ai_waiting);
    }
    // Names that repeat are shown once, in the order of their first connection: A, B, A becomes
    // "A, B". The views point into state.clients, which outlives this function's use of them.
    std::vector<std::string_view> distinct;
    for (const std::string& client : state.clients) {
        if (std::find(distinct.begin(), distinct.end(), client) == distinct.end()) {
            distinct.push_back(client);
        }
    }
    std::string joined;
    for (std::string_view name : distinct) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += name;
    }
    return i18n::text::fill(t.ai_connected, {{"clients", joined}});
}

fw::AnyElement action_button(std::weak_ptr<AiConnect> session,
                             assistant::registration::Assistant assistant, std::string label,
                             bool set_up, fw::Window& window, fw::App& app) {
    // at throws for an assistant that has no row in the table, rather than reading past its end.
    const std::string_view key = ASSISTANTS.at(static_cast<std::size_t>(assistant)).key;
    // The suffix keeps the ids apart when one row shows two buttons, as it does for an entry set
    // up elsewhere, where Remove ends in -false and Update in -true.
    std::string id = "ai-setup-" + std::string(key) + (set_up ? "-true" : "-false");
    return fw::pack::button(std::move(id))
        .label(std::move(label))
        .variant(set_up ? fw::pack::ButtonVariant::Primary : fw::pack::ButtonVariant::Secondary)
        .on_click([session = std::move(session), assistant, set_up](const fw::ClickEvent&,
                                                                    fw::Window&, fw::App& a) {
            if (auto s = session.lock()) {
                s->run_setup(assistant, set_up, a);
            }
        })
        .render(window, app);
}

std::vector<fw::AnyElement> ai_connect_sections(fw::Window& window, fw::App& app) {
    std::shared_ptr<AiConnect> session = ai_connect(app);
    if (session == nullptr) {
        return {};
    }
    // One copy serves both sections that need it, so the switch, the status row and the notice
    // describe the same moment even if the session changes afterwards.
    const AiConnectState state = session->state();
    std::vector<fw::AnyElement> sections;
    sections.push_back(session_section(session, state, window, app));
    sections.push_back(assistants_section(session, state, window, app));
    sections.push_back(others_section(session, window, app));
    return sections;
}

}  // namespace shell::settings
