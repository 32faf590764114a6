#pragma once
// The On-device models page: every model the application offers with its
// size and state, and its Download, Cancel or Delete button; and the
// acknowledgements of the projects those models come from, at the end of
// the About page. Both read the model manager and the disk at each render.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/speech/manager.hpp"
#include "framework/view/elements.hpp"

namespace shell::settings {

enum class ModelState : std::uint8_t { Downloading, NotAvailable, NotDownloaded, Downloaded };

// Decided in this order: a running download, no models folder or not usable
// here, a file missing (or of another size), else downloaded.
ModelState model_state(fw::App& app, const ::ml::Model& model);
// The status text of a state: "Downloading {n}%" with the progress rounded
// to the nearest whole number (ties to even), or the size text.
std::string status_text(ModelState state, float progress, std::uint64_t size);
// Bytes of the model's own files for this computer.
std::uint64_t own_size(const ::ml::Model& model);
// Another model of the whole list needs this one, is usable here and is on
// disk with all its files.
bool is_needed_by_installed(fw::App& app, const ::ml::Model& model);

// "{project}" of an acknowledgement: the address without the hosting
// sites' prefixes.
std::string project_label(std::string_view project);

}  // namespace shell::settings

namespace shell::settings {

// "On-device models" in the current language.
std::string models_title();
// Whether the page is listed: the manager exists and offers a model.
bool models_listed(fw::App& app);
// The page's one section.
fw::AnyElement models_section(fw::Window& window, fw::App& app);
// The heading and section of the acknowledgements; none without models.
std::optional<fw::AnyElement> acknowledgements(fw::Window& window, fw::App& app);

}  // namespace shell::settings
