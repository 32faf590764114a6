#pragma once
// What the application gives the AI Connect session: the tool table, a
// check whether the editor waits for the user in a dialog, and the entry
// that runs one call. All three on the UI thread.

#include <memory>
#include <span>

#include "app/shell/ai/outcome.hpp"

namespace shell::ai {

class Toolbox {
public:
    virtual ~Toolbox() = default;
    virtual std::span<const assistant::Tool> tools() const = 0;
    virtual bool has_open_dialog(fw::App& app) const = 0;
    virtual Dispatched call(ToolCall call, fw::App& app) = 0;
};

// The editor's toolbox: the thirteen tools through the dispatcher.
std::shared_ptr<Toolbox> app_toolbox();

// Whether the window's pack root shows a dialog that is not closing; false
// for a window that is gone or has no root.
bool shows_open_dialog(fw::App& app, fw::WindowId window);

}  // namespace shell::ai
