/*
 * Asks the session bus for two look settings and keeps them current through the portal's change
 * signal. Replies and signals both end in `apply`, which updates `look_` through the free function
 * `apply_portal_setting` and runs the callback only when the result differs. Until an answer
 * arrives, or without a bus, `look_` holds its defaults.
 */
#include "framework/qt/desktop_portal.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace fw::qt {
namespace {

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SETTINGS_INTERFACE = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE_NAMESPACE = QStringLiteral("org.freedesktop.appearance");
const QString COLOR_SCHEME_KEY = QStringLiteral("color-scheme");
const QString INTERFACE_NAMESPACE = QStringLiteral("org.gnome.desktop.interface");
const QString ANIMATIONS_KEY = QStringLiteral("enable-animations");

// Settings.Read answers v, which portals before version 2 wrap in a second
// v; a signal's value is a single one. At most two layers are unwrapped.
QVariant unwrapped(QVariant value) {
    for (int layer = 0; layer < 2 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++layer) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

bool apply_portal_setting(DesktopLook& look, const QString& name_space, const QString& key,
                          const QVariant& value) {
    QVariant plain = unwrapped(value);
    if (name_space == APPEARANCE_NAMESPACE && key == COLOR_SCHEME_KEY &&
        plain.metaType() == QMetaType::fromType<uint>()) {
        // Only 1 gives dark; 0 and 2 both give light. A value that is not a uint never gets here
        // and leaves the look as it was.
        look.appearance = plain.toUInt() == 1 ? Appearance::Dark : Appearance::Light;
        return true;
    }
    if (name_space == INTERFACE_NAMESPACE && key == ANIMATIONS_KEY &&
        plain.metaType() == QMetaType::fromType<bool>()) {
        // The setting says the opposite of the field: false for animations stores true for reduced
        // motion.
        look.reduced_motion = !plain.toBool();
        return true;
    }
    return false;
}

DesktopPortal::DesktopPortal(Fn<void()> changed) : changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // The slot takes the whole message: QtDBus does not hand a signal's
    // arguments to a slot whose parameters include a variant.
    bus.connect(PORTAL_SERVICE, PORTAL_PATH, SETTINGS_INTERFACE, QStringLiteral("SettingChanged"),
                this, SLOT(setting_changed(QDBusMessage)));
    // Read after subscribing, so that a change made between the two steps still arrives as a
    // signal.
    read(APPEARANCE_NAMESPACE, COLOR_SCHEME_KEY);
    read(INTERFACE_NAMESPACE, ANIMATIONS_KEY);
}

void DesktopPortal::read(const QString& name_space, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH,
                                                       SETTINGS_INTERFACE, QStringLiteral("Read"));
    call << name_space << key;
    // The call does not block. The watcher is a child of this object, so an answer still
    // outstanding when the portal is destroyed is dropped with it.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, name_space, key](QDBusPendingCallWatcher* done) {
                         QDBusPendingReply<QVariant> reply = *done;
                         // An error, such as no portal on the bus, keeps the current value.
                         if (!reply.isError()) {
                             apply(name_space, key, reply.argumentAt<0>());
                         }
                         // The watcher is still emitting `finished` here, so it may only be
                         // deleted later.
                         done->deleteLater();
                     });
}

void DesktopPortal::setting_changed(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3) {
        apply(arguments[0].toString(), arguments[1].toString(), arguments[2]);
    }
}

void DesktopPortal::apply(const QString& name_space, const QString& key, const QVariant& value) {
    // The setting is written in place, so the comparison needs a copy taken first. A color scheme
    // going from 0 to 2 is applied but stays light, and the callback does not run.
    DesktopLook before = look_;
    if (apply_portal_setting(look_, name_space, key, value) && look_ != before && changed_) {
        changed_();
    }
}

}  // namespace fw::qt
