#include "app/services/recovery_journal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "app/services/app_info.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "platform/file_lock.hpp"
#include "platform/random.hpp"
#include "sound/project/journal/recovery_session.hpp"

namespace services::journal {

namespace fs = std::filesystem;
namespace json = base::json;
namespace fs_util = base::fs_util;

namespace {

// A new session folder is tried under this many random names: a start-up
// pass of another process may take an empty folder away before it is locked.
constexpr int SESSION_ATTEMPTS = 3;
// An info record holds a name and a path; anything larger is not one.
constexpr std::uint64_t INFO_LIMIT = 1048576;

// The document id of "N.json" or "N.journal" (N decimal, an optional "+").
std::optional<std::uint32_t> document_id_of(const fs::path& name, std::string_view extension) {
    if (name.extension() != extension) {
        return std::nullopt;
    }
    std::string stem = name.stem().native();
    std::string_view digits = stem;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    std::uint32_t id = 0;
    const auto* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, id);
    if (digits.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return id;
}

bool is_plain_folder(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// Whether a session folder holds an info record, readable or not. A state
// folder without one is never offered again (a run that ended before its
// first record, or whose record could not be written), so it does not keep
// the folder: kept, such folders would pile up with every such run.
bool holds_documents(const fs::path& session_folder) {
    std::error_code error;
    fs::directory_iterator items(session_folder, error);
    if (error) {
        return true;  // what cannot be seen is not thrown away
    }
    for (const auto& item : items) {
        const fs::path name = item.path().filename();
        if (document_id_of(name, ".json")) {
            return true;
        }
    }
    return false;
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::optional<Info> parse_info(const std::vector<std::byte>& bytes) {
    auto value = json::parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    auto name = value->find("name");
    auto saved_at = value->find("saved_at");
    if (name == value->end() || saved_at == value->end() || !name->is_string()) {
        return std::nullopt;
    }
    auto seconds = json::read_i64(*saved_at);
    if (!seconds) {
        return std::nullopt;
    }
    Info info{name->get<std::string>(), std::nullopt, *seconds};
    if (auto original = value->find("original"); original != value->end() && !original->is_null()) {
        if (!original->is_string()) {
            return std::nullopt;
        }
        info.original = fs::path(original->get<std::string>());
    }
    return info;
}

// JSON holds only UTF-8, and a path whose other bytes were replaced would
// name another file: such a document is kept without the path it came
// from, and the save after its recovery asks where to go.
json::Value original_of(const Info& info) {
    if (!info.original || !base::utf8::is_valid(info.original->native())) {
        return {};
    }
    return info.original->native();
}

json::Value info_to_json(const Info& info) {
    json::Value record = json::Value::object();
    record["name"] = info.name;
    record["original"] = original_of(info);
    record["saved_at"] = info.saved_at;
    return record;
}

std::string session_name() {
    std::array<std::byte, 8> bytes{};
    if (!platform::random_bytes(bytes)) {
        return {};
    }
    std::string name;
    for (std::byte b : bytes) {
        name += fmt::format("{:02x}", static_cast<unsigned>(b));
    }
    return name;
}

std::optional<::project::journal::RecoverySession> make_session(const fs::path& recovery_root) {
    const std::string name = session_name();
    if (name.empty()) {
        return std::nullopt;
    }
    const fs::path folder = recovery_root / name;
    std::error_code error;
    if (!fs::create_directories(folder, error)) {
        return std::nullopt;  // a failure, or a folder of that name exists already
    }
    auto lock = platform::lock_exclusively(folder / SESSION_LOCK_NAME);
    if (!lock) {
        return std::nullopt;
    }
    // A start-up pass elsewhere may have removed the folder between its
    // creation and the lock; the lock then holds a file nobody can find.
    if (!is_plain_folder(folder) || !fs::exists(folder / SESSION_LOCK_NAME, error)) {
        return std::nullopt;
    }
    return ::project::journal::RecoverySession{folder, std::move(*lock)};
}

}  // namespace

std::optional<fs::path> recovery_root() {
    auto data = services::data_dir();
    if (!data) {
        return std::nullopt;
    }
    return *data / RECOVERY_FOLDER_NAME;
}

std::vector<Entry> scan(const fs::path& session_folder) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator items(session_folder, error);
    if (error) {
        return entries;
    }
    for (const auto& item : items) {
        const fs::path info_path = item.path();
        if (!document_id_of(info_path.filename(), ".json")) {
            continue;
        }
        fs::path state_path = info_path;
        state_path.replace_extension(".journal");
        if (!is_plain_folder(state_path)) {
            continue;
        }
        auto bytes = fs_util::read_limited(info_path, INFO_LIMIT);
        if (!bytes) {
            continue;
        }
        auto info = parse_info(*bytes);
        if (!info) {
            continue;
        }
        entries.push_back({session_folder, std::move(state_path), info_path, std::move(*info)});
    }
    return entries;
}

std::vector<Entry> scan_sessions(const fs::path& recovery_root) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator items(recovery_root, error);
    if (error) {
        return entries;
    }
    for (const auto& item : items) {
        const fs::path folder = item.path();
        if (!is_plain_folder(folder)) {
            continue;
        }
        // Held for the whole look at the folder: its process has ended, and
        // no other start-up pass touches it meanwhile.
        auto lock = platform::lock_exclusively(folder / SESSION_LOCK_NAME);
        if (!lock) {
            continue;
        }
        auto found = scan(folder);
        if (found.empty() && !holds_documents(folder)) {
            remove_quietly(folder);
        }
        std::ranges::move(found, std::back_inserter(entries));
    }
    std::ranges::stable_sort(entries, std::ranges::greater{},
                             [](const Entry& entry) { return entry.record.saved_at; });
    return entries;
}

void start_session(const fs::path& recovery_root) {
    for (int attempt = 0; attempt < SESSION_ATTEMPTS; ++attempt) {
        if (auto session = make_session(recovery_root)) {
            ::project::journal::set_recovery_session(std::move(session));
            return;
        }
    }
    ::project::journal::set_recovery_session(std::nullopt);
}

void Entry::discard() const {
    std::error_code ignored;
    fs::remove(info, ignored);
    fs::remove_all(state, ignored);
    auto lock = platform::lock_exclusively(session / SESSION_LOCK_NAME);
    if (lock && !holds_documents(session)) {
        remove_quietly(session);
    }
}

std::expected<void, base::IoError> write_info_in(const fs::path& session_folder,
                                                 std::uint32_t document_id, const Info& info) {
    const fs::path target = session_folder / ::project::journal::info_file_name(document_id);
    fs::path temporary = target;
    temporary.replace_extension("json.tmp");
    std::error_code error;
    fs::remove(temporary, error);  // left by a process that died while writing
    auto file = fs_util::TempFile::create_at(temporary, 0600);
    if (!file) {
        return std::unexpected(std::move(file.error()));
    }
    const std::string text = json::to_pretty_text(info_to_json(info));
    if (auto written = file->write_all(std::as_bytes(std::span(text))); !written) {
        return written;
    }
    if (auto synced = file->sync(); !synced) {
        return synced;
    }
    return file->replace(target, fs::exists(target, error) ? fs_util::TargetWas::Present
                                                           : fs_util::TargetWas::Absent);
}

std::expected<void, base::IoError> write_info(std::uint32_t document_id, const Info& info) {
    const fs::path* root = ::project::journal::recovery_session();
    if (root == nullptr) {
        return {};
    }
    return write_info_in(*root, document_id, info);
}

void discard(std::uint32_t document_id) {
    if (const fs::path* root = ::project::journal::recovery_session()) {
        discard_in(*root, document_id);
    }
}

void discard_in(const fs::path& session_folder, std::uint32_t document_id) {
    std::error_code ignored;
    fs::remove(session_folder / ::project::journal::info_file_name(document_id), ignored);
    fs::remove_all(session_folder / ::project::journal::state_folder_name(document_id), ignored);
}

KeepStatus fold(KeepStatus so_far, KeepStatus next) {
    return std::max(so_far, next);
}

KeepStatus write_document(std::optional<::project::journal::StateFolder>& folder,
                          std::uint32_t document_id, const session::package::Package& package,
                          const Info& info) {
    if (!folder) {
        folder = ::project::journal::open(document_id);
        if (!folder) {
            return KeepStatus::Failed;
        }
    }
    if (auto written = ::project::journal::write_state(*folder, package); !written) {
        base::log::warn(::project::journal::EDITOR_LOG_TARGET,
                        "the autosave journal could not be written: {}", written.error().text());
        return KeepStatus::Failed;
    }
    if (auto recorded = write_info(document_id, info); !recorded) {
        base::log::warn(::project::journal::EDITOR_LOG_TARGET,
                        "the autosave journal could not be written: {}",
                        project::ProjectError{project::ProjectError::Io{recorded.error()}}.text());
        return KeepStatus::Failed;
    }
    return KeepStatus::Written;
}

void finish_quit(KeepStatus folded) {
    switch (folded) {
        case KeepStatus::Written:
            return;
        case KeepStatus::Failed:
            base::log::error(::project::journal::EDITOR_LOG_TARGET,
                             "unsaved work could not be kept for recovery");
            return;
        case KeepStatus::Nothing:
            if (const fs::path* root = ::project::journal::recovery_session()) {
                remove_quietly(*root);
            }
            return;
    }
}

}  // namespace services::journal
