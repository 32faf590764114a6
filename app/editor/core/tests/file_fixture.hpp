#pragma once
// An editor whose saving and journal are the real ones, writing into a
// scratch folder, with the desktop's data folder pointed there too.

#include <memory>
#include <string>

#include "app/editor/core/file_services.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"

namespace sound_app::editor::testing {

// The scratch folder and the data home in it, for as long as the editor
// lives: a base, so that what the editor writes as it goes still lands in
// the scratch folder, and the data home comes back as it was afterwards.
struct ScratchDataHome {
    ScratchDataHome() { environment.set("XDG_DATA_HOME", scratch.path() / "share"); }

    base::testing_support::ScratchFolder scratch;
    base::testing_support::EnvironmentChanges environment;
};

struct FileEditorFixture : ScratchDataHome, EditorFixture {
    FileEditorFixture() {
        std::filesystem::create_directories(journal_folder());
        update([&](Editor& editor, EditorContext&) {
            editor.services.saver = std::make_unique<EditorSaver>();
            editor.services.journal = std::make_unique<RecoveryJournal>(journal_folder());
        });
    }

    std::filesystem::path journal_folder() const { return scratch.path() / "journal"; }
    std::filesystem::path file(const std::string& name) const { return scratch.path() / name; }

    OpenDocument& active() {
        return *editor->update(app, [](Editor& e, EditorContext&) { return e.active_document(); });
    }

    bool logged(const std::string& line) const {
        return std::ranges::find(*log, line) != log->end();
    }
};

}  // namespace sound_app::editor::testing
