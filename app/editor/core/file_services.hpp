#pragma once
// The editor core's own implementations of two of its services: saving
// through the editor's save flow, and the recovery journal in a session
// folder of the journal index.

#include <filesystem>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor {

class EditorSaver final : public Saver {
public:
    void save(Editor& editor, EditorContext& cx, std::uint32_t document_id,
              Continuation on_saved) override;
};

// The journal of one session folder ("recovery/<hex>" of this process).
class RecoveryJournal final : public Journal {
public:
    explicit RecoveryJournal(std::filesystem::path session_folder)
        : session_folder_(std::move(session_folder)) {}
    std::optional<project::journal::StateFolder> open(std::uint32_t document_id) override;
    std::expected<void, std::string> write_info(std::uint32_t document_id,
                                                const services::journal::Info& info) override;
    void discard(std::uint32_t document_id) override;

private:
    std::filesystem::path session_folder_;
};

}  // namespace sound_app::editor
