#pragma once
// Loading a speech model file into whisper.cpp, and the sink that carries the
// library's log lines into the program's log.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "app/speech/error.hpp"
#include "app/speech/model_file.hpp"
#include "app/speech/transcribe.hpp"

namespace ml {

// The token-alignment preset a model file's name selects.
enum class AlignmentPreset { None, LargeV3Turbo, SmallEnglish, Small, BaseEnglish, Base };

// By the beginning of the file name (the path's last step), first match of
// the table; none for a name that is not UTF-8.
AlignmentPreset alignment_preset(std::string_view file_name);

// The preset of the file name when the model has the text layers and heads
// it needs, else none: a small model may carry a released model's name.
AlignmentPreset alignment_preset(std::string_view file_name, const speech::HyperParameters& params);

// The file checked against the format first (a damaged file never reaches the
// library), then loaded without a decoding state. Blocks while it reads.
std::expected<std::shared_ptr<Transcriber>, Error> load_speech_model(std::string_view path);

namespace speech {

// Hands `log_sink` to whisper.cpp and ggml; once per process, before a load.
void install_log_sink();

// The library's level (1 debug … 4 error, others trace) and text, written as
// one record under the target "whisper".
void log_sink(int level, const char* text, void* user_data);

}  // namespace speech

}  // namespace ml
