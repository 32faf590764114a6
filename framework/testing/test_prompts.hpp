#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/channel.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/platform_window.hpp"
#include "framework/core/prompts.hpp"

namespace fw::testing {

class TestPrompts;

// A question the app showed over a window; it waits for the test's answer.
class QuestionPrompt {
public:
    QuestionPrompt(TestPrompts& owner, WindowId window, Question question,
                   OneshotSender<std::size_t> answer);

    WindowId window() const { return window_; }
    const Question& question() const { return question_; }
    bool window_open() const { return window_open_; }
    bool answered() const { return answered_; }

    // Chooses the answer at `index`, then runs the app until parked. Once
    // the window has closed the answer goes nowhere.
    void answer(std::size_t index);
    // Closes the prompt without an answer.
    void dismiss();

private:
    friend class TestPrompts;
    void finish(std::optional<std::size_t> index);

    TestPrompts& owner_;
    WindowId window_;
    Question question_;
    std::optional<OneshotSender<std::size_t>> answer_;  // gone once the window closed
    bool window_open_ = true;
    bool answered_ = false;
};

// A file dialog the app opened; it waits for the test's choice.
template <class Request, class Answer>
class DialogPrompt {
public:
    using Choice = typename Answer::value_type::value_type;

    DialogPrompt(TestPrompts& owner, Request request, OneshotSender<Answer> answer)
        : owner_(owner), request_(std::move(request)), answer_(std::move(answer)) {}

    const Request& request() const { return request_; }
    bool answered() const { return !answer_; }

    void choose(Choice choice) { finish(Answer(std::move(choice))); }
    void cancel() { finish(Answer(std::nullopt)); }
    // The dialog itself failed, with the platform's text.
    void fail(std::string text) { finish(std::unexpected(Error::platform(std::move(text)))); }

private:
    void finish(Answer answer);

    TestPrompts& owner_;
    Request request_;
    std::optional<OneshotSender<Answer>> answer_;
};

using OpenPathsPrompt = DialogPrompt<PathPrompt, PathsAnswer>;
using SavePathPrompt = DialogPrompt<NewPathPrompt, NewPathAnswer>;

// The prompts the app opened, in order. Each stays pending until the test
// answers it; expecting a kind of prompt that is not pending is fatal.
class TestPrompts {
public:
    QuestionPrompt& expect_question();
    OpenPathsPrompt& expect_open_paths();
    SavePathPrompt& expect_save_path();
    // Prompts of any kind not answered yet.
    std::size_t pending() const;

    // ---- For the test platform.
    void add_question(WindowId window, Question question, OneshotSender<std::size_t> answer);
    void add_open_paths(PathPrompt request, OneshotSender<PathsAnswer> answer);
    void add_save_path(NewPathPrompt request, OneshotSender<NewPathAnswer> answer);
    // Like a system dialog going with its window: its answer never comes.
    void window_closed(WindowId window);
    // Run after each answer, so that what awaited it runs on.
    void set_settle(Fn<void()> settle) { settle_ = std::move(settle); }
    void settle();

private:
    std::vector<std::unique_ptr<QuestionPrompt>> questions_;
    std::vector<std::unique_ptr<OpenPathsPrompt>> open_paths_;
    std::vector<std::unique_ptr<SavePathPrompt>> save_paths_;
    Fn<void()> settle_;
};

template <class Request, class Answer>
void DialogPrompt<Request, Answer>::finish(Answer answer) {
    if (!answer_) {
        FW_FATAL("this dialog was answered already");
    }
    std::move(*std::exchange(answer_, std::nullopt)).send(std::move(answer));
    owner_.settle();
}

}  // namespace fw::testing
