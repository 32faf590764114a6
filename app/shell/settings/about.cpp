/*
 * Builds the About page and the About dialog from the same name and version block. The page stacks
 * a header, a section of rows and, when there are any, the acknowledgements; the update row is
 * left out in builds without update information. Elements are made afresh from the current state
 * on each call, so a change shows only after a redraw, which watch_update_checker requests when
 * the checker reports one. Buttons capture nothing and work with the window and app that the click
 * hands them.
 */
#include "app/shell/settings/about.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/i18n/text.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/settings/models_page.hpp"
#include "app/shell/settings/rows.hpp"
#include "app/shell/settings/texts.hpp"
#include "app/shell/settings/window.hpp"
#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/updates/checker.hpp"
#include "app/updates/signed_info.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::settings {

namespace {

// Fills the {version} placeholder of the current language's text, so the position of the number in
// the phrase is up to the translation.
std::string version_text() {
    return i18n::text::fill(ui::texts::ShellTexts::current().version,
                            {{"version", services::VERSION}});
}

// Without the updates global no check can be running, so the answer is false and the button in
// updates_row stays enabled.
bool update_check_running(fw::App& app) {
    const update::GlobalUpdates* global = app.try_global<update::GlobalUpdates>();
    return global != nullptr && global->updates.read(app).is_checking();
}

// The program's name over its version, as the About page and the About
// dialog show them.
fw::Div name_and_version(fw::App& app) {
    // Returned as a Div and not yet as a finished element, so that a caller can go on styling it:
    // the dialog centres the lines and replaces the gap of 2 with 6, while the page header takes
    // it as it is.
    return fw::div()
        .flex()
        .flex_col()
        .gap(2)
        .child(fw::div()
                   .id("about-name")
                   .text_size(16)
                   .font_weight(600)
                   .text_color(fw::pack::theme_color(app, "foreground"))
                   .child(fw::text(std::string(services::app().name))))
        .child(fw::div()
                   .id("about-version")
                   .text_size(12)
                   .text_color(fw::pack::theme_color(app, "muted.foreground"))
                   .child(fw::text(version_text())));
}

// The logo is drawn at 56 here and at 64 in the dialog, where it stands above the name instead of
// beside it.
fw::AnyElement header(fw::Window& window, fw::App& app) {
    return fw::into_any_element(fw::div()
                                    .flex()
                                    .flex_row()
                                    .items_center()
                                    .gap(16)
                                    .child(ui::chrome::logo::BrandLogo{56}.render(window, app))
                                    .child(name_and_version(app)));
}

fw::AnyElement support_row(fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // The address is also the row's description, so it can be read and typed by hand if no mail
    // program opens. The result of open_url is dropped, and a failure shows nothing on the page.
    return row(app, t.support, std::string(SUPPORT_ADDRESS),
               fw::pack::button("write-support")
                   .icon(fw::pack::IconName::Mail)
                   .label(std::string(t.write_to_us))
                   .on_click([](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                       (void)a.platform().open_url("mailto:" + std::string(SUPPORT_ADDRESS));
                   })
                   .render(window, app));
}

// None in a build without update information: an empty row would still
// draw its divider.
std::optional<fw::AnyElement> updates_row(fw::Window& window, fw::App& app) {
    // The caller adds the row only when there is a value, so this test alone decides whether the
    // update settings appear.
    if (!update::is_available_in_build()) {
        return std::nullopt;
    }
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // Read once per render and used for both the label and the disabled state, so the two always
    // agree. The button returns to its normal look only with the next render after the check ends.
    const bool running = update_check_running(app);
    fw::AnyElement check = fw::pack::button("check-updates")
                               .label(std::string(running ? t.checking : t.check_now))
                               .disabled(running)
                               .on_click([](const fw::ClickEvent&, fw::Window& w, fw::App& a) {
                                   // Sends the same action as the Help menu's entry, through the
                                   // frame of the window that was clicked, so both ways of asking
                                   // for a check share one path.
                                   fw::frame_of(w).dispatch_action(shell::CheckForUpdates{}, a);
                               })
                               .render(window, app);
    // The switch shows the stored preference. Its setter receives the new value as a number, and
    // anything but 0 means on.
    fw::AnyElement automatic = setting_switch(
        "check-updates-auto", current_shell(app).check_updates,
        [](::settings::ShellPreferences& shell, std::uint64_t on) {
            shell.check_updates = on != 0;
        },
        std::string(t.check_auto), window, app);
    // Laid out by hand because this row ends in two controls, the button and the switch. The text
    // column takes the remaining width, and its minimum width of 0 lets it shrink so that a long
    // description wraps instead of pushing the controls out.
    return fw::into_any_element(
        fw::div()
            .flex()
            .flex_row()
            .items_center()
            .px(16)
            .py(12)
            .gap(12)
            .child(fw::div()
                       .flex()
                       .flex_col()
                       .flex_1()
                       .min_w(0)
                       .gap(2)
                       .child(fw::div()
                                  .text_size(13)
                                  .font_weight(500)
                                  .text_color(fw::pack::theme_color(app, "foreground"))
                                  .child(fw::text(std::string(t.check_auto))))
                       .child(fw::div()
                                  .text_size(12)
                                  .line_height(16)
                                  .text_color(fw::pack::theme_color(app, "muted.foreground"))
                                  .child(fw::text(std::string(t.check_auto_description)))))
            .child(std::move(check))
            .child(std::move(automatic)));
}

// Does nothing when no logs folder is known.
void open_logs_folder(fw::App& app) {
    const std::optional<std::filesystem::path> logs = services::logs_dir();
    if (!logs) {
        return;
    }
    std::error_code ignored;
    // The folder may not exist yet, so it is created before it is opened; one that already exists
    // is no error. The error_code overload reports a file system failure without throwing, and the
    // folder is then opened all the same.
    std::filesystem::create_directories(*logs, ignored);
    app.platform().open_folder(*logs);
}

fw::AnyElement logs_row(fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    return row(
        app, t.log_files, std::string(t.log_description),
        fw::pack::button("open-logs")
            .icon(fw::pack::IconName::FolderOpen)
            .label(std::string(t.open_folder))
            .on_click([](const fw::ClickEvent&, fw::Window&, fw::App& a) { open_logs_folder(a); })
            .render(window, app));
}

}  // namespace

// The global is looked up once, at this call, so a checker installed later is not observed. The
// notification carries no data: the redraw reads the checker again through update_check_running.
std::optional<fw::Subscription> watch_update_checker(fw::Context<shell::settings::Settings>& cx) {
    const update::GlobalUpdates* global = cx.app().try_global<update::GlobalUpdates>();
    if (global == nullptr) {
        return std::nullopt;
    }
    return cx.observe(global->updates,
                      [](shell::settings::Settings&, const fw::Entity<update::Updates>&,
                         fw::Context<shell::settings::Settings>& c) { c.notify(); });
}

fw::AnyElement about_page(fw::Window& window, fw::App& app) {
    std::vector<fw::AnyElement> rows;
    rows.push_back(support_row(window, app));
    // Support comes first and the log files last; without the update row these two simply follow
    // each other.
    if (std::optional<fw::AnyElement> updates = updates_row(window, app)) {
        rows.push_back(std::move(*updates));
    }
    rows.push_back(logs_row(window, app));
    fw::Div column = fw::div()
                         .flex()
                         .flex_col()
                         .gap(16)
                         .child(header(window, app))
                         .child(section(app, std::move(rows)));
    if (std::optional<fw::AnyElement> thanks = acknowledgements(window, app)) {
        // child is called on the moved column and returns the extended one, so the result has to
        // be assigned back.
        column = std::move(column).child(std::move(*thanks));
    }
    return fw::into_any_element(std::move(column));
}

}  // namespace shell::settings

namespace shell::settings {

// The content is given as a function, which captures nothing and builds the dialog from the window
// and app passed to it. The refresh then asks the window to draw the added dialog.
void open_about_dialog(fw::Window& window, fw::App& app) {
    (void)fw::pack::add_dialog(
        window, app, [](fw::Window& w, fw::App& a) { return about_dialog_content(w, a); }, 320);
    window.refresh();
}

fw::AnyElement about_dialog_content(fw::Window& window, fw::App& app) {
    return fw::into_any_element(
        fw::div()
            .id("about-dialog")
            .flex()
            .flex_col()
            .items_center()
            .py(8)
            .gap(6)
            .child(fw::div()
                       .id("about-logo")
                       .mb(6)
                       .child(ui::chrome::logo::BrandLogo{64}.render(window, app)))
            // The dialog's column keeps its own spacing between the lines.
            .child(settings::name_and_version(app).items_center().gap(6)));
}

}  // namespace shell::settings
