#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

// Sample format of WAV and AIFF files.
enum class PcmFormat : std::uint8_t { I16 = 0, I24 = 1, I32 = 2, F32 = 3 };

// Whether integer PCM samples get triangular dither before rounding.
enum class Dithering : std::uint8_t { Off, Triangular };

// Bits in the file: 16, 24, 32, 32.
std::uint16_t bits_per_sample(PcmFormat pcm);
// Bytes of one sample in the file: 2, 3, 4, 4.
std::uint32_t bytes_per_sample(PcmFormat pcm);

enum class ExportKind : std::uint8_t { Wav = 0, Aiff = 1, Flac = 2, Opus = 3, Mp3 = 4, Aac = 5 };

// How the source of a single-file document stored its samples, as far as saving
// it back in its own format needs to know.
enum class SampleCoding : std::uint8_t { Other = 0, IntegerPcm = 1 };

// The one value that names an output format everywhere. Fields a kind does not
// use are zero, so formats compare field by field.
struct ExportFormat {
    ExportKind kind = ExportKind::Wav;
    PcmFormat pcm = PcmFormat::I16;  // Wav and Aiff
    std::uint16_t bits = 0;          // Flac: 16 or 24
    std::uint32_t kbps = 0;          // Opus, Mp3, Aac

    static ExportFormat wav(PcmFormat pcm) { return {ExportKind::Wav, pcm, 0, 0}; }
    static ExportFormat aiff(PcmFormat pcm) { return {ExportKind::Aiff, pcm, 0, 0}; }
    static ExportFormat flac(std::uint16_t bits) {
        return {ExportKind::Flac, PcmFormat::I16, bits, 0};
    }
    static ExportFormat opus(std::uint32_t kbps) {
        return {ExportKind::Opus, PcmFormat::I16, 0, kbps};
    }
    static ExportFormat mp3(std::uint32_t kbps) {
        return {ExportKind::Mp3, PcmFormat::I16, 0, kbps};
    }
    static ExportFormat aac(std::uint32_t kbps) {
        return {ExportKind::Aac, PcmFormat::I16, 0, kbps};
    }

    bool operator==(const ExportFormat&) const = default;

    // The offered presets, in menu order; the MP3 rows only while the MP3
    // encoder library can be found (searched on every call).
    static std::vector<struct ExportPreset> presets();
    // The same list for a known answer of the library search.
    static std::vector<struct ExportPreset> presets(bool mp3_available);

    // The format in which a single file with this (lower-case) extension is
    // saved back, given how its source coded its samples; none when the
    // extension names no format that can be written.
    static std::optional<ExportFormat> for_extension(std::string_view extension,
                                                     SampleCoding coding,
                                                     std::uint32_t bits_per_sample,
                                                     bool floating_point);

    // "wav", "aiff", "flac", "opus", "mp3", "m4a" (no dot).
    std::string_view extension() const;

    // Menu text such as "WAV 24 bit"; `bit_word` is the interface language's
    // word for "bit", the only part of the label that is translated.
    std::string label(std::string_view bit_word) const;
};

struct ExportPreset {
    std::string_view id;
    ExportFormat format;
};

// The first preset of the list whose id equals `id` exactly.
std::optional<ExportPreset> find_preset(const std::vector<ExportPreset>& presets,
                                        std::string_view id);
// The same, over the current preset list.
std::optional<ExportPreset> find_preset(std::string_view id);

}  // namespace codec
