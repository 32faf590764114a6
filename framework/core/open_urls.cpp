#include "framework/core/open_urls.hpp"

#include <utility>

namespace fw {

void request_open_urls(App& app, std::vector<std::string> urls) {
    OpenUrls* installed = app.try_global<OpenUrls>();
    if (installed == nullptr || !installed->handler) {
        return;
    }
    // Taken out while it runs, so that it may install another handler.
    Fn<void(std::vector<std::string>, App&)> handler = std::move(installed->handler);
    handler(std::move(urls), app);
    if (OpenUrls* now = app.try_global<OpenUrls>(); now != nullptr && !now->handler) {
        now->handler = std::move(handler);
    }
}

}  // namespace fw
