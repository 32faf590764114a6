#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "framework/core/fn.hpp"
#include "framework/core/platform_window.hpp"

namespace fw::qt {

// What the desktop portal's Settings interface tells about the look the
// user wants. Without a portal (or an answer) the app is light and moves.
struct DesktopLook {
    Appearance appearance = Appearance::Light;
    bool reduced_motion = false;
    friend bool operator==(const DesktopLook&, const DesktopLook&) = default;
};

// The setting one portal value answers, by namespace and key:
// "org.freedesktop.appearance" "color-scheme" (1 = dark) and
// "org.gnome.desktop.interface" "enable-animations" (false = less motion).
// `value` is the reply of Settings.Read (a variant, which older portals
// wrap once more) or the value of a SettingChanged signal. Applies it to
// `look`; false when the namespace, key or value type is not one of these.
bool apply_portal_setting(DesktopLook& look, const QString& name_space, const QString& key,
                          const QVariant& value);

// Reads the two settings from the session bus and follows SettingChanged.
class DesktopPortal final : public QObject {
    Q_OBJECT
public:
    // `changed` runs on the UI thread whenever the look changes.
    explicit DesktopPortal(Fn<void()> changed);
    const DesktopLook& look() const { return look_; }

private Q_SLOTS:
    // SettingChanged(namespace, key, value).
    void setting_changed(const QDBusMessage& message);

private:
    void read(const QString& name_space, const QString& key);
    void apply(const QString& name_space, const QString& key, const QVariant& value);

    DesktopLook look_;
    Fn<void()> changed_;
};

}  // namespace fw::qt
