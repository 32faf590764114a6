#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/error.hpp"

namespace fw {

enum class PromptLevel : std::uint8_t { Info, Warning, Critical };

// Which answers Enter and Escape choose. Without a cancel answer Escape
// dismisses the prompt, which answers nothing.
struct PromptKeys {
    std::optional<std::size_t> default_answer{};
    std::optional<std::size_t> cancel_answer{};
};

// A question shown over a window, with its answers in order.
struct Question {
    PromptLevel level = PromptLevel::Info;
    std::string message;
    std::string detail;
    std::vector<std::string> answers;
    PromptKeys keys;
};

// Asks for existing files or folders.
struct PathPrompt {
    bool files = true;
    bool directories = false;
    bool multiple = false;
    std::optional<std::string> label{};  // the confirm button's text
};

// Asks for a path to save to, starting in `folder` with `suggested_name`.
struct NewPathPrompt {
    std::filesystem::path folder{};
    std::string suggested_name{};
};

// nullopt when the user cancelled; an error when the dialog failed.
using PathsAnswer = Result<std::optional<std::vector<std::filesystem::path>>>;
using NewPathAnswer = Result<std::optional<std::filesystem::path>>;

}  // namespace fw
