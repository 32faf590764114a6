// The editor in the program's main window, without an audio device: the
// tick (the view following the playhead, a session playing past its end, a
// punch take that ends by itself), the playhead after a cut, "Measure",
// files named by relative paths, and the panels' rows.

#include <unistd.h>

#include <algorithm>

#include <QFileDialog>
#include <QLineEdit>

#include "app/actions/actions.hpp"
#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/core/guide_state.hpp"
#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "app/ui/chrome/toast/toast.hpp"
#include "sound/document/document.hpp"
#include "sound/project/writer.hpp"

namespace shell::window {
namespace {

using namespace testing;
using sound_app::editor::RightTab;
using sound_app::editor::Selection;

// Frames in one second at 48 kHz. Playheads, selections and clip lengths count frames, so RATE / 2
// is half a second, 24000 frames.
constexpr std::uint64_t RATE = 48000;

class EditorWindow : public SilentMainWindow {
protected:
    std::uint64_t playhead() { return editor().player.playhead; }
    // Dereferences without a check, so a document must be open; the tests assert opened(n) before
    // their first call. The waiting lambdas call it anew on each try and so read the current
    // state.
    const OpenDocument& active() { return *editor().active_document(); }

    // An action as a menu item sends it to the focused window.
    void send(const fw::Action& action) {
        const auto* main = qt->app.try_global<MainWindow>();
        // An ASSERT in a helper returns from the helper only: the calling test goes on and fails
        // at its next own check.
        ASSERT_NE(main, nullptr);
        (void)main->handle.update(qt->app,
                                  [&](fw::Window& w, fw::App&) { fw::dispatch_action(w, action); });
    }

    // A session whose tracks are named `names`, the first holding the tone
    // from 0.
    fs::path tone_session(const fs::path& tone, std::uint64_t frames, std::size_t tracks = 1) {
        // The name is fixed, so a second call within one test would write to the same package.
        const fs::path project = work.path() / "show.zsound";
        session::Session session = session::Session::with_track_count(
            48000, tracks, {"Voice", "Music", "Sound effects", "Track {n}"});
        auto media = session::MediaRef::from_path(session.draw_id(), tone, work.path());
        EXPECT_TRUE(media.has_value());
        // The format is stated by hand, not read from the tone, so `frames` has to match the
        // length given to make_tone: a tone of "4" seconds goes with 4 * RATE.
        media->sample_rate = RATE;
        media->channels = 2;
        media->frames = frames;
        const std::uint64_t id = session.intern_media(std::move(*media));
        session.add_clip(0, id, "tone", 0, frames);
        // The document takes the session over by move, so the media and the clip have to be in it
        // before this.
        const session::document::Document state(std::move(session));
        EXPECT_TRUE(project::write_package(project, state.to_json(session::package::Manifest{}),
                                           project::Backup::No));
        return project;
    }
};

TEST_F(EditorWindow, TheViewFollowsThePlayheadWhilePlaying) {
    const fs::path wav = work.path() / "long.wav";
    // A minute of tone, so that playback is still far from the end when the view is checked.
    make_tone(wav, "60");
    start({wav});
    ASSERT_TRUE(opened(1));
    // The zoom steps have to start from the fitted view. A minute is 2,880,000 frames, which puts
    // a fitted view less than 2880 pixels wide above 1000 frames per pixel.
    ASSERT_TRUE(run_until([&] { return active().view.frames_per_pixel > 1000; }))
        << "the file was never fitted";
    for (int i = 0; i < 4; ++i) {
        send(sound::ZoomIn{});
    }
    // A reference into the open document, not a copy, so the reads after playback see the scrolled
    // view.
    const auto& view = active().view;
    // With less than five seconds in view from the start of the file, a playhead past six seconds
    // can be inside the view only if the view has moved.
    ASSERT_LT(static_cast<double>(view.view_width) * view.frames_per_pixel, 5.0 * RATE);
    window->press(Qt::Key_Space);
    ASSERT_TRUE(run_until([&] { return playhead() > 6 * RATE; })) << "playback never got on";
    const double span = static_cast<double>(view.view_width) * view.frames_per_pixel;
    const auto at = static_cast<double>(playhead());
    EXPECT_LE(view.scroll, at) << "the view ran ahead of the playhead";
    EXPECT_GE(view.scroll + span, at) << "the view stayed behind at " << view.scroll;
    window->press(Qt::Key_Space);
}

TEST_F(EditorWindow, ASessionPlaysOnPastItsEndUntilStopped) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone_session(tone, RATE)});
    ASSERT_TRUE(opened(1));
    window->press(Qt::Key_Space);
    // The session's one clip ends at frame 48000; the wait is for frame 72000, half a second
    // beyond it.
    EXPECT_TRUE(run_until([&] { return playhead() > RATE + RATE / 2; }))
        << "the session stopped at " << playhead();
    EXPECT_TRUE(editor().player.present);
    window->press(Qt::Key_Space);
}

TEST_F(EditorWindow, APunchTakeEndsHalfASecondAfterThePunchOut) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "4");
    start({tone_session(tone, 4 * RATE)});
    ASSERT_TRUE(opened(1));
    ::settings::change_app(qt->app, [](Preferences& p) { p.count_in = 0; });
    // The take is added to the history as a step of its own, so the count before it tells when it
    // has arrived.
    const std::size_t steps_before = active().history.steps().size();
    update_editor([](Editor& e, EditorContext& cx) {
        // The selection gives the punch its range: in at frame 24000, out at frame 48000.
        e.select(cx, Selection{.start = RATE / 2, .end = RATE});
    });
    ASSERT_TRUE(window->click({"punch"}));
    ASSERT_TRUE(editor().recording.punch);
    window->press(Qt::Key_R, Qt::ControlModifier);
    // The start has to be seen first. Without this wait, the next one could pass at once, before
    // the take had begun.
    ASSERT_TRUE(run_until([&] { return editor().recording.running; })) << "no take started";
    ASSERT_TRUE(run_until([&] { return !editor().recording.running; }, 8s))
        << "the take ran on to " << playhead();
    // Punch-out at 48000 plus half a second is 72000, the earliest end allowed. The upper bound of
    // 96000 leaves another half second for the stop to be noticed.
    EXPECT_GE(playhead(), RATE + RATE / 2);
    EXPECT_LT(playhead(), RATE + RATE / 2 + RATE / 2) << "the take ended late";
    // The recorded step may come after `running` has dropped, so it is waited for separately.
    ASSERT_TRUE(run_until([&] { return active().history.steps().size() > steps_before; }));
    EXPECT_EQ(active().history.current_step().label.text(), "Record");
}

TEST_F(EditorWindow, ACutLeavesThePlayheadWithinTheFile) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "2");
    start({wav});
    ASSERT_TRUE(opened(1));
    // Frame 81600 of 96000: near the end, so that a cut of the whole file leaves the playhead
    // beyond what remains.
    update_editor([](Editor& e, EditorContext& cx) { e.set_playhead(cx, RATE * 17 / 10); });
    ASSERT_EQ(playhead(), RATE * 17 / 10);
    send(sound::SelectAll{});
    send(sound::Cut{});
    // The cut is not taken as finished when the action returns; an empty history length shows that
    // it is. Zero is then the one position left within the file.
    ASSERT_TRUE(run_until([&] { return active().history.length_frames() == 0; }))
        << "the cut did not happen";
    EXPECT_EQ(playhead(), 0u);
}

TEST_F(EditorWindow, MeasureTurnsThePanelToItsResult) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "2");
    start({wav});
    ASSERT_TRUE(opened(1));
    ::settings::update_global(::settings::Mode::Advanced, qt->app);
    // Starting from Fixes makes the later Analysis tab the work of the command, not a leftover.
    ASSERT_EQ(editor().panels.right_tab, RightTab::Fixes);
    send(sound::Analyze{});
    // The tab is expected to change within the command itself, while the page appears only once
    // the window has drawn, hence the wait.
    EXPECT_EQ(editor().panels.right_tab, RightTab::Analysis);
    EXPECT_TRUE(run_until([&] { return window->shows({"analysis-page"}); }));
}

// Where no Analysis page is offered (simple mode, a session), "Measure"
// shows the Fixes page, whose loudness card holds what it measures.
TEST_F(EditorWindow, MeasureShowsFixesWhereThereIsNoAnalysisPage) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "2");
    start({wav, tone_session(wav, 2 * RATE)});
    ASSERT_TRUE(opened(2));
    // Each case starts on a page other than Fixes, so that ending on Fixes is a real change.
    struct Case {
        ::settings::Mode mode;
        bool session;
        RightTab from;
        const char* from_page;
    };
    const Case cases[] = {
        {::settings::Mode::Simple, false, RightTab::Markers, "markers-page"},
        {::settings::Mode::Advanced, true, RightTab::Mixer, "mixer-page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from_page);
        ::settings::update_global(c.mode, qt->app);
        update_editor([&](Editor& e, EditorContext& cx) {
            // The document is looked up by its kind, so the test does not lean on the order in
            // which the two files opened.
            const auto found = std::ranges::find_if(e.documents, [&](const OpenDocument& d) {
                return d.history.is_session() == c.session;
            });
            e.activate_document(cx, static_cast<std::size_t>(found - e.documents.begin()));
            e.panels.right_tab = c.from;
        });
        // The starting page has to be on screen first; otherwise its absence after the command
        // would prove nothing.
        ASSERT_TRUE(run_until([&] { return window->shows({c.from_page}); }));
        send(sound::Analyze{});
        EXPECT_TRUE(run_until([&] {
            return editor().panels.right_tab == RightTab::Fixes &&
                   window->shows({"loudness-status"}) && !window->shows({c.from_page});
        })) << "the panel stayed on "
            << static_cast<int>(editor().panels.right_tab);
        EXPECT_FALSE(window->shows({"analysis-page"}));
    }
}

TEST_F(EditorWindow, TheGuideHearsOfAMeasurementWhoseFileClosed) {
    const fs::path first = work.path() / "first.wav";
    const fs::path second = work.path() / "second.wav";
    make_tone(first, "1");
    make_tone(second, "2");
    start({first, second});
    ASSERT_TRUE(opened(2));
    qt->app.set_global(sound_app::editor::guides::GuideState{
        .active = sound_app::editor::guides::ActiveGuide{
            .id = std::make_shared<const std::string>("sound-measure"), .performed = {}}});
    update_editor([](Editor& e, EditorContext& cx) {
        // Both calls run inside one update, so the document is closed before the event loop can
        // bring back the measurement's result.
        e.on_analyze(cx);
        e.close_document(cx, *e.active);
    });
    EXPECT_TRUE(run_until([&] {
        // The global is read again on each try, and `active` may be empty, so it is tested before
        // use.
        const auto& guide = qt->app.global<sound_app::editor::guides::GuideState>().active;
        return guide && guide->contains("analyze");
    })) << "the guide was not told";
}

TEST_F(EditorWindow, AFileOfTheSessionGoesOnTheSelectedTrack) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone_session(tone, RATE, 2)});
    ASSERT_TRUE(opened(1));
    const auto clips_on = [&](std::size_t track) {
        return (*(*active().history.session()->tracks)[track]->clips).size();
    };
    // A selection names its track by id, not by its place in the list, so the id of the second
    // track is fetched.
    const std::uint64_t second = (*active().history.session()->tracks)[1]->id;
    update_editor([&](Editor& e, EditorContext& cx) { e.select(cx, Selection{.track = second}); });
    ASSERT_TRUE(window->click({fw::ElementId("media", 0)}));
    // A freshly opened session has one step in its history; a second one means the row's click has
    // edited it.
    ASSERT_TRUE(run_until([&] { return active().history.steps().size() > 1; }))
        << "the row inserted nothing";
    EXPECT_EQ(active().history.session()->tracks->size(), 2u) << "a new track was made";
    // The new clip is alone on the second track, and the first still holds just the clip it was
    // built with.
    EXPECT_EQ(clips_on(1), 1u);
    EXPECT_EQ(clips_on(0), 1u);
}

TEST_F(EditorWindow, TheBatchSheetTakesFilesAndFoldersChosenTogether) {
    make_tone(work.path() / "one.wav", "1");
    fs::create_directories(work.path() / "more");
    make_tone(work.path() / "more" / "two.wav", "1");
    make_tone(work.path() / "more" / "three.wav", "1");
    start({});
    send(sound::Batch{});
    ASSERT_TRUE(window->click({"batch-add"}));
    QFileDialog* dialog = fw::testing::wait_for_file_dialog();
    ASSERT_NE(dialog, nullptr) << "no dialog";
    dialog->setDirectory(QString::fromStdString(work.path().string()));
    // The object name that Qt's own file dialog gives its name entry; a native dialog would have
    // no such child.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // A file and a folder, as typed or picked with Ctrl.
    name->setText(R"("one.wav" "more")");
    // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();  // as Open does
    EXPECT_TRUE(run_until([&] { return !dialog->isVisible(); }, 3s)) << "the dialog refused";
    // Rows count from 0: one.wav and the two files inside "more" make 0, 1 and 2. A row 3 would
    // mean that something else, such as the folder itself, was listed too.
    EXPECT_TRUE(run_until([&] { return window->shows({fw::ElementId("batch-file", 2)}); }))
        << "not every chosen file is listed";
    EXPECT_FALSE(window->shows({fw::ElementId("batch-file", 3)}));
}

// The interface language for the test's span, English again at the end.
class InLanguage {
public:
    // The language is shared by the whole process, so a test that left it changed would alter the
    // texts later tests compare. The destructor also runs when an ASSERT leaves the test early.
    explicit InLanguage(std::uint8_t language) { i18n::language::store(language); }
    ~InLanguage() { i18n::language::store(0); }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;
};

TEST_F(EditorWindow, TrackStepsAndNewTracksAreNamedInTheUsersLanguage) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone_session(tone, RATE)});
    ASSERT_TRUE(opened(1));
    const InLanguage german(1);
    send(sound::AddTrack{});
    ASSERT_TRUE(run_until([&] { return active().history.session()->tracks->size() == 2; }));
    EXPECT_EQ(active().history.current_step().label.text(), "Spur hinzufügen");
    // The number is the track's place counted from one, and the word follows the language now set,
    // although the session was built with English names.
    EXPECT_EQ((*active().history.session()->tracks)[1]->name, "Spur 2");
    const std::uint64_t first = (*active().history.session()->tracks)[0]->id;
    update_editor([&](Editor& e, EditorContext& cx) {
        sound_app::editor::commands::set_track_volume(e, cx, first, -6.0);
    });
    EXPECT_EQ(active().history.current_step().label.text(), "Lautstärke");
}

TEST_F(EditorWindow, TheDemoIsNamedAndPlacedInTheUsersLanguage) {
    start({});
    const InLanguage german(1);
    send(sound::OpenDemo{});
    ASSERT_TRUE(opened(1)) << "no demo";
    EXPECT_EQ(active().display_name, "Morgenshow, Folge 3");
    ASSERT_TRUE(active().path);
    EXPECT_EQ(active().path->filename(), "Morgenshow, Folge 3.zsound");
    // The demo lies in a folder of its own, which bears the same name without the extension.
    EXPECT_EQ(active().path->parent_path().filename(), "Morgenshow, Folge 3");
}

TEST_F(EditorWindow, NewFilesSessionsAndTheirToastsReadInTheUsersLanguage) {
    start({});
    const InLanguage german(1);
    send(sound::NewSession{});
    ASSERT_TRUE(run_until([&] { return window->shows({"new-session-sheet"}); }));
    // The sheet is accepted as it stands, so the name checked below is the one the program
    // proposes.
    ASSERT_TRUE(window->click({"sheet-ok"}));
    ASSERT_TRUE(opened(1)) << "no session";
    EXPECT_EQ(active().display_name, "Unbenannte Sitzung.zsound");
    update_editor([](Editor& e, EditorContext& cx) {
        // One minute in, 2,880,000 frames, in a session without clips: the split finds nothing to
        // cut and has to say so.
        e.player.playhead = 48000 * 60;
        e.split(cx);
    });
    const auto* toast = qt->app.try_global<ui::chrome::toast::ToastLayer>();
    ASSERT_TRUE(toast != nullptr && toast->current);
    EXPECT_EQ(*toast->current->text, "Unter der Abspielposition liegt kein Clip zum Teilen.");
}

// The working folder of the test's process, back as it was at the end.
class InFolder {
public:
    // The old folder is stored in the initialiser, before the body changes it; the other way
    // round, the destructor would return to the wrong place.
    explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path before_;
};

TEST_F(EditorWindow, AFileNamedByARelativePathIsKnownByItsWholePath) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "1");
    {
        // The working folder is changed only until the file is open. The checks below run from the
        // old folder, where "tone.wav" alone would no longer lead to the file.
        const InFolder here(work.path());
        start({"tone.wav"});
        ASSERT_TRUE(opened(1));
    }
    ASSERT_TRUE(active().path);
    EXPECT_TRUE(active().path->is_absolute()) << *active().path;
    update_editor(
        [&](Editor& e, EditorContext& cx) { e.open_path(cx, wav, OpenDocument::NO_TASK); });
    // Success here means that nothing happens, which cannot be waited for, so a second document is
    // given half a second to turn up.
    fw::testing::run_for(500ms);
    EXPECT_EQ(editor().documents.size(), 1u) << "the file opened twice";
}

}  // namespace
}  // namespace shell::window
