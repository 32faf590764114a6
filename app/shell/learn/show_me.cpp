/*
 * Opens a practice file and then has the editor's tour point at the place where the task begins.
 * open_sample notes the number of documents, calls the Practice global and starts a detached task
 * that polls that number. The wait is bounded at 100 checks 50 ms apart, about 5 seconds, after
 * which the mark is shown all the same.
 */
#include "app/shell/learn/show_me.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "app/editor/core/editor.hpp"
#include "app/shell/learn/texts.hpp"
#include "base/log.hpp"
#include "framework/core/task.hpp"

namespace shell::learn {
namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorGlobal;

constexpr std::string_view LOG_TARGET = "shell::learn";

// Waits until the editor holds more than `before` documents, at most
// PRACTICE_CHECKS steps, then shows the coach mark in the window; ends
// quietly when the app, the editor or the window is gone.
fw::Task<> point_when_open(std::shared_ptr<const ShowMe> show_me, fw::WeakEntity<Editor> editor,
                           fw::AnyWindowHandle window, std::size_t before, fw::AsyncApp cx) {
    for (std::size_t check = 0; check < PRACTICE_CHECKS; ++check) {
        co_await cx.timer(PRACTICE_CHECK_EVERY);
        auto count = cx.update([&](fw::App& app) -> std::optional<std::size_t> {
            auto alive = editor.upgrade(app);
            if (!alive) {
                return std::nullopt;
            }
            return alive->read(app).documents.size();
        });
        if (!count || !*count) {
            co_return;
        }
        // With 2 documents before, a count of 3 ends the wait. Any new document does so, as just
        // the number is compared.
        if (**count > before) {
            break;
        }
    }
    (void)cx.update([&](fw::App& app) {
        if (!editor.upgrade(app)) {
            return;
        }
        (void)window.update(app, [&](fw::Window& w, fw::App&) {
            Practice* practice = app.try_global<Practice>();
            if (practice != nullptr && practice->show_tour_step) {
                practice->show_tour_step(*show_me, coach_step(*show_me), w, app);
            }
        });
    });
}

}  // namespace

ui::chrome::tour::TourStep coach_step(const ShowMe& show_me) {
    // The titles and bodies are pointers to members of LearnTexts, resolved when the mark is
    // shown, so the language of that moment applies.
    const learn::LearnTexts& texts = learn::LearnTexts::current();
    return {.anchor = std::make_shared<const std::string>(show_me.target),
            .title = std::make_shared<const std::string>(texts.*show_me.coach_title),
            .body = std::make_shared<const std::string>(texts.*show_me.coach_body)};
}

void open_sample(const ShowMe& show_me, fw::Window& window, fw::App& app) {
    std::optional<fw::Entity<Editor>> editor = EditorGlobal::get(app);
    if (!editor) {
        return;
    }
    // Must be read before the file is opened; a count that already held the new document would
    // keep the task waiting to its limit.
    const std::size_t before = editor->read(app).documents.size();
    Practice* practice = app.try_global<Practice>();
    if (show_me.sample) {
        const bool opened = practice != nullptr && practice->open_sample &&
                            practice->open_sample(*show_me.sample, window, app);
        if (!opened) {
            base::log::warn(LOG_TARGET, "no sample {}", *show_me.sample);
        }
    } else if (practice != nullptr && practice->new_voice_file) {
        practice->new_voice_file(window, app);
    }
    // The task outlives this call, so it gets its own copy of `show_me`, and a weak reference and
    // a handle in place of the editor and the window.
    app.spawn([show_me = std::make_shared<const ShowMe>(show_me), weak = editor->downgrade(),
               handle = window.handle(), before](fw::AsyncApp cx) {
           return point_when_open(show_me, weak, handle, before, std::move(cx));
       })
        .detach();
}

}  // namespace shell::learn
