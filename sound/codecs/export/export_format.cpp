/*
 * Maps between export formats and the ways to name them: preset ids, file extensions and labels.
 * MP3 depends on the LAME library being found, so both the preset list and the extension lookup
 * ask for it at the time of the call.
 */
#include "sound/codecs/export/export_format.hpp"

#include <fmt/format.h>

#include "sound/codecs/export/lame_search.hpp"

namespace codec {

std::uint16_t bits_per_sample(PcmFormat pcm) {
    // The formula needs the integer formats to have the values 0, 1 and 2 for 16, 24 and 32 bits,
    // so reordering the enum would change the depths. `F32` is outside that sequence and is
    // handled first.
    return pcm == PcmFormat::F32 ? 32 : static_cast<std::uint16_t>(16 + 8 * static_cast<int>(pcm));
}

std::uint32_t bytes_per_sample(PcmFormat pcm) {
    return bits_per_sample(pcm) / 8u;
}

std::vector<ExportPreset> ExportFormat::presets() {
    return presets(lame::find_library().has_value());
}

std::vector<ExportPreset> ExportFormat::presets(bool mp3_available) {
    std::vector<ExportPreset> list = {
        {"wav16", wav(PcmFormat::I16)},
        {"wav24", wav(PcmFormat::I24)},
        {"wav32f", wav(PcmFormat::F32)},
        {"flac16", flac(16)},
        {"flac24", flac(24)},
        {"aiff16", aiff(PcmFormat::I16)},
        {"aiff24", aiff(PcmFormat::I24)},
        {"opus96", opus(96)},
        {"opus160", opus(160)},
    };
    // Added before AAC rather than at the end, so the list keeps one order with or without MP3.
    if (mp3_available) {
        list.push_back({"mp3128", mp3(128)});
        list.push_back({"mp3192", mp3(192)});
        list.push_back({"mp3320", mp3(320)});
    }
    list.push_back({"aac256", aac(256)});
    return list;
}

// The extension must be lower case and come without its dot; anything else finds no format.
// Codings other than integer PCM have no depth to preserve and get 24 bits, unless the source is
// floating point and the container can hold floats.
std::optional<ExportFormat> ExportFormat::for_extension(std::string_view extension,
                                                        SampleCoding coding,
                                                        std::uint32_t bits_per_sample,
                                                        bool floating_point) {
    const bool integer = coding == SampleCoding::IntegerPcm;
    if (extension == "wav" || extension == "wave") {
        // Tested before the depth, so 32-bit floats are not taken for 32-bit integers.
        if (floating_point) {
            return wav(PcmFormat::F32);
        }
        if (integer && bits_per_sample == 32) {
            return wav(PcmFormat::I32);
        }
        // Depths are rounded up to the next one offered: 8 becomes 16 and 20 becomes 24.
        return wav(integer && bits_per_sample <= 16 ? PcmFormat::I16 : PcmFormat::I24);
    }
    if (extension == "aif" || extension == "aiff") {
        if (floating_point) {
            return aiff(PcmFormat::F32);
        }
        // Unlike WAV there is no `I32` case, so 32-bit integers are written with 24 bits.
        return aiff(integer && bits_per_sample <= 16 ? PcmFormat::I16 : PcmFormat::I24);
    }
    if (extension == "flac") {
        return flac(integer && bits_per_sample <= 16 && !floating_point ? 16 : 24);
    }
    if (extension == "opus") {
        return opus(128);
    }
    if (extension == "mp3") {
        return lame::find_library() ? std::optional(mp3(192)) : std::nullopt;
    }
    if (extension == "m4a") {
        return aac(256);
    }
    return std::nullopt;
}

std::string_view ExportFormat::extension() const {
    switch (kind) {
        case ExportKind::Wav:
            return "wav";
        case ExportKind::Aiff:
            return "aiff";
        case ExportKind::Flac:
            return "flac";
        case ExportKind::Opus:
            return "opus";
        case ExportKind::Mp3:
            return "mp3";
        case ExportKind::Aac:
            return "m4a";
    }
    return "wav";
}

std::string ExportFormat::label(std::string_view bit_word) const {
    const auto pcm_label = [&](std::string_view name) {
        // The added word tells the float format from `I32`, which has 32 bits too: "WAV 32 bit
        // float" against "WAV 32 bit".
        if (pcm == PcmFormat::F32) {
            return fmt::format("{} 32 {} float", name, bit_word);
        }
        return fmt::format("{} {} {}", name, bits_per_sample(pcm), bit_word);
    };
    switch (kind) {
        case ExportKind::Wav:
            return pcm_label("WAV");
        case ExportKind::Aiff:
            return pcm_label("AIFF");
        case ExportKind::Flac:
            return fmt::format("FLAC {} {}", bits, bit_word);
        case ExportKind::Opus:
            return fmt::format("Opus {} kbps", kbps);
        case ExportKind::Mp3:
            return fmt::format("MP3 {} kbps", kbps);
        case ExportKind::Aac:
            return fmt::format("AAC (M4A) {} kbps", kbps);
    }
    return {};
}

// Returns a copy, so the result stays valid when the list was a temporary, as in the overload
// below.
std::optional<ExportPreset> find_preset(const std::vector<ExportPreset>& presets,
                                        std::string_view id) {
    for (const auto& preset : presets) {
        if (preset.id == id) {
            return preset;
        }
    }
    return std::nullopt;
}

// Without the LAME library an id such as "mp3192" finds nothing, just like an unknown one.
std::optional<ExportPreset> find_preset(std::string_view id) {
    return find_preset(ExportFormat::presets(), id);
}

}  // namespace codec
