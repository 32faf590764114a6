#pragma once

#include <filesystem>
#include <optional>

// Finding the MP3 encoder library (LAME). It is not shipped with the program and
// may be missing; whether it is found decides whether MP3 is offered at all.
// Every call searches anew, so a library installed or removed while the program
// runs is noticed by the next call.
namespace codec::lame {

// The library file beside the executable, else the system's own copy.
std::optional<std::filesystem::path> find_library();

// The places relative to the given executable, in order: its folder,
// "../Frameworks" and "codecs" beside it, each under "libmp3lame.so.0" and
// then "libmp3lame.so". The first regular file (after links) wins.
std::optional<std::filesystem::path> find_library_beside(const std::filesystem::path& executable);

// The system's copy, looked up by its soname through the dynamic loader (never
// in the current folder), as the absolute path the loader resolved it to,
// when a regular file is still there.
std::optional<std::filesystem::path> find_system_library();

}  // namespace codec::lame
