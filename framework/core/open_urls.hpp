#pragma once
// The desktop's request to open documents by their URLs (a file manager's
// "Open with", a launcher handing over "file://" addresses): the platform
// hands each request to the handler the program installs as a global; a
// request while none is installed is dropped.

#include <string>
#include <vector>

#include "framework/core/app.hpp"

namespace fw {

struct OpenUrls {
    Fn<void(std::vector<std::string>, App&)> handler;
};

// Called by the platform on the UI thread, between updates, with the URLs
// as the desktop gave them.
void request_open_urls(App& app, std::vector<std::string> urls);

}  // namespace fw
