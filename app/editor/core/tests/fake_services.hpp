/*
 * Replaces the editor's services with fakes that write a line to one shared log instead of doing
 * the work. A real editor calls them, and tests compare the lines, steer results through the
 * fakes' public fields, answer questions by hand and fire the kept change callbacks. EditorFixture
 * builds the editor with all fakes in place and keeps pointers to those a test needs to reach. The
 * editor owns the fakes, while the log and the callbacks are shared and outlive it.
 */
#pragma once
// Fakes of the services the editor core is given, sharing one log so that a
// test can assert the order in which the editor used them.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "framework/core/channel.hpp"
#include "framework/testing/test_app.hpp"

namespace sound_app::editor::testing {

using Log = std::vector<std::string>;

// Logs the calls whose order matters to tests. Moving the loop span leaves no line, so a test that
// compares the whole log will not notice it.
class FakePlayback final : public Playback {
public:
    explicit FakePlayback(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void finish_take() override { log_->push_back("finish take"); }
    bool send_stop() override {
        log_->push_back("stop");
        return stop_sends;
    }
    bool has_device() const override { return device; }
    std::optional<LiveTrackTake> track_take() const override { return take; }
    void pump_headless() override { log_->push_back("pump"); }
    void refresh_playback_graph(const OpenDocument*) override { log_->push_back("graph"); }
    void sync_loop_span(const OpenDocument*) override {}
    void follow_playhead(const OpenDocument*, std::uint64_t frame, Locate locate) override {
        log_->push_back("playhead " + std::to_string(frame) +
                        (locate == Locate::Yes ? " locate" : ""));
    }
    void set_live_track_volume(const OpenDocument& active, LiveTrackVolume change) override {
        log_->push_back("live volume " + std::to_string(change.track_id) + " " +
                        std::to_string(change.volume_db) + " from " +
                        std::to_string(change.changed_from) + " to " +
                        std::to_string(active.generation));
    }
    void set_live_master_volume(const OpenDocument& active, float volume_db,
                                std::uint64_t changed_from) override {
        // std::to_string writes a float with six decimals, so -6 dB changed from generation 4 to 5
        // logs "live master -6.000000 from 4 to 5". Expected lines must be spelled that way.
        log_->push_back("live master " + std::to_string(volume_db) + " from " +
                        std::to_string(changed_from) + " to " + std::to_string(active.generation));
    }
    // The control is logged as the number of its enumerator, so reordering that enum changes the
    // expected lines.
    void set_live_track_strip(const OpenDocument& active, LiveTrackStrip change) override {
        log_->push_back("live strip " + std::to_string(change.track_id) + " " +
                        std::to_string(static_cast<int>(change.control)) + " " +
                        std::to_string(change.value) + " from " +
                        std::to_string(change.changed_from) + " to " +
                        std::to_string(active.generation));
    }
    // Logs only which insert changed, not its new values.
    void set_live_effect_params(const OpenDocument& active, LiveEffectParams change) override {
        log_->push_back("live effect " + std::to_string(change.track_id) + " " +
                        std::to_string(change.insert) + " from " +
                        std::to_string(change.changed_from) + " to " +
                        std::to_string(active.generation));
    }

    // What send_stop reports back; the call is logged either way.
    bool stop_sends = true;
    // While this is false the editor is told that there is no device and has to pump the player
    // itself.
    bool device = false;
    std::optional<LiveTrackTake> take;

private:
    std::shared_ptr<Log> log_;
};

// Questions wait until the test answers them, oldest first.
class ScriptedPrompter final : public Prompter {
public:
    explicit ScriptedPrompter(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    // Records the question and returns a task that stays suspended until answer() uses the
    // matching sender, so the editor is left waiting just as with a real dialog.
    fw::Task<std::optional<std::size_t>> ask(fw::Question question) override {
        log_->push_back("ask " + question.message);
        asked.push_back(question);
        auto [sender, receiver] = fw::oneshot<std::size_t>();
        pending.push_back(std::move(sender));
        return await_answer(std::move(receiver));
    }

    // Answers the oldest open question; none dismisses it.
    void answer(std::optional<std::size_t> choice) {
        // There must be an open question, since front() on an empty deque is undefined. Tests run
        // the app until it parks before they answer.
        auto sender = std::move(pending.front());
        pending.pop_front();
        // Without a choice the sender is destroyed unused when this function ends, and the waiting
        // receiver then yields an empty optional.
        if (choice) {
            (void)std::move(sender).send(*choice);
        }
    }

    // Keeps each question ever asked, also after its answer, while `pending` holds only the open
    // ones.
    std::vector<fw::Question> asked;
    std::deque<fw::OneshotSender<std::size_t>> pending;

private:
    // A static coroutine that takes the receiver by value: the receiver lives in the coroutine's
    // own frame, so the waiting task does not depend on the prompter.
    static fw::Task<std::optional<std::size_t>> await_answer(
        fw::OneshotReceiver<std::size_t> receiver) {
        co_return co_await receiver.recv();
    }
    std::shared_ptr<Log> log_;
};

// Saves succeed at once unless told to fail.
class FakeSaver final : public Saver {
public:
    explicit FakeSaver(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void save(Editor& editor, EditorContext& cx, std::uint32_t id, Continuation on_saved) override {
        log_->push_back("save " + std::to_string(id));
        // A failed save still leaves its line in the log, but drops the continuation and leaves
        // the document unsaved.
        if (fails) {
            return;
        }
        OpenDocument* document = editor.find_document(id);
        document->history.mark_saved();
        ++document->revision;
        // Runs last, so that the continuation already sees the document as saved. It may close the
        // document, so the pointer must not be used after this call.
        on_saved(editor, cx);
    }
    bool fails = false;

private:
    std::shared_ptr<Log> log_;
};

// Touches no disk: opening an entry yields no folder, and writing its info succeeds without a line
// in the log.
class FakeJournal final : public Journal {
public:
    explicit FakeJournal(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    std::optional<project::journal::StateFolder> open(std::uint32_t id) override {
        log_->push_back("journal " + std::to_string(id));
        return std::nullopt;
    }
    std::expected<void, std::string> write_info(std::uint32_t,
                                                const services::journal::Info&) override {
        return {};
    }
    void discard(std::uint32_t id) override { log_->push_back("discard " + std::to_string(id)); }

private:
    std::shared_ptr<Log> log_;
};

class FakeToasts final : public toasts::Toasts {
public:
    std::optional<toasts::ToastAction> last_action;
    explicit FakeToasts(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void show(toasts::Toast toast) override {
        log_->push_back((toast.sticky == toasts::Sticky::Yes ? "sticky toast " : "toast ") +
                        *toast.text);
        // Holds only the action of the latest toast; each new one overwrites it.
        last_action = toast.action;
    }

private:
    std::shared_ptr<Log> log_;
};

class FakeShell final : public Shell {
public:
    explicit FakeShell(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void rebuild_menu_bar() override { log_->push_back("menu bar"); }
    void follow_system_appearance() override { log_->push_back("appearance"); }
    // Only logs, so a test can go on inspecting the editor after the window would have closed.
    void close_window() override { log_->push_back("close window"); }
    void open_settings(fw::App&, std::string_view page) override {
        log_->push_back("settings " + std::string(page));
    }

private:
    std::shared_ptr<Log> log_;
};

// Keeps the callbacks so that a test can fire them.
class FakeFeeds final : public ChangeFeeds {
public:
    // Lives outside the fake because the editor owns the feeds: the test holds the same object,
    // can fire a callback, and can still look at it after the editor is gone.
    struct Callbacks {
        fw::Fn<void(fw::App&)> preferences;
        fw::Fn<void(fw::App&)> appearance;
        fw::Fn<void(fw::App&)> ai_session;
    };
    explicit FakeFeeds(std::shared_ptr<Callbacks> callbacks) : callbacks_(std::move(callbacks)) {}
    fw::Subscription on_preferences(fw::App&, fw::Fn<void(fw::App&)> changed) override {
        return keep(callbacks_->preferences, std::move(changed));
    }
    fw::Subscription on_appearance(fw::App&, fw::Fn<void(fw::App&)> changed) override {
        return keep(callbacks_->appearance, std::move(changed));
    }
    fw::Subscription on_ai_session(fw::App&, fw::Fn<void(fw::App&)> changed) override {
        return keep(callbacks_->ai_session, std::move(changed));
    }

private:
    // Each feed has room for one callback, so a second registration would replace the first.
    static fw::Subscription keep(fw::Fn<void(fw::App&)>& slot, fw::Fn<void(fw::App&)> changed) {
        slot = std::move(changed);
        // Ending the subscription empties the slot, which lets a test see that the editor let go
        // of it. The slot is captured by reference, so the Callbacks object must outlive the
        // subscription.
        return fw::Subscription([&slot] { slot = nullptr; });
    }
    std::shared_ptr<Callbacks> callbacks_;
};

// Logs the request and never delivers a result, so caches stay unfilled unless the test fills them
// itself.
class FakeCacheJobs final : public CacheJobs {
public:
    explicit FakeCacheJobs(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void load_session_media(std::uint32_t id, std::shared_ptr<session::GuardedMediaCache>,
                            session::SharedList<session::MediaRef>,
                            std::optional<std::filesystem::path> folder) override {
        log_->push_back("load media " + std::to_string(id) +
                        (folder ? " in " + folder->string() : ""));
    }
    void file_peaks(std::uint32_t id, session::document::SharedAudio audio) override {
        log_->push_back("file peaks " + std::to_string(id) + " of " +
                        std::to_string(audio->frames()));
    }
    void media_peaks(std::uint32_t id,
                     std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media) override {
        // Each id is added with a leading space, so media 2 and 3 of document 1 log as "media
        // peaks 1: 2 3".
        std::string ids;
        for (const auto& entry : media) {
            ids += " " + std::to_string(entry.first);
        }
        log_->push_back("media peaks " + std::to_string(id) + ":" + ids);
    }

private:
    std::shared_ptr<Log> log_;
};

// Stands for the window that draws the start screen: logs each time the
// editor shows it.
struct StartScreenWatcher {
    fw::Subscription shown;

    // The caller must keep the returned entity: the subscription is stored in it and ends with it.
    static fw::Entity<StartScreenWatcher> watch(fw::App& app, const fw::Entity<Editor>& editor,
                                                std::shared_ptr<Log> log) {
        return app.new_entity<StartScreenWatcher>([&](fw::Context<StartScreenWatcher>& cx) {
            return StartScreenWatcher{cx.subscribe<StartScreenShown>(
                editor,
                [log](StartScreenWatcher&, const StartScreenShown&,
                      fw::Context<StartScreenWatcher>&) { log->push_back("start screen shown"); })};
        });
    }
};

// Every service faked, logging into `log`, on the clock of `app`, with a
// tick that does nothing: for an editor that needs none of them real, or
// only the one it replaces.
inline EditorServices fake_services(fw::App& app, const std::shared_ptr<Log>& log) {
    // Returns no pointers to the single fakes, so this suits editors whose questions need no
    // answer and whose feeds need not fire. A caller can replace a member before creating the
    // editor.
    EditorServices services;
    services.clock = std::make_unique<AppClock>(app);
    services.playback = std::make_unique<FakePlayback>(log);
    services.prompter = std::make_unique<ScriptedPrompter>(log);
    services.saver = std::make_unique<FakeSaver>(log);
    services.journal = std::make_unique<FakeJournal>(log);
    services.toasts = std::make_unique<FakeToasts>(log);
    services.shell = std::make_unique<FakeShell>(log);
    services.feeds = std::make_unique<FakeFeeds>(std::make_shared<FakeFeeds::Callbacks>());
    services.cache_jobs = std::make_unique<FakeCacheJobs>(log);
    services.tick = [](Editor&, EditorContext&) {};
    return services;
}

// An editor on a test app with every service faked.
struct EditorFixture {
    explicit EditorFixture(fw::testing::BackgroundMode mode = fw::testing::BackgroundMode::Inline)
        : app(mode) {
        EditorServices services;
        services.clock = std::make_unique<AppClock>(app);
        auto fake_playback = std::make_unique<FakePlayback>(log);
        // The plain pointer is taken before ownership moves into the services. It stays usable
        // only while the editor lives, so it must not be followed after a test resets the editor.
        playback = fake_playback.get();
        services.playback = std::move(fake_playback);
        auto fake_prompter = std::make_unique<ScriptedPrompter>(log);
        prompter = fake_prompter.get();
        services.prompter = std::move(fake_prompter);
        auto fake_saver = std::make_unique<FakeSaver>(log);
        saver = fake_saver.get();
        services.saver = std::move(fake_saver);
        services.journal = std::make_unique<FakeJournal>(log);
        services.toasts = std::make_unique<FakeToasts>(log);
        services.shell = std::make_unique<FakeShell>(log);
        services.feeds = std::make_unique<FakeFeeds>(feeds);
        services.cache_jobs = std::make_unique<FakeCacheJobs>(log);
        // Captures the fixture's address to count ticks, so the fixture must stay where it was
        // built.
        services.tick = [this](Editor&, EditorContext&) { ++ticks; };
        editor.emplace(Editor::create(app, std::move(services)));
        // Subscribes once the editor exists, so a start screen shown during creation itself would
        // not be logged.
        watcher.emplace(StartScreenWatcher::watch(app, *editor, log));
        // Moves the lines logged so far into `created` and leaves the log empty, so each test
        // starts with a clean one.
        created = std::exchange(*log, {});
    }

    // Passes on whatever the callback returns, such as the bool of on_window_should_close.
    template <class F>
    decltype(auto) update(F&& f) {
        return editor->update(app, std::forward<F>(f));
    }

    const Editor& read() const { return editor->read(app); }

    // Declared first and so destroyed last: the editor and the watcher below need the app while
    // they are torn down.
    fw::testing::TestApp app;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    // What the editor's creation did.
    Log created;
    // Set by its initializer before the constructor body runs, which hands it to the fake feeds.
    // As it stands above `editor` it also outlives the editor's subscriptions, which write to it
    // when they end.
    std::shared_ptr<FakeFeeds::Callbacks> feeds = std::make_shared<FakeFeeds::Callbacks>();
    FakePlayback* playback = nullptr;
    ScriptedPrompter* prompter = nullptr;
    FakeSaver* saver = nullptr;
    int ticks = 0;
    // Optional because it can only be filled in the constructor body, and so that a test can end
    // the editor early with reset().
    std::optional<fw::Entity<Editor>> editor;
    std::optional<fw::Entity<StartScreenWatcher>> watcher;
};

}  // namespace sound_app::editor::testing
