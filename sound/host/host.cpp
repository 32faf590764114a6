/*
 * Answers two questions about an error kind, its text and the audio error it turns into, from one
 * constant table indexed by the enum's numeric value. Both lookups go through row_of, which
 * neither searches nor checks the range, so they depend on the rows standing in enum order; a
 * compile-time check holds that order.
 */
#include "sound/host/host.hpp"

#include <array>

namespace audio::host {

namespace {

struct KindRow {
    ErrorKind kind;
    AudioErrorClass becomes;
    std::string_view description;
};

// In the order of ErrorKind.
constexpr std::array<KindRow, 14> KIND_ROWS = {{
    {ErrorKind::DeviceBusy, AudioErrorClass::Device,
     "The requested device is temporarily busy. Another application or stream may be using it."},
    {ErrorKind::RouteChanged, AudioErrorClass::NoDevice,
     "The audio route changed. The stream was automatically rerouted to a different device."},
    {ErrorKind::DeviceNotAvailable, AudioErrorClass::NoDevice,
     "The requested audio device is not available. It may have been disconnected."},
    {ErrorKind::HostUnavailable, AudioErrorClass::Device,
     "The requested audio host is not available. The subsystem or daemon may not be installed "
     "or running."},
    {ErrorKind::InvalidArgument, AudioErrorClass::Device, "Invalid input or argument."},
    {ErrorKind::PermissionDenied, AudioErrorClass::MicrophoneDenied,
     "Permission denied. Grant the required access and retry."},
    {ErrorKind::RealtimeRefused, AudioErrorClass::Device,
     "Real-time scheduling was refused for the audio thread. Audio may be subject to increased "
     "latency or glitches under load."},
    {ErrorKind::ResourceLimit, AudioErrorClass::Device,
     "An OS resource limit was reached. Freeing resources and retrying may succeed."},
    {ErrorKind::StreamInvalidated, AudioErrorClass::NoDevice,
     "The stream configuration is no longer valid and must be rebuilt."},
    {ErrorKind::UnsupportedConfig, AudioErrorClass::Device,
     "The requested stream configuration is not supported by the device."},
    {ErrorKind::UnsupportedOperation, AudioErrorClass::Device,
     "The requested operation is not supported."},
    {ErrorKind::Xrun, AudioErrorClass::Device, "A buffer underrun or overrun occurred."},
    {ErrorKind::Backend, AudioErrorClass::Device,
     "The audio backend returned an unclassified error."},
    {ErrorKind::Other, AudioErrorClass::Device, "An error occurred."},
}};

// Xrun, for example, has the value 11 and reads the twelfth row. A value beyond the enum would
// index past the table.
constexpr const KindRow& row_of(ErrorKind kind) {
    return KIND_ROWS[static_cast<std::size_t>(kind)];
}

// Stops the build when a row is out of place. Raising the array size without adding a row fails
// too, because the zero-filled row reads as DeviceBusy. The loop walks the rows, not the enum, so
// a kind appended to the enum needs its row added by hand.
static_assert([] {
    for (std::size_t i = 0; i < KIND_ROWS.size(); ++i) {
        if (static_cast<std::size_t>(KIND_ROWS[i].kind) != i) {
            return false;
        }
    }
    return true;
}());

}  // namespace

std::string_view describe(ErrorKind kind) {
    return row_of(kind).description;
}

AudioErrorClass audio_error_class(ErrorKind kind) {
    return row_of(kind).becomes;
}

}  // namespace audio::host
