#pragma once
// The list of on-device models this program can download, read from a TOML
// text through a strict walk: unknown, missing, repeated or mistyped keys are
// refused, then the list's own rules are checked in a fixed order and the
// first that fails is reported.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/speech/error.hpp"

namespace ml {

namespace http {
class Agent;
}

// In this order; written as the lower-case names in KIND_NAMES.
enum class Kind : std::uint8_t { Speech, Subject, People, Language, Translate, Runtime };

// The platform whose files this build uses; files naming another are skipped.
inline constexpr std::string_view THIS_PLATFORM = "linux-x86_64";

// The largest manifest text read, in bytes.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 262'144;

struct ModelFile {
    std::string name{};
    std::optional<std::string> platform{};
    std::uint64_t size = 0;
    std::string sha256{};
    std::optional<std::string> upstream{};
    std::optional<std::string> archive{};
    std::optional<std::string> archive_sha256{};
    std::optional<std::string> member{};

    bool operator==(const ModelFile&) const = default;
};

class ModelList;

struct Model {
    std::string id{};
    std::string name{};
    std::string version{};
    Kind kind = Kind::Speech;
    std::uint8_t quality = 0;
    std::optional<std::string> needs{};
    std::string licence{};
    std::string weights_licence{};
    std::string project{};
    std::string source{};
    std::vector<ModelFile> file{};

    bool operator==(const Model&) const = default;

    // The files whose platform is absent or this build's, in list order.
    std::vector<const ModelFile*> files_for_this_computer() const;
    // models folder / name / version / file name.
    std::filesystem::path file_path(const std::filesystem::path& models_dir,
                                    const ModelFile& file) const;
    // A regular file of exactly the listed size is at the file's path.
    bool file_is_present(const std::filesystem::path& models_dir, const ModelFile& file) const;
    // Proves the files for this computer by size and SHA-256 (each file
    // hashed at most once per run); their paths in list order.
    std::expected<std::vector<std::filesystem::path>, Error> check_installed(
        const std::filesystem::path& models_dir) const;
    // Bytes of this model's files for this computer and of the model it needs.
    std::uint64_t download_size(const ModelList& list) const;
    // Fetches the missing files of the model it needs and its own (see
    // download.cpp); blocking.
    std::expected<void, Error> download(const std::filesystem::path& models_dir,
                                        std::string_view base_url, const ModelList& list,
                                        http::Agent& agent, Progress& progress) const;
};

class ModelList {
public:
    std::uint32_t format = 0;
    std::string base_url{};
    std::vector<Model> model{};

    bool operator==(const ModelList&) const = default;

    // The checked list, or Manifest naming the first rule that failed.
    static std::expected<ModelList, Error> parse(std::string_view text);
    // The process's list, loaded and checked on first use (see load_builtin).
    static const ModelList& builtin();
    // The built-in text, or the file VANTRO_MODEL_MANIFEST names in its place.
    // A built-in text that fails its check stops the program; a named file
    // that cannot be read or fails is logged and gives the empty list.
    static ModelList load_builtin();

    // True when this build has no models to offer.
    bool empty() const { return model.empty(); }
    // Has files for this computer, and so has the model it needs.
    bool is_usable_here(const Model& candidate) const;
};

// The first model with exactly this id.
const Model* find_model(const ModelList& list, std::string_view id);

}  // namespace ml
