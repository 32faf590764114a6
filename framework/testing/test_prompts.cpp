/*
 * Keeps the prompts an app raises until the test answers them. The add functions append, the
 * expect functions return the oldest one still unanswered, and finishing a question sends the
 * choice and then settles, so the app can react before the test goes on. Answered prompts are
 * skipped, not removed.
 */
#include "framework/testing/test_prompts.hpp"

#include <algorithm>

namespace fw::testing {
namespace {

// The prompts live on the heap, so a reference handed to the test stays good when the vector
// grows.
template <class Prompt>
Prompt* first_pending(const std::vector<std::unique_ptr<Prompt>>& prompts) {
    auto pending = std::ranges::find_if(prompts, [](const auto& p) { return !p->answered(); });
    return pending != prompts.end() ? pending->get() : nullptr;
}

template <class Prompt>
std::size_t count_pending(const std::vector<std::unique_ptr<Prompt>>& prompts) {
    return static_cast<std::size_t>(
        std::ranges::count_if(prompts, [](const auto& p) { return !p->answered(); }));
}

}  // namespace

QuestionPrompt::QuestionPrompt(TestPrompts& owner, WindowId window, Question question,
                               OneshotSender<std::size_t> answer)
    : owner_(owner), window_(window), question_(std::move(question)), answer_(std::move(answer)) {}

void QuestionPrompt::answer(std::size_t index) {
    if (index >= question_.answers.size()) {
        FW_FATAL("the question has no answer " + std::to_string(index));
    }
    finish(index);
}

// Counts as answered, but no index is sent: the sender is just destroyed.
void QuestionPrompt::dismiss() {
    finish(std::nullopt);
}

void QuestionPrompt::finish(std::optional<std::size_t> index) {
    if (answered_) {
        FW_FATAL("this question was answered already");
    }
    // Set before sending and settling, because settling can run app code that raises further
    // prompts, and this one must no longer count as pending by then.
    answered_ = true;
    // The exchange empties answer_, and the sender dies at the end of this statement, before
    // settle runs. After window_closed there is no sender left, so an answer sends nothing but
    // still settles.
    if (auto sender = std::exchange(answer_, std::nullopt); sender && index) {
        std::move(*sender).send(*index);
    }
    owner_.settle();
}

QuestionPrompt& TestPrompts::expect_question() {
    if (QuestionPrompt* question = first_pending(questions_)) {
        return *question;
    }
    // No question is pending here, so the total counts only the other two kinds.
    FW_FATAL("expected a question, but none is pending (" + std::to_string(pending()) +
             " other prompts are)");
}

OpenPathsPrompt& TestPrompts::expect_open_paths() {
    if (OpenPathsPrompt* prompt = first_pending(open_paths_)) {
        return *prompt;
    }
    FW_FATAL("expected an open-paths prompt, but none is pending (" + std::to_string(pending()) +
             " other prompts are)");
}

SavePathPrompt& TestPrompts::expect_save_path() {
    if (SavePathPrompt* prompt = first_pending(save_paths_)) {
        return *prompt;
    }
    FW_FATAL("expected a save-path prompt, but none is pending (" + std::to_string(pending()) +
             " other prompts are)");
}

std::size_t TestPrompts::pending() const {
    return count_pending(questions_) + count_pending(open_paths_) + count_pending(save_paths_);
}

void TestPrompts::add_question(WindowId window, Question question,
                               OneshotSender<std::size_t> answer) {
    questions_.push_back(
        std::make_unique<QuestionPrompt>(*this, window, std::move(question), std::move(answer)));
}

void TestPrompts::add_open_paths(PathPrompt request, OneshotSender<PathsAnswer> answer) {
    open_paths_.push_back(
        std::make_unique<OpenPathsPrompt>(*this, std::move(request), std::move(answer)));
}

void TestPrompts::add_save_path(NewPathPrompt request, OneshotSender<NewPathAnswer> answer) {
    save_paths_.push_back(
        std::make_unique<SavePathPrompt>(*this, std::move(request), std::move(answer)));
}

// Drops the senders of the window's questions without marking them answered, so expect_question
// can still return such a question.
void TestPrompts::window_closed(WindowId window) {
    for (auto& question : questions_) {
        if (question->window_ == window) {
            question->window_open_ = false;
            question->answer_.reset();
        }
    }
}

void TestPrompts::settle() {
    // The callback is optional; without one, answering only sends.
    if (settle_) {
        settle_();
    }
}

}  // namespace fw::testing
