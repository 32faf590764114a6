/*
 * Prepares the speech models at start-up: their ids join the app-wide list of offered models,
 * notices about models are shown as toasts, and leftovers in the models' folder are cleared in the
 * background.
 */
#include "app/shell/window/speech_models.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "app/services/app_info.hpp"
#include "app/speech/cleanup.hpp"
#include "app/speech/manager.hpp"
#include "app/ui/chrome/toast/toast.hpp"

namespace shell::window {

namespace {

class ToastNotices final : public ml::models::Notices {
public:
    void toast(fw::App& app, std::string message, toasts::Sticky sticky) override {
        ui::chrome::toast::show(
            ui::chrome::toast::Toast{
                .text = std::make_shared<const std::string>(std::move(message)),
                .sticky = sticky,
                .action = std::nullopt},
            app);
    }
};

}  // namespace

void offer_speech_models(fw::App& app) {
    auto& offered = ml::models::Models::global(app).offered;
    for (const std::string_view id : SPEECH_MODEL_IDS) {
        // Ids already in the list are skipped, so a second call adds nothing and the order of the
        // existing entries stays.
        if (std::ranges::find(offered, id) == offered.end()) {
            offered.emplace_back(id);
        }
    }
}

void register_speech_models(fw::App& app) {
    offer_speech_models(app);
    app.set_global(ml::models::NoticeService{std::make_shared<ToastNotices>()});
    // Without a models' folder there is nothing to clear. The job gets its own copy of the path,
    // as it may still run after this function has returned.
    if (auto folder = ml::models::models_dir()) {
        app.background()
            .spawn([folder = *folder] { ml::models::clean_leftovers(folder, services::app().id); })
            .detach();
    }
}

}  // namespace shell::window
