// The settings window as a real window on a display (the test command
// starts Xvfb and a session bus of its own): the appearance follows the
// desktop portal's stand-in, German reaches every open window at once, the
// output list comes from a PulseAudio daemon of the test's own, and AI
// Connect's socket appears and goes with its switch. Clicks go through Qt's
// own event path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/assistant/endpoint.hpp"
#include "app/assistant/location.hpp"
#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/settings/ai_connect_page.hpp"
#include "app/shell/settings/rows.hpp"
#include "app/shell/settings/sound_pages.hpp"
#include "app/shell/settings/tests/change_effects.hpp"
#include "app/shell/settings/texts.hpp"
#include "app/shell/settings/window.hpp"
#include "app/speech/manager.hpp"
#include "app/speech/model_files.hpp"
#include "app/speech/testing/model_server.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/data_home.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/testing/real_window/real_window.hpp"
#include "sound/host/pulse/pulse_host.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"

namespace shell::settings {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fw::testing::run_until;

// Answers on the session bus in place of the desktop portal. The class info gives the interface
// name callers ask for; without it Qt would make one up from the class name. As the class has
// Q_OBJECT and lives in a .cpp file, the .moc include at the end of the file is needed to link it.
class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Unsigned because the portal sends this value as a D-Bus uint32; an int would travel as
    // another type. Emitting SettingChanged does not alter the field, so a later Read still
    // answers 2.
    uint color_scheme = 2;  // prefers light

public Q_SLOTS:
    // NOLINTNEXTLINE(readability-identifier-naming): the portal's method name
    QDBusVariant Read(const QString& name_space, const QString& key) {
        (void)name_space;
        // Any key other than color-scheme is answered with true, whatever namespace was asked for.
        QVariant value =
            key == QStringLiteral("color-scheme") ? QVariant(color_scheme) : QVariant(true);
        // Wrapped twice on purpose: the portal's Read gives a variant inside a variant, and a
        // reader made for the real one unwraps both layers.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

Q_SIGNALS:
    // NOLINTNEXTLINE(readability-identifier-naming): the portal's signal name
    void SettingChanged(const QString& name_space, const QString& key, const QDBusVariant& value);
};

// AI Connect's switch over the real endpoint: on opens the socket, off
// closes it. The rest of the session is not needed here.
class EndpointSession final : public AiConnect {
public:
    // The pointer is itself the switch: null means off, and state() reports just that. The tests
    // look at it too, to know whether there is something to stop.
    std::shared_ptr<assistant::Endpoint> endpoint;
    std::optional<KeptStatuses> kept;

    AiConnectState state() const override { return {.on = endpoint != nullptr}; }
    // Asking for the state it is already in starts and stops nothing, but the windows are still
    // redrawn.
    void set_on(bool on, fw::App& app) override {
        if (on && endpoint == nullptr) {
            const std::optional<assistant::EndpointLocation> location =
                assistant::endpoint_location(services::app().id);
            auto secret = assistant::make_session_secret();
            auto own = assistant::own_image_path();
            // Location, secret and own path can each be missing. Then, or when the start fails,
            // endpoint stays null and state() goes on reporting off.
            if (location && secret && own) {
                auto started = assistant::Endpoint::start({.location = *location,
                                                           .secret = *secret,
                                                           .own_path = *own,
                                                           .app_name = "Vantro",
                                                           .app_version = "1.2.1",
                                                           .tools = {},
                                                           .events = std::nullopt,
                                                           .clock = nullptr});
                if (started) {
                    endpoint = *started;
                }
            }
        } else if (!on && endpoint != nullptr) {
            // The threads are told to stop before they are waited for, and have ended before this
            // reference is dropped. The test expects the socket gone as soon as the click returns,
            // so this must not be put off.
            endpoint->stop();
            endpoint->join_threads();
            endpoint.reset();
        }
        app.refresh_windows();
    }
    void ask_every_time(fw::App&) override {}
    void copy_settings(fw::App&) override {}
    void run_setup(assistant::registration::Assistant, bool, fw::App&) override {}
    bool runs_from_temporary_place() const override { return false; }
    std::vector<assistant::registration::Status> read_statuses() override { return {}; }
    std::optional<KeptStatuses>& kept_statuses() override { return kept; }
};

// Another window of the app, as the main window would be, showing one of
// the interface's texts.
struct OtherView {
    // The text is looked up at each draw, so a redraw is enough to change its language. A string
    // kept from the first draw would stay English.
    fw::Div render(fw::Window&, fw::Context<OtherView>&) {
        return fw::div().id("other").size_full().child(
            fw::text(std::string(settings::SettingsTexts::current().settings)));
    }
};

// Builds the surroundings first, the portal, the sound daemon and the data folder, and then the
// app inside them. TearDown takes the app away while those are still there.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A named connection apart from Qt's default one, so the portal is a separate peer and its
        // calls and signals cross the bus.
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
        ASSERT_TRUE(bus->isConnected()) << "the test runs on a session bus of its own";
        // The object is exported before the service name is claimed, so whoever sees the name can
        // already call it.
        ASSERT_TRUE(bus->registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        // The app starts only once the portal answers; its first reading of the colour scheme
        // would otherwise find no one there.
        qt.emplace();
        fw::App& app = qt->app;
        fw::qt::use_qt_window_services(qt->platform, &assets);
        ASSERT_TRUE(ui::theme::install_program_themes(app).has_value());
        app.set_global(testing::program_change_effects());
        auto devices = std::make_shared<AudioDevices>();
        // The host is looked up when the list is asked for. Both lambdas hold the fixture's
        // address, which stays good because TearDown ends the app before the members go.
        devices->list = [this](audio::host::Direction direction, std::string_view system) {
            return audio::host::list_devices(*host, direction, system);
        };
        devices->output_chosen = [this](fw::App&) { ++player_releases; };
        AppHooks hooks;
        hooks.pages = sound_pages();
        // The hook keeps its own share of devices, so they live on after SetUp returns.
        hooks.rows = [devices](const Page& page, fw::Window& w, fw::App& a) {
            return sound_page_rows(page, devices, w, a);
        };
        hooks.guided = true;
        install_app_hooks(app, std::move(hooks));
        // The app and the fixture share one session, so a click on the page and a look from the
        // test concern the same endpoint.
        app.set_global(AiConnectService{session});
        // Opened last, when themes, hooks and services are installed, so the first draw already
        // has them.
        open(app);
        window = qt->platform.window(app.global<SettingsWindow>().window.id());
        ASSERT_NE(window, nullptr);
        // Clicks need elements that have been laid out, so no test begins before the first frame
        // is presented.
        ASSERT_TRUE(run_until([&] { return window->frames_presented() > 0; }));
    }
    void TearDown() override {
        // Comes before the app is reset, since set_on still asks it to redraw its windows.
        if (session->endpoint) {
            session->set_on(false, qt->app);
        }
        // The app goes while the portal is still registered and the host still lives, as its
        // callbacks may reach both.
        qt.reset();
        bus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        bus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        // The handle is dropped before the connection is closed by name. If the name stayed in
        // use, connectToBus in the next test would hand back the old connection.
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        // The language is also kept outside the app object, so the next test would otherwise start
        // in German after the language test.
        i18n::language::store(0);
    }

    // The ids are a path to the element, and the message names its last part. The ASSERT leaves
    // only this helper: the calling test records the failure and carries on.
    void click(std::initializer_list<fw::ElementId> tail) {
        ASSERT_TRUE(real().click(tail)) << "no element " << std::rbegin(tail)->text();
    }
    fw::testing::RealWindow real() const { return fw::testing::RealWindow(window); }
    // Opens the dropdown, then clicks the menu entry with that index. The index is the place in
    // the menu, which need not equal the stored value.
    void choose(const fw::ElementId& dropdown, std::size_t index) {
        click({dropdown});
        click({"menu", fw::ElementId("menu-item", index)});
    }
    ::settings::ShellPreferences shell_now() { return current_shell(qt->app); }

    // Stands before host because members are built from top to bottom and destroyed in reverse:
    // the daemon is up when the host is made and outlasts it.
    audio::host::testing::SoundServer sound{"vantro-settings-sink"};
    std::unique_ptr<audio::host::Host> host = audio::host::pulse::make_pulse_host();
    ui::testing::DataHome data;
    std::unique_ptr<QDBusConnection> bus;
    FakePortal portal;
    ui::assets::Assets assets;
    // Optional, so that SetUp can build the app after the portal and TearDown can end it before
    // the portal goes.
    std::optional<fw::qt::QtApp> qt;
    std::shared_ptr<EndpointSession> session = std::make_shared<EndpointSession>();
    // Owned by the platform inside qt, and so not to be used after qt.reset().
    fw::qt::QtWindow* window = nullptr;
    int player_releases = 0;
};

TEST_F(SettingsWindowTest, AppearanceFollowsThePortalAndTheChoice) {
    click({"settings-Appearance"});
    ASSERT_TRUE(run_until([&] { return !fw::pack::Theme::of(qt->app).is_dark(); }));
    // 1 stands for a dark preference. The value travels in the signal alone, so the theme can only
    // turn dark by listening to it.
    Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                 QStringLiteral("color-scheme"), QDBusVariant(QVariant(1u)));
    ASSERT_TRUE(run_until([&] { return fw::pack::Theme::of(qt->app).is_dark(); }))
        << "the system's dark appearance never reached the theme";
    click({"appearance-Light"});
    EXPECT_EQ(shell_now().appearance, ::settings::Appearance::Light);
    // Light is chosen while the system asks for dark, which shows that the user's choice wins. It
    // is checked without waiting, so the theme has to change within the click.
    EXPECT_FALSE(fw::pack::Theme::of(qt->app).is_dark());
    click({"appearance-System"});
    // Dark again at once: the app goes by the last signalled value, since a new Read would still
    // give 2, which is light.
    EXPECT_TRUE(fw::pack::Theme::of(qt->app).is_dark());
    click({"appearance-Dark"});
    // The theme was dark already, so here only the stored choice tells whether the click worked.
    EXPECT_EQ(shell_now().appearance, ::settings::Appearance::Dark);
}

TEST_F(SettingsWindowTest, GermanReachesEveryOpenWindow) {
    auto other = fw::pack::open_window(
        qt->app, {.title = "Other", .size = {300, 200}}, [](fw::Window&, fw::App& a) {
            return a.new_entity<OtherView>([](fw::Context<OtherView>&) { return OtherView{}; });
        });
    ASSERT_TRUE(other.has_value());
    fw::qt::QtWindow* other_window = qt->platform.window(other->id());
    ASSERT_TRUE(run_until([&] { return other_window->frames_presented() > 0; }));
    // Fixes the starting point, so the German text found later is a real change and not what the
    // window showed from the outset.
    EXPECT_EQ(fw::testing::RealWindow(other_window).text_in("other"), "Settings");
    // Entry 2 of the menu stores language 1, one less than its place in the menu.
    choose("language", 2);
    EXPECT_EQ(shell_now().language, 1);
    ASSERT_TRUE(run_until([&] { return window->title() == QStringLiteral("Einstellungen"); }));
    ASSERT_TRUE(run_until(
        [&] { return fw::testing::RealWindow(other_window).text_in("other") == "Einstellungen"; }));
    EXPECT_EQ(real().text_in("settings-title"), "Allgemein");
}

TEST_F(SettingsWindowTest, OutputsComeFromTheSoundServer) {
    click({"settings-Audio"});
    choose("output", 1);
    // The setting keeps a hash of the device id and not its name. The id is the host's prefix and
    // the sink name given to the test's daemon.
    EXPECT_EQ(::settings::app_part(qt->app).output,
              audio::host::device_id_hash("pulse:vantro-settings-sink"));
    // Exactly one call is expected; a choice that let go of the player twice would fail here as
    // well.
    EXPECT_EQ(player_releases, 1);
    ASSERT_TRUE(run_until([&] {
        const std::string label = real().text_in("output");
        // An empty text also differs from the system entry, so it is ruled out separately.
        return !label.empty() && label != "As the system chooses";
    }));
}

TEST_F(SettingsWindowTest, AiConnectSocketAppearsAndGoes) {
    // Made from the same app id that set_on uses, so both speak of the same path.
    const fs::path socket = assistant::endpoint_location(services::app().id)->socket_path;
    click({"settings-AiConnect"});
    click({"ai-connect-session"});
    // The socket is checked without waiting because set_on starts the endpoint inside the click.
    // The text comes with a later frame and is waited for.
    EXPECT_TRUE(fs::exists(socket));
    ASSERT_TRUE(run_until([&] {
        return real().text_in("settings-body").find("Waiting for an assistant") !=
               std::string::npos;
    }));
    click({"ai-connect-session"});
    EXPECT_FALSE(fs::exists(socket));
    ASSERT_TRUE(run_until(
        [&] { return real().text_in("settings-body").find("Off") != std::string::npos; }));
}

TEST_F(SettingsWindowTest, AModelDownloadsWithProgressAndIsDeleted) {
    const fs::path served = data.path() / "served";
    const fs::path file = served / "speech-base" / "1" / "model.bin";
    fs::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of this statement, so all 65536 bytes are
    // written before the sum is taken below.
    std::ofstream(file, std::ios::binary) << std::string(64 * 1024, 'w');
    speech_testing::ModelServer server(served, served / "requests.log");
    ASSERT_GT(server.port(), 0) << "the model server did not start";
    ::ml::ModelList list;
    list.base_url = "http://127.0.0.1:" + std::to_string(server.port()) + "/slow";
    list.model = {{.id = "speech-base", .name = "speech-base", .version = "1"}};
    // Size and sum are those of the file just written, so the download can pass as complete and
    // genuine.
    list.model[0].file = {
        {.name = "model.bin", .size = 64 * 1024, .sha256 = *::ml::sha256_of_file(file)}};
    auto& models = ml::models::Models::global(qt->app);
    // Models keeps a plain pointer to this local list, which is why the test ends by setting it
    // back to null.
    models.list = &list;
    models.offered = {"speech-base"};
    models.loopback_http = ::ml::http::LoopbackHttp::Allowed;
    // The fields were set directly, which redraws nothing by itself.
    qt->app.refresh_windows();

    click({"settings-Models"});
    click({"model-download-speech-base"});
    std::set<std::string> shown;
    // The condition also collects: each time it runs it notes the progress on screen, until the
    // finished text appears.
    ASSERT_TRUE(run_until([&] {
        const std::string body = real().text_in("settings-body");
        const auto at = body.find("Downloading ");
        if (at != std::string::npos) {
            // Keeps the text up to the percent sign, so "Downloading 40%" is noted as "Downloading
            // 40". Without a sign the length is too large and substr stops at the end of the body.
            // The set drops repeats, so two entries mean the number moved.
            shown.insert(body.substr(at, body.find('%', at) - at));
        }
        return body.find("Downloaded, ") != std::string::npos;
    })) << "the download never finished";
    EXPECT_GE(shown.size(), 2u) << "the progress never moved";
    const fs::path installed =
        list.model[0].file_path(*ml::models::models_dir(), list.model[0].file.front());
    EXPECT_TRUE(fs::exists(installed));
    click({"model-delete-speech-base"});
    // The file has to be gone when the click returns; only the page's text may follow later.
    EXPECT_FALSE(fs::exists(installed));
    ASSERT_TRUE(run_until([&] {
        return real().text_in("settings-body").find("Not downloaded, ") != std::string::npos;
    }));
    models.list = nullptr;
    models.offered.clear();
}

}  // namespace
}  // namespace shell::settings

#include "settings_window_test.moc"
