#pragma once
// The approval: a modal dialog in the main window that says who asks, what
// will change and in which document, and offers up to three answers. The
// answer goes to the waiting call through a one-place decision slot; the
// dialog is also finished from outside, by the time limit and by turning AI
// Connect off.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/ai/outcome.hpp"
#include "framework/core/app.hpp"
#include "framework/view/elements.hpp"

namespace shell::ai::approval {

enum class Decision : std::uint8_t { AllowOnce = 0, AllowSession = 1, Deny = 2, TimedOut = 3 };

// A sender of the decision slot: the first accepted offer decides.
using DecisionSender = fw::Sender<Decision>;

inline constexpr std::size_t MAX_TEXT = 200;
inline constexpr std::size_t MAX_POINTS = 8;
inline constexpr std::size_t SHOWN_LINES = 12;
inline constexpr float DIALOG_WIDTH = 480;

// At most 200 characters, else the first 200 and "…".
std::string cut_text(std::string_view text);

// What the dialog shows, already cut.
struct ApprovalView {
    std::string title;
    std::optional<std::string> document;
    std::vector<std::string> points;
    std::vector<std::string> lines;
    bool undoable = true;
    std::string client;
    bool offer_session = false;
    DecisionSender decision;

    ApprovalView(const ChangePreview& preview, std::string client, bool offer_session,
                 DecisionSender decision);
};

// The dialog now open, kept by the session.
struct OpenApproval {
    fw::AnyWindowHandle window;
    DecisionSender decision;
    std::weak_ptr<ApprovalView> view;
    std::uint64_t dialog = 0;  // the pack's serial of the dialog
};

struct Opened {
    OpenApproval record;
    fw::Receiver<Decision> decisions;
};

// Opens the dialog in `window`; the window's error when it cannot be
// reached, and then no dialog exists.
fw::Result<Opened> open(fw::App& app, fw::AnyWindowHandle window, const ChangePreview& preview,
                        std::string client, bool offer_session);

// Offers `decision`; only when it is taken, closes the dialog.
void finish(const OpenApproval& record, Decision decision, fw::App& app);

// The dialog's content, for the dialog and for renders.
fw::AnyElement content(const std::shared_ptr<ApprovalView>& view, std::uint64_t dialog,
                       fw::Window& window, fw::App& app);

}  // namespace shell::ai::approval
