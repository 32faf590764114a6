#pragma once
// A fresh folder for one test, with the files of a data folder written and
// read by name.

#include <string>
#include <string_view>

#include "base/tests/scratch_folder.hpp"

namespace settings::testing {

struct Folder : base::testing_support::ScratchFolder {
    void write(std::string_view name, std::string_view text) const {
        base::testing_support::write_text(path() / name, text);
    }
    std::string read(std::string_view name) const {
        return base::testing_support::read_text(path() / name);
    }
};

}  // namespace settings::testing
