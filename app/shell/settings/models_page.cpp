/*
 * Builds the rows for on-device models and the credits for the projects behind them. For each
 * model, a state is worked out first, and that state then picks both the status wording and the
 * button, so the two agree within one drawing. The buttons carry only a model's id and pass it to
 * the model manager. Nothing is cached here: the next drawing works the state out again from the
 * manager's running downloads and the files on disk.
 */
#include "app/shell/settings/models_page.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/i18n/text.hpp"
#include "app/shell/settings/rows.hpp"
#include "app/speech/texts.hpp"
#include "framework/pack/controls.hpp"

namespace shell::settings {

namespace {

// Positions passed to ml::model_text. They must stay in step with the table it reads, since a
// shifted entry would still compile and show the wrong words.
constexpr std::size_t DOWNLOADED = 18;
constexpr std::size_t NOT_DOWNLOADED = 19;
constexpr std::size_t DOWNLOADING = 20;
constexpr std::size_t NOT_AVAILABLE = 21;
constexpr std::size_t DOWNLOAD = 22;
constexpr std::size_t DELETE = 23;
constexpr std::size_t CANCEL = 24;
constexpr std::size_t ACKNOWLEDGEMENT = 38;
constexpr std::size_t TRANSLATION_MODELS = 42;
constexpr std::size_t ACKNOWLEDGEMENTS = 49;

// The code-hosting and model-hosting sites whose address prefixes an
// acknowledgement leaves out.
constexpr std::string_view CODE_SITE = "https://github.com/";
constexpr std::string_view MODEL_SITE = "https://huggingface.co/";

// Stops at the first file that fails the check. A model with no files for this computer counts as
// present, because the loop then has nothing to reject.
bool all_files_present(const ::ml::Model& model, const std::filesystem::path& folder) {
    for (const ::ml::ModelFile* file : model.files_for_this_computer()) {
        if (!model.file_is_present(folder, *file)) {
            return false;
        }
    }
    return true;
}

// Removes the prefix as often as it repeats at the front. The empty check is needed because every
// text starts with an empty prefix and removing zero characters would loop forever. The result
// points into the caller's text, so it must not outlive it.
std::string_view without_prefix(std::string_view text, std::string_view prefix) {
    while (!prefix.empty() && text.starts_with(prefix)) {
        text.remove_prefix(prefix.size());
    }
    return text;
}

}  // namespace

// The running download is tested before the disk, so a model whose files are still arriving reads
// as Downloading and not as NotDownloaded. The manager is fetched without a null test, so it has
// to exist by the time this is called; models_listed is the check that tolerates its absence.
ModelState model_state(fw::App& app, const ::ml::Model& model) {
    const ml::models::Models& models = ml::models::Models::global(app);
    if (models.downloads.contains(model.id)) {
        return ModelState::Downloading;
    }
    const std::optional<std::filesystem::path> folder = ml::models::models_dir();
    if (!folder || !models.model_list().is_usable_here(model)) {
        return ModelState::NotAvailable;
    }
    return all_files_present(model, *folder) ? ModelState::Downloaded : ModelState::NotDownloaded;
}

// The size matters only to the two states that print it, and the progress only to Downloading, so
// callers may pass 0 for progress when nothing is running.
std::string status_text(ModelState state, float progress, std::uint64_t size) {
    switch (state) {
        case ModelState::Downloading: {
            // Progress is a fraction of one: 0.426 gives 42.6 and shows 43, while 0.125 gives
            // exactly 12.5 and shows 12. The tie rule comes from the default floating-point
            // rounding mode, which nearbyint follows.
            const double percent = std::nearbyint(static_cast<double>(progress) * 100.0);
            return ml::models::fill(ml::model_text(DOWNLOADING), "n",
                                    std::to_string(static_cast<long long>(percent)));
        }
        case ModelState::NotAvailable:
            return std::string(ml::model_text(NOT_AVAILABLE));
        case ModelState::NotDownloaded:
            return ml::models::fill(ml::model_text(NOT_DOWNLOADED), "size",
                                    ml::models::format_size(size));
        case ModelState::Downloaded:
            return ml::models::fill(ml::model_text(DOWNLOADED), "size",
                                    ml::models::format_size(size));
    }
    return {};
}

// Files of the model named in `needs` are not added, so the size shown for a dependent model
// covers its own files alone.
std::uint64_t own_size(const ::ml::Model& model) {
    std::uint64_t total = 0;
    for (const ::ml::ModelFile* file : model.files_for_this_computer()) {
        total += file->size;
    }
    return total;
}

// Looks one step along `needs`. If A needs B and B needs C, then C is held by B being installed,
// not by A. Without a models folder nothing can be installed, hence false. It searches the
// manager's whole list and not just the models that get a row.
bool is_needed_by_installed(fw::App& app, const ::ml::Model& model) {
    const std::optional<std::filesystem::path> folder = ml::models::models_dir();
    if (!folder) {
        return false;
    }
    const ::ml::ModelList& list = ml::models::Models::global(app).model_list();
    for (const ::ml::Model& other : list.model) {
        if (other.needs == model.id && list.is_usable_here(other) &&
            all_files_present(other, *folder)) {
            return true;
        }
    }
    return false;
}

// The prefixes are taken off one after the other, so an address on either site is cut to what
// follows the site, such as owner/name. An address on neither comes back whole.
std::string project_label(std::string_view project) {
    return std::string(without_prefix(without_prefix(project, CODE_SITE), MODEL_SITE));
}

}  // namespace shell::settings

namespace shell::settings {

namespace {

using settings::ModelState;

// Each handler captures `id` by value. Although `id` is a reference here, the capture copies the
// string, so a click that comes after this drawing doesn't depend on the model reference.
fw::AnyElement model_button(const ::ml::Model& model, ModelState state, fw::Window& window,
                            fw::App& app) {
    const std::string& id = model.id;
    switch (state) {
        case ModelState::Downloading:
            return fw::pack::button("model-cancel-" + id)
                .label(std::string(ml::model_text(settings::CANCEL)))
                .on_click([id](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    ml::models::cancel_download(a, id);
                })
                .render(window, app);
        case ModelState::NotAvailable:
            // The row still expects a control, so an empty element fills the place.
            return fw::into_any_element(fw::div());
        case ModelState::NotDownloaded:
            return fw::pack::button("model-download-" + id)
                .label(std::string(ml::model_text(settings::DOWNLOAD)))
                .on_click([id](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    ml::models::download_model(a, id);
                })
                .render(window, app);
        case ModelState::Downloaded:
            // Deleting is blocked while an installed model depends on this one; otherwise that
            // model would stay on disk without what it needs.
            return fw::pack::button("model-delete-" + id)
                .label(std::string(ml::model_text(settings::DELETE)))
                .disabled(settings::is_needed_by_installed(app, model))
                .on_click([id](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    ml::models::delete_model(a, id);
                    // The state is read from disk only while drawing, so a redraw is requested
                    // after the deletion to let the row change its status and button.
                    a.refresh_windows();
                })
                .render(window, app);
    }
    return fw::into_any_element(fw::div());
}

}  // namespace

std::string models_title() {
    return std::string(ml::model_text(0));
}

// Uses try_global so that the page list can be built before a manager exists.
bool models_listed(fw::App& app) {
    const ml::models::Models* models = app.try_global<ml::models::Models>();
    return models != nullptr && !models->offered.empty();
}

fw::AnyElement models_section(fw::Window& window, fw::App& app) {
    std::vector<fw::AnyElement> rows;
    for (const ::ml::Model* model : ml::models::app_models(app)) {
        const auto [title, description] = ml::models::model_title(model->id);
        const ModelState state = settings::model_state(app, *model);
        const auto& downloads = ml::models::Models::global(app).downloads;
        // The entry is found only while this model is downloading, the same map test that
        // model_state makes. Otherwise the progress stays 0 and status_text ignores it.
        const auto running = downloads.find(model->id);
        const float progress = running != downloads.end() ? running->second : 0.0F;
        std::string status = settings::status_text(state, progress, settings::own_size(*model));
        rows.push_back(
            row(app, title, description + " " + status, model_button(*model, state, window, app)));
    }
    return section(app, std::move(rows));
}

// Groups models by project, one row for each project in order of first appearance. Three models
// from projects P, Q, P with licences X, X, Y give two rows: P with "X, Y" and Q with "X".
std::optional<fw::AnyElement> acknowledgements(fw::Window& window, fw::App& app) {
    const std::vector<const ::ml::Model*> models = ml::models::app_models(app);
    // These views refer to text held by the models and copy nothing, so the models must stay in
    // place until the rows are built.
    std::vector<std::string_view> seen;
    std::vector<fw::AnyElement> rows;
    for (const ::ml::Model* first : models) {
        if (std::find(seen.begin(), seen.end(), first->project) != seen.end()) {
            continue;
        }
        seen.push_back(first->project);
        std::vector<std::string_view> licences;
        // Goes through the whole list again, including `first` itself, so the project has at least
        // one licence entry. Repeated licences are dropped and the rest keep list order.
        for (const ::ml::Model* other : models) {
            if (other->project == first->project &&
                std::find(licences.begin(), licences.end(), other->weights_licence) ==
                    licences.end()) {
                licences.push_back(other->weights_licence);
            }
        }
        std::string joined;
        for (std::string_view licence : licences) {
            joined += joined.empty() ? "" : ", ";
            joined += licence;
        }
        // Translation models share one general title, since a single project may supply many of
        // them. Any other project takes the title of its first model.
        const std::string title = first->kind == ::ml::Kind::Translate
                                      ? std::string(ml::model_text(settings::TRANSLATION_MODELS))
                                      : ml::models::model_title(first->id).first;
        std::string description = i18n::text::fill(
            ml::model_text(settings::ACKNOWLEDGEMENT),
            {{"licence", joined}, {"project", settings::project_label(first->project)}});
        // The click opens the full address, while the description shows the shortened label. The
        // handler keeps its own copy because it runs after this function has returned.
        const std::string address = first->project;
        rows.push_back(row(app, title, std::move(description),
                           fw::pack::button("ack-" + first->id)
                               .icon(fw::pack::IconName::ExternalLink)
                               .a11y_name(title)
                               .on_click([address](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                                   (void)a.platform().open_url(address);
                               })
                               .render(window, app)));
    }
    // Returning nothing keeps the heading from appearing above an empty section.
    if (rows.empty()) {
        return std::nullopt;
    }
    return fw::into_any_element(
        fw::div()
            .flex()
            .flex_col()
            .gap(8)
            .child(heading(app, std::string(ml::model_text(settings::ACKNOWLEDGEMENTS))))
            .child(section(app, std::move(rows))));
}

}  // namespace shell::settings
