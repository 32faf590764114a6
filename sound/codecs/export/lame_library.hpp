#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>

#include "sound/buffer/audio_error.hpp"

// The LAME library loaded at run time for one MP3 export. Its C interface is
// declared here by hand: the library is not a build dependency.
namespace codec::lame {

struct State;  // LAME's encoder state, opaque
using Handle = State*;

// The entry points we use, resolved by name. `get_lametag_frame` is optional;
// every other one is required.
struct EntryPoints {
    std::size_t (*get_lametag_frame)(Handle, unsigned char*, std::size_t) = nullptr;
    Handle (*init)() = nullptr;
    int (*set_num_channels)(Handle, int) = nullptr;
    int (*set_in_samplerate)(Handle, int) = nullptr;
    int (*set_brate)(Handle, int) = nullptr;
    int (*set_quality)(Handle, int) = nullptr;
    int (*set_mode)(Handle, int) = nullptr;
    int (*init_params)(Handle) = nullptr;
    int (*encode_buffer_ieee_float)(Handle, const float*, const float*, int, unsigned char*,
                                    int) = nullptr;
    int (*encode_flush)(Handle, unsigned char*, int) = nullptr;
    int (*close)(Handle) = nullptr;
};

// The loaded library: its entry points, and the module, unloaded with it.
class Library {
public:
    // Loads the file and resolves the entry points; fails with Codec "LAME
    // could not be loaded: " and the loader's text.
    static std::expected<Library, audio::AudioError> load(const std::filesystem::path& file);
    // Entry points of a module loaded elsewhere, which must outlive this value.
    explicit Library(const EntryPoints& entry_points) : entry_points_(entry_points) {}

    const EntryPoints& entry() const { return entry_points_; }

private:
    struct Unload {
        void operator()(void* module) const;
    };

    Library(std::unique_ptr<void, Unload> module, const EntryPoints& entry_points)
        : module_(std::move(module)), entry_points_(entry_points) {}

    std::unique_ptr<void, Unload> module_;
    EntryPoints entry_points_;
};

}  // namespace codec::lame
