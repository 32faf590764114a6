/*
 * Asks in the background whether there is a newer version and keeps the answer in an Updates
 * entity. The schedule or the user's action leads to start_check, which runs the fetch as a
 * background job; await_check waits for it and passes the result to finish_check. That stamps a
 * successful check, moves the state from Checking to Available or Idle and, for a manual check,
 * queues a prompt. The schedule reads the stamp back to decide whether a check is due. The tasks
 * hold the entity weakly and share one constant CheckerServices.
 */
#include "app/updates/checker.hpp"

#include <fmt/format.h>

#include "app/services/app_info.hpp"
#include "app/updates/leftovers.hpp"
#include "app/updates/strict_json.hpp"
#include "base/files.hpp"
#include "base/log.hpp"

namespace update {

namespace {

// A stamp is a few bytes; anything much larger is not one.
constexpr std::uint64_t STAMP_READ_LIMIT = 4096;

// The kind of a result without its contents, so that the deferred prompt can still use it once the
// found update has moved into the state.
enum class Outcome : std::uint8_t { NothingNewer, Found, Failed };

void prompt_in(fw::Window& window, std::string message, std::string detail) {
    window
        .prompt(fw::PromptLevel::Info, std::move(message), std::move(detail),
                {std::string(UPDATE_TEXTS.ok)})
        .detach();
}

// Two layers: an error means the check failed, while a result holding no value means it succeeded
// and found nothing newer.
Outcome outcome_of(const CheckResult& result) {
    if (!result) {
        return Outcome::Failed;
    }
    return result->has_value() ? Outcome::Found : Outcome::NothingNewer;
}

// Whole seconds since 1970; none before.
std::optional<std::uint64_t> unix_seconds(std::chrono::system_clock::time_point now) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    if (seconds.count() < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(seconds.count());
}

std::string fill(std::string_view text, std::string_view name, std::string_view value) {
    std::string filled(text);
    // Doubled braces are literal ones in fmt, so the name "app" gives "{app}". Only the first
    // occurrence is replaced, and a text without it comes back unchanged.
    std::string placeholder = fmt::format("{{{}}}", name);
    if (auto at = filled.find(placeholder); at != std::string::npos) {
        filled.replace(at, placeholder.size(), value);
    }
    return filled;
}

void show_result_prompt(fw::App& app, const CheckerServices& services, Outcome outcome) {
    // A found update needs no prompt here: it is already in the state as Available.
    if (outcome == Outcome::Found) {
        return;
    }
    std::optional<fw::AnyWindowHandle> window = services.shell->main_window(app);
    if (!window) {
        return;
    }
    if (outcome == Outcome::NothingNewer) {
        show_prompt(app, *window, fill(UPDATE_TEXTS.up_to_date, "app", services::app().name),
                    fill(UPDATE_TEXTS.newest_version, "version", services::VERSION));
    } else {
        show_prompt(app, *window, std::string(UPDATE_TEXTS.check_failed),
                    std::string(UPDATE_TEXTS.check_connection));
    }
}

void finish_check(const fw::WeakEntity<Updates>& checker, const fw::AsyncApp& cx,
                  CheckResult result, CheckKind kind,
                  const std::shared_ptr<const CheckerServices>& services) {
    // Only a check that got an answer is stamped, "nothing newer" included. After a failure the
    // old stamp stays, so an automatic check remains due at the next round.
    if (result) {
        write_stamp(*services);
    } else {
        base::log::warn(LOG_TARGET, "update check failed: {}", result.error().text());
    }
    // Must be read before the result's value is moved into the state below.
    Outcome outcome = outcome_of(result);
    (void)checker.update(cx, [&](Updates& updates, fw::Context<Updates>& ucx) {
        if (outcome == Outcome::Found) {
            updates.state = Available{std::move(**result)};
        } else {
            updates.state = Idle{};
        }
        ucx.notify();
        // Automatic checks end without a prompt. The manual one's is deferred, so that it opens
        // after this update of the entity is over.
        if (kind == CheckKind::Manual) {
            ucx.app().defer(
                [services, outcome](fw::App& app) { show_result_prompt(app, *services, outcome); });
        }
    });
}

// The parameters are taken by value because the coroutine goes on after the call that made it has
// returned; references could dangle across the co_await.
fw::Task<> await_check(fw::WeakEntity<Updates> checker, fw::Task<CheckResult> job, CheckKind kind,
                       std::shared_ptr<const CheckerServices> services, fw::AsyncApp cx) {
    CheckResult result = co_await job;
    finish_check(checker, cx, std::move(result), kind, services);
}

bool automatic_check_due(fw::App& app, const CheckerServices& services) {
    if (!services.shell->automatic_checks_on(app)) {
        return false;
    }
    // Without a usable stamp this is 0, so the age below becomes the whole time since 1970.
    std::uint64_t last_check = read_stamp(services);
    std::optional<std::uint64_t> now = unix_seconds(services.wall_clock());
    if (!now) {
        return false;
    }
    // If the clock was set back, the stamp lies ahead of now; with now 100 and a stamp of 160 the
    // age is 0, where the unsigned subtraction would wrap to a huge number.
    std::uint64_t age = *now > last_check ? *now - last_check : 0;
    return age >= STAMP_MAX_AGE_SECONDS;
}

// Looks at the setting and the stamp anew each round instead of sleeping until the next check is
// due, so a changed setting or a manual check counts from the next round on. The loop ends once
// the app or the entity can no longer be updated.
fw::Task<> run_schedule(fw::WeakEntity<Updates> checker,
                        std::shared_ptr<const CheckerServices> services, fw::AsyncApp cx) {
    co_await cx.timer(FIRST_WAIT);
    while (true) {
        auto due = cx.update([&](fw::App& app) { return automatic_check_due(app, *services); });
        if (!due) {
            co_return;
        }
        if (*due) {
            auto started = checker.update(cx, [](Updates& updates, fw::Context<Updates>& ucx) {
                start_check(updates, ucx, CheckKind::Automatic);
            });
            if (!started) {
                co_return;
            }
        }
        co_await cx.timer(SCHEDULE_PERIOD);
    }
}

void on_check_for_updates(fw::App& app, UpdateShell& shell) {
    std::optional<fw::AnyWindowHandle> window = shell.main_window(app);
    if (!window) {
        return;
    }
    auto found = window->update(app, [](fw::Window& window, fw::App& wapp) {
        GlobalUpdates* global = wapp.try_global<GlobalUpdates>();
        if (global == nullptr) {
            return;
        }
        fw::Entity<Updates> updates = global->updates;
        // Asked before starting because start_check returns silently without a configuration, and
        // the user who chose the action should get an answer.
        if (!updates.read(wapp).services->load_config()) {
            prompt_in(window, std::string(UPDATE_TEXTS.not_in_build), "");
            return;
        }
        updates.update(wapp, [](Updates& u, fw::Context<Updates>& ucx) { manual_check(u, ucx); });
    });
    if (!found) {
        base::log::warn(LOG_TARGET, "checking for updates found no main window: {}",
                        found.error().message());
    }
}

}  // namespace

std::optional<std::filesystem::path> CheckerServices::default_data_dir() {
    return services::data_dir();
}

fw::Entity<Updates> create_updates(fw::App& app, CheckerServices services) {
    auto shared = std::make_shared<const CheckerServices>(std::move(services));
    fw::Entity<Updates> entity = app.new_entity<Updates>([&](fw::Context<Updates>& cx) {
        Updates updates{.state = Idle{}, .check_task = {}, .schedule_task = {}, .services = shared};
        if (shared->load_config()) {
            // The entity owns this task, so the task holds it weakly; a strong handle would make
            // the two keep each other alive.
            updates.schedule_task =
                cx.app().spawn([checker = cx.weak_self(), shared](fw::AsyncApp acx) {
                    return run_schedule(checker, shared, std::move(acx));
                });
        }
        return updates;
    });
    // on_check_for_updates finds the entity through this global; until it is set, the action does
    // nothing.
    app.set_global(GlobalUpdates{entity});
    return entity;
}

fw::Entity<Updates> start_update_checks(fw::App& app, CheckerServices services) {
    if (services.load_config()) {
        // Runs to its end on its own; nothing waits for it.
        (void)app.background().spawn([] { remove_leftover_update_folders(); });
    }
    // Copied out before `services` is moved from in the next statement.
    std::shared_ptr<UpdateShell> shell = services.shell;
    fw::Entity<Updates> updates = create_updates(app, std::move(services));
    listen_for_check_action(app, std::move(shell));
    return updates;
}

void start_check(Updates& updates, fw::Context<Updates>& cx, CheckKind kind) {
    // Without a configuration the state stays as it was and nobody is told.
    std::optional<UpdateConfig> config = updates.services->load_config();
    if (!config) {
        return;
    }
    // Set before the job is started, so that views show the check at once and manual_check sees it
    // as running.
    updates.state = Checking{};
    cx.notify();
    // The job takes its own fetch function and configuration, so it never touches the entity from
    // the background.
    auto job = cx.app().background().spawn(
        [fetch = updates.services->fetch, config = std::move(*config)] { return fetch(config); });
    updates.check_task = cx.app().spawn([checker = cx.weak_self(), job = std::move(job), kind,
                                         services = updates.services](fw::AsyncApp acx) mutable {
        return await_check(checker, std::move(job), kind, services, std::move(acx));
    });
}

void manual_check(Updates& updates, fw::Context<Updates>& cx) {
    // A second request during a check starts no second fetch. The running check keeps its kind, so
    // an automatic one still ends without a prompt.
    if (updates.is_checking()) {
        cx.notify();
        return;
    }
    start_check(updates, cx, CheckKind::Manual);
}

void listen_for_check_action(fw::App& app, std::shared_ptr<UpdateShell> shell) {
    // The handler's copy of the pointer keeps the shell alive, and the deferred call takes
    // another. Deferring lets the action's dispatch finish before the main window is updated.
    app.on_action<shell::CheckForUpdates>([shell](const shell::CheckForUpdates&, fw::App& aapp) {
        aapp.defer([shell](fw::App& dapp) { on_check_for_updates(dapp, *shell); });
    });
}

void show_prompt(fw::App& app, fw::AnyWindowHandle window, std::string message,
                 std::string detail) {
    (void)window.update(
        app, [&](fw::Window& w, fw::App&) { prompt_in(w, std::move(message), std::move(detail)); });
}

// Gives 0, the oldest possible time, whenever there is no usable stamp: no folder, an unreadable
// file, broken JSON or a missing member. A damaged stamp therefore leads to a check instead of
// blocking it.
std::uint64_t read_stamp(const CheckerServices& services) {
    std::optional<std::filesystem::path> folder = services.data_dir();
    if (!folder) {
        return 0;
    }
    auto bytes = base::fs_util::read_limited(*folder / STAMP_FILE, STAMP_READ_LIMIT);
    if (!bytes) {
        return 0;
    }
    auto value = parse_strict_json(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!value || !value->is_object()) {
        return 0;
    }
    auto member = value->find("last_check");
    // Negative numbers, fractions and strings are refused here, so the conversion below only meets
    // an unsigned integer.
    if (member == value->end() || !member->is_number_unsigned()) {
        return 0;
    }
    return member->get<std::uint64_t>();
}

// Failures are passed over: the stamp then stays old or absent, and the next automatic check comes
// sooner.
void write_stamp(const CheckerServices& services) {
    std::optional<std::filesystem::path> folder = services.data_dir();
    if (!folder) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error) {
        return;
    }
    std::uint64_t now = unix_seconds(services.wall_clock()).value_or(0);
    std::string text = fmt::format("{{\n  \"last_check\": {}\n}}", now);
    (void)base::fs_util::write_atomically(*folder / STAMP_FILE, std::as_bytes(std::span(text)));
}

}  // namespace update
