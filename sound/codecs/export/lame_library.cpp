/*
 * Opens a shared library and fills a table of function pointers by name. The module has an owner
 * from the moment it opens, so a failed lookup closes it on return, while success moves it into
 * the `Library` beside the pointers that depend on it.
 */
#include "sound/codecs/export/lame_library.hpp"

#include <dlfcn.h>

#include <string>

namespace codec::lame {
namespace {

using audio::AudioError;

// `dlerror` reports the latest failure once and clears it, so this must run before another loader
// call.
AudioError load_failure(std::string_view call) {
    const char* reason = dlerror();
    std::string text = "LAME could not be loaded: ";
    text += call;
    text += reason != nullptr ? std::string(" failed: ") + reason
                              : " failed, but system did not report the error";
    return AudioError::codec(std::move(text));
}

template <typename Function>
bool resolve(void* module, const char* name, Function& into) {
    // Drops any older error, such as one left by the optional lookup.
    dlerror();
    void* symbol = dlsym(module, name);
    into = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

}  // namespace

// `unique_ptr` skips this for a null module, so a `Library` made from entry points alone closes
// nothing.
void Library::Unload::operator()(void* module) const {
    dlclose(module);
}

std::expected<Library, AudioError> Library::load(const std::filesystem::path& file) {
    dlerror();
    // `RTLD_NOW` makes unresolved functions fail here instead of during encoding.
    std::unique_ptr<void, Unload> module(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!module) {
        return std::unexpected(load_failure("dlopen"));
    }
    EntryPoints entry;
    resolve(module.get(), "lame_get_lametag_frame", entry.get_lametag_frame);
    // The chain stops at the first missing name, which is then the one the error text reports.
    const bool complete =
        resolve(module.get(), "lame_init", entry.init) &&
        resolve(module.get(), "lame_set_num_channels", entry.set_num_channels) &&
        resolve(module.get(), "lame_set_in_samplerate", entry.set_in_samplerate) &&
        resolve(module.get(), "lame_set_brate", entry.set_brate) &&
        resolve(module.get(), "lame_set_quality", entry.set_quality) &&
        resolve(module.get(), "lame_set_mode", entry.set_mode) &&
        resolve(module.get(), "lame_init_params", entry.init_params) &&
        resolve(module.get(), "lame_encode_buffer_ieee_float", entry.encode_buffer_ieee_float) &&
        resolve(module.get(), "lame_encode_flush", entry.encode_flush) &&
        resolve(module.get(), "lame_close", entry.close);
    if (!complete) {
        return std::unexpected(load_failure("dlsym"));
    }
    return Library(std::move(module), entry);
}

}  // namespace codec::lame
