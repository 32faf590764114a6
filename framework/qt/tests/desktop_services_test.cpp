// The platform's desktop services over a session bus of their own (the test
// command starts one with dbus-run-session): the portal's settings, read at
// start and followed through SettingChanged, and revealing files through the
// file manager's interface, with the folder opened when none answers.
// Stand-ins for the portal and the file manager run in this process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QUrl>
#include <chrono>

#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_platform.hpp"

namespace fw::qt {
namespace {

using namespace std::chrono_literals;

// QtDBus exports the slots and signals under the interface named in Q_CLASSINFO, not under the
// class's name, so that string has to match the one a client calls.
class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Dark and no animations, the opposite of the look an app has without a portal, so a test that
    // sees both knows they came from here.
    uint color_scheme = 1;
    bool animations = false;

public Q_SLOTS:
    // As portals before version 2 answer: the value wrapped twice.
    // NOLINTNEXTLINE(readability-identifier-naming): the portal's method name
    QDBusVariant Read(const QString& name_space, const QString& key) {
        // The scheme has to travel as an unsigned integer: a signed 1 is not taken for a setting.
        // Every other key, whatever its namespace, is answered with the animations flag.
        QVariant value =
            key == QStringLiteral("color-scheme") ? QVariant(color_scheme) : QVariant(animations);
        (void)name_space;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

Q_SIGNALS:
    // NOLINTNEXTLINE(readability-identifier-naming): the portal's signal name
    void SettingChanged(const QString& name_space, const QString& key, const QDBusVariant& value);
};

// Each test's fixture holds one, but it answers only once a test registers it on the bus.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public Q_SLOTS:
    // NOLINTNEXTLINE(readability-identifier-naming): the file manager's method name
    void ShowItems(const QStringList& uris, const QString& startup_id) {
        (void)startup_id;
        // Appended rather than assigned, so a second request would show up as extra entries.
        shown += uris;
    }
};

// Takes the addresses that would go to other programs.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    // Called by its name, given as a string to setUrlHandler, so it has to stay a slot that takes
    // a QUrl.
    void open(const QUrl& url) { opened.push_back(url); }
};

template <class F>
bool run_until(F done) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // The 20 ms bound brings the loop back to the condition and the deadline even when events
        // keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class DesktopServices : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        // A connection of its own, as another program would have.
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("services")));
        // A fatal failure here skips the test's body, while TearDown still runs.
        ASSERT_TRUE(bus->isConnected()) << "the test runs on a session bus of its own";
        for (const char* scheme : {"file", "https", "mailto"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");
        }
    }
    void TearDown() override {
        // The handlers are global to the process, while the catcher dies with the fixture.
        for (const char* scheme : {"file", "https", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        bus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        bus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        bus->unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        // The connection lives as long as something refers to it, so this reference goes before
        // the name is released; the next test connects under the same name.
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("services"));
    }

    void serve_portal() {
        // The object comes before the service name, so whoever sees the name finds the object
        // behind it.
        ASSERT_TRUE(bus->registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    std::unique_ptr<QDBusConnection> bus;
    FakePortal portal;
    FakeFileManager file_manager;
    UrlCatcher urls;
};

TEST_F(DesktopServices, ThePortalsSettingsAreReadAndFollowed) {
    // Served before the app is made, because the settings are read at start.
    serve_portal();
    QtApp qt;
    ASSERT_TRUE(run_until([&] {
        return qt.platform.appearance() == Appearance::Dark && qt.platform.reduced_motion();
    }));
    Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                 QStringLiteral("color-scheme"), QDBusVariant(QVariant(0u)));
    ASSERT_TRUE(run_until([&] { return qt.platform.appearance() == Appearance::Light; }));
    // The signal carried the scheme alone, so the motion setting read at start has to survive it.
    EXPECT_TRUE(qt.platform.reduced_motion());
}

TEST_F(DesktopServices, WithoutAPortalTheAppIsLightAndMoves) {
    QtApp qt;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(qt.platform.appearance(), Appearance::Light);
    EXPECT_FALSE(qt.platform.reduced_motion());
}

TEST_F(DesktopServices, RevealingAFileAsksTheFileManager) {
    ASSERT_TRUE(bus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &file_manager,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QtApp qt;
    qt.platform.reveal_path("/tmp/show me/take 1.wav");
    ASSERT_TRUE(run_until([&] { return !file_manager.shown.isEmpty(); }));
    EXPECT_EQ(file_manager.shown,
              QStringList{QStringLiteral("file:///tmp/show%20me/take%201.wav")});
    // The folder is the fallback only, not opened as well.
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST_F(DesktopServices, WithoutAFileManagerRevealingOpensTheFolder) {
    QtApp qt;
    qt.platform.reveal_path("/tmp/show me/take 1.wav");
    ASSERT_TRUE(run_until([&] { return !urls.opened.isEmpty(); }));
    EXPECT_EQ(urls.opened.front(), QUrl::fromLocalFile(QStringLiteral("/tmp/show me")));
}

TEST_F(DesktopServices, OnlyWebAndMailAddressesOpen) {
    QtApp qt;
    EXPECT_TRUE(qt.platform.open_url("https://example.org/help?a=1").has_value());
    EXPECT_TRUE(qt.platform.open_url("mailto:help@example.org").has_value());
    // The fixture has a handler for file addresses too, so one let through would be caught and
    // counted below.
    EXPECT_FALSE(qt.platform.open_url("file:///etc/passwd").has_value());
    EXPECT_FALSE(qt.platform.open_url("javascript:alert(1)").has_value());
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened[0], QUrl(QStringLiteral("https://example.org/help?a=1")));
    EXPECT_EQ(urls.opened[1], QUrl(QStringLiteral("mailto:help@example.org")));
}

}  // namespace
}  // namespace fw::qt

#include "desktop_services_test.moc"
