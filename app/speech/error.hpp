#pragma once
// The one error of the model package (list, files, downloads, loading,
// transcription) and the hooks its long operations report progress through.

#include <cstdint>
#include <string>
#include <string_view>

namespace ml {

struct Error {
    enum class Kind : std::uint8_t {
        Manifest,
        NotInstalled,
        NotForThisComputer,
        Download,
        Damaged,
        Io,
        Cancelled,
        Model,
        Input,
        Unavailable,
    };
    Kind kind = Kind::Cancelled;
    std::string text{};  // empty for Cancelled

    static Error manifest(std::string text) { return {Kind::Manifest, std::move(text)}; }
    static Error not_installed(std::string id) { return {Kind::NotInstalled, std::move(id)}; }
    static Error not_for_this_computer(std::string id) {
        return {Kind::NotForThisComputer, std::move(id)};
    }
    static Error download(std::string text) { return {Kind::Download, std::move(text)}; }
    static Error damaged(std::string file) { return {Kind::Damaged, std::move(file)}; }
    static Error io(std::string text) { return {Kind::Io, std::move(text)}; }
    static Error cancelled() { return {Kind::Cancelled, {}}; }
    static Error unavailable(std::string text) { return {Kind::Unavailable, std::move(text)}; }

    // The English text shown in messages, toasts and job failures.
    std::string display() const;
    // The variant's name and its text: Damaged("model.bin"), Cancelled.
    std::string debug() const;

    bool operator==(const Error&) const = default;
};

// Given to a long operation for the length of one call, and called only from
// the thread that runs it.
class Progress {
public:
    virtual ~Progress() = default;
    // The whole operation's progress, 0 to 1.
    virtual void report(float fraction) = 0;
    // True once the user asked the operation to stop.
    virtual bool is_cancelled() = 0;
};

}  // namespace ml
