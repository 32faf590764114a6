#pragma once
// The speech models this application offers, registered with the model
// manager when the main window is built, and the manager's start-up work.

#include <array>
#include <string_view>

namespace fw {
class App;
}

namespace shell::window {

inline constexpr std::array<std::string_view, 3> SPEECH_MODEL_IDS = {"speech-base", "speech-small",
                                                                     "speech-best"};

// Adds each id the manager does not offer yet, in order.
void offer_speech_models(fw::App& app);

// Offers them; the manager's notices go to the toast layer; with a models
// folder, the leftovers of earlier downloads are cleaned up in the
// background.
void register_speech_models(fw::App& app);

}  // namespace shell::window
