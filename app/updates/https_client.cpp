/*
 * Performs one blocking GET with libcurl and returns the status and body, or an error text when
 * the transfer fails. Each call sets up a fresh handle from the agent's settings, and the body
 * flows through a callback into a sink that stops at the caller's limit. Reaching past that limit
 * still yields a response, with its flag set, and so does an HTTP error status such as 404.
 */
#include "app/updates/https_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace update::net {

namespace {

// Concurrent first requests wait here until one of them has finished libcurl's global set-up.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string body;
    std::size_t limit = 0;
    bool over_limit = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    std::size_t bytes = size * count;
    // The body never outgrows the limit, so the subtraction cannot wrap. With a limit of 10 and 6
    // bytes held, a chunk of 4 fits, while one of 5 is dropped whole.
    if (bytes > sink.limit - sink.body.size()) {
        sink.over_limit = true;
        return 0;  // ends the transfer before the excess is kept
    }
    sink.body.append(data, bytes);
    return bytes;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Agent make_agent(std::string user_agent, Loopback loopback) {
    return Agent{.user_agent = std::move(user_agent), .loopback = loopback};
}

std::expected<Response, std::string> get(const Agent& agent, const std::string& url,
                                         std::span<const std::string_view> headers,
                                         std::size_t body_limit) {
    init_curl_once();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return std::unexpected("the HTTP client could not start");
    }
    std::unique_ptr<curl_slist, ListDeleter> header_list;
    for (std::string_view header : headers) {
        // A failed append leaves the old list intact and still owned. After a success the old
        // pointer is released before the reset, because the head is usually the same node and
        // would otherwise be freed.
        curl_slist* longer = curl_slist_append(header_list.get(), std::string(header).c_str());
        if (longer == nullptr) {
            return std::unexpected("out of memory for the request headers");
        }
        (void)header_list.release();
        header_list.reset(longer);
    }
    Sink sink{.body = {}, .limit = body_limit};
    char error_text[CURL_ERROR_SIZE] = {};
    const char* protocols = agent.loopback == Loopback::Allowed ? "https,http" : "https";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // A request that began on plain http can be redirected to https but not to another http
    // address.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (agent.trusted_authorities) {
        curl_easy_setopt(c, CURLOPT_CAINFO, agent.trusted_authorities->c_str());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, TOTAL_TIMEOUT_SECONDS);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);

    CURLcode code = curl_easy_perform(c);
    // Returning 0 from write_body makes libcurl report a write error; over_limit tells that
    // deliberate stop from a real failure.
    if (code != CURLE_OK && !sink.over_limit) {
        return std::unexpected(error_text[0] != '\0' ? std::string(error_text)
                                                     : std::string(curl_easy_strerror(code)));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return Response{.status = static_cast<std::uint16_t>(status),
                    .body = std::move(sink.body),
                    .over_limit = sink.over_limit};
}

}  // namespace update::net
