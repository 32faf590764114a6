// Replies of the desktop portal's Settings interface, as QtDBus hands them
// over: Read's variant (wrapped twice by portals before version 2) and the
// single variant of SettingChanged.
#include <gtest/gtest.h>

#include <QDBusVariant>

#include "framework/qt/desktop_portal.hpp"

namespace fw::qt {
namespace {

QVariant once(QVariant v) {
    return QVariant::fromValue(QDBusVariant(std::move(v)));
}

QVariant twice(QVariant v) {
    return once(once(std::move(v)));
}

const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");
const QString SCHEME = QStringLiteral("color-scheme");
const QString GNOME = QStringLiteral("org.gnome.desktop.interface");
const QString ANIMATIONS = QStringLiteral("enable-animations");

struct Case {
    QString name_space;
    QString key;
    QVariant value;
    bool applies;
    DesktopLook look;
};

TEST(DesktopPortal, RepliesSetTheLook) {
    const Case cases[] = {
        {APPEARANCE, SCHEME, twice(QVariant(1u)), true, {Appearance::Dark, false}},
        {APPEARANCE, SCHEME, once(QVariant(1u)), true, {Appearance::Dark, false}},
        // 2 is "prefer light", 0 "no preference": both light.
        {APPEARANCE, SCHEME, twice(QVariant(2u)), true, {Appearance::Light, false}},
        {APPEARANCE, SCHEME, once(QVariant(0u)), true, {Appearance::Light, false}},
        {GNOME, ANIMATIONS, twice(QVariant(false)), true, {Appearance::Light, true}},
        {GNOME, ANIMATIONS, once(QVariant(true)), true, {Appearance::Light, false}},
        // Wrong types, keys and namespaces change nothing.
        {APPEARANCE, SCHEME, twice(QVariant(QStringLiteral("dark"))), false, {}},
        {APPEARANCE, SCHEME, once(QVariant(1)), false, {}},
        {GNOME, ANIMATIONS, once(QVariant(0u)), false, {}},
        {APPEARANCE, ANIMATIONS, once(QVariant(false)), false, {}},
        {QStringLiteral("org.example"), SCHEME, once(QVariant(1u)), false, {}},
        {APPEARANCE, SCHEME, QVariant(), false, {}},
        // Three layers are not a reply any portal gives.
        {APPEARANCE, SCHEME, once(twice(QVariant(1u))), false, {}},
    };
    for (const Case& c : cases) {
        DesktopLook look;
        EXPECT_EQ(apply_portal_setting(look, c.name_space, c.key, c.value), c.applies)
            << c.name_space.toStdString() << " " << c.key.toStdString();
        EXPECT_EQ(look, c.look) << c.name_space.toStdString() << " " << c.key.toStdString();
    }
}

TEST(DesktopPortal, ALaterSettingReplacesTheEarlierOne) {
    DesktopLook look;
    ASSERT_TRUE(apply_portal_setting(look, APPEARANCE, SCHEME, twice(QVariant(1u))));
    ASSERT_TRUE(apply_portal_setting(look, GNOME, ANIMATIONS, once(QVariant(false))));
    ASSERT_TRUE(apply_portal_setting(look, APPEARANCE, SCHEME, once(QVariant(0u))));
    EXPECT_EQ(look, (DesktopLook{Appearance::Light, true}));
}

}  // namespace
}  // namespace fw::qt
