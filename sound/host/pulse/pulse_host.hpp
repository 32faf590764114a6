#pragma once
// The host over the PulseAudio client API (PipeWire serves it too). Sinks
// are the output devices and sources the input devices; the monitor
// sources, which replay what a sink plays, are inputs that device lists
// leave out.
// Endpoint ids are the sink and source names, which the server keeps
// across restarts.

#include <memory>

#include "sound/host/host.hpp"

namespace audio::host::pulse {

// A host that connects to the user's sound server for each query, so a
// server restarted meanwhile is simply found again.
std::unique_ptr<Host> make_pulse_host();

}  // namespace audio::host::pulse
