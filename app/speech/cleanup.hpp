#pragma once
// Once per start: this application's catalogue of the model versions it
// uses, written into the shared models folder, and the removal of what no
// young catalogue lists (old versions of this application's models) and of
// stale download work files. Every failure is ignored.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/speech/manifest.hpp"

namespace ml::models {

// A catalogue rewritten within this time still protects its versions.
inline constexpr std::chrono::seconds CATALOGUE_KEPT{10'368'000};
// Larger catalogues are not read.
inline constexpr std::uintmax_t MAX_CATALOGUE_BYTES = 65'536;
// Download work files untouched for longer are removed.
inline constexpr std::chrono::seconds WORK_FILE_KEPT{86'400};

// "{identity made safe}.txt": ASCII letters, digits, "-" and "." kept, every
// other character "_", at most 96 characters.
std::string catalogue_file_name(std::string_view identity);
// One "{name}/{version}\n" line per model of the list, in list order.
std::string catalogue_text(const ::ml::ModelList& list);

void clean_leftovers(const std::filesystem::path& models_dir, std::string_view identity,
                     const ::ml::ModelList& list);
// With the process's model list.
void clean_leftovers(const std::filesystem::path& models_dir, std::string_view identity);

}  // namespace ml::models
