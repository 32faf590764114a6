#pragma once
// What the command-line tools that tests check our work against print.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

namespace base::testing_support {

// Everything a shell command writes to its standard output. A command that
// cannot start or that fails fails the running test. It runs in the UTF-8
// locale every system has, whatever locale the test started with (often
// none, in a bare container): the tools then read and print text beyond
// ASCII as it is, where the C locale has them escape or refuse it.
inline std::string command_output(const std::string& command) {
    std::string output;
    const std::string in_utf8 = "LC_ALL=C.UTF-8; export LC_ALL; " + command;
    FILE* pipe = ::popen(in_utf8.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "could not start: " << command;
        return output;
    }
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// The BLAKE3 hash of a file in lowercase hex, as the b3sum tool gives it.
inline std::string b3sum_of(const std::filesystem::path& path) {
    std::string output = command_output("b3sum --no-names --num-threads 1 '" + path.string() + "'");
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

// What ffmpeg's EBU R128 meter (the ebur128 filter) reads of a whole
// input: integrated loudness in LUFS and true peak in dBTP, each as it
// prints it, to a tenth.
struct Ebur128Reading {
    double integrated_lufs = 0.0;
    double true_peak_dbtp = 0.0;
};

// A figure of the meter's summary: the number after `label` past the line
// "Summary:" (-inf for silence's peak); NaN, failing the test, when it is
// missing.
inline double ebur128_figure(const std::string& output, std::string_view label) {
    const std::size_t summary = output.rfind("Summary:");
    const std::size_t at = summary == std::string::npos ? summary : output.find(label, summary);
    if (at == std::string::npos) {
        ADD_FAILURE() << "ffmpeg printed no " << label << " in:\n" << output;
        return std::numeric_limits<double>::quiet_NaN();
    }
    // strtod reads "-inf" too.
    return std::stod(output.substr(at + label.size(), 32));
}

// The meter's readings of what ffmpeg reads from `input`: its input options
// and "-i" with the file, as in "-i 'mix.wav'" or
// "-f f32le -ar 48000 -ac 2 -i 'raw.f32'".
inline Ebur128Reading ffmpeg_ebur128(const std::string& input) {
    const std::string output = command_output("ffmpeg -nostdin -hide_banner -nostats " + input +
                                              " -af ebur128=peak=true -f null - 2>&1");
    return {.integrated_lufs = ebur128_figure(output, " I:"),
            .true_peak_dbtp = ebur128_figure(output, " Peak:")};
}

// The same of a file.
inline Ebur128Reading ffmpeg_ebur128_of(const std::filesystem::path& path) {
    return ffmpeg_ebur128("-i '" + path.string() + "'");
}

}  // namespace base::testing_support
