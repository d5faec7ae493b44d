#pragma once
// Asynchronous HTTP client. Requests never block the caller; their completions are
// queued and run on the thread that calls Pump(), which the app does at one fixed
// point of every frame.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sk {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    long status = 0;     // 0 when no HTTP reply arrived
    std::string body;    // kept for error statuses too
    // Reply header fields of the final response, names in lower case, in arrival order.
    HttpHeaders headers;
    // Empty on success. Otherwise one of: "no connection: ...", "time-out: ...",
    // the status line for a status of 400 or more (e.g. "HTTP/1.1 404 Not Found"),
    // "response body exceeds 16 MiB", "bad reply: ...", or another transfer error.
    std::string error;

    [[nodiscard]] bool Ok() const { return error.empty(); }
    // The first field of that name (lower case), or empty.
    [[nodiscard]] std::string Header(std::string_view name) const {
        for (const auto& [k, v] : headers)
            if (k == name) return v;
        return {};
    }
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class IHttp {
public:
    virtual ~IHttp() = default;
    virtual void Get(std::string url, HttpHeaders headers, HttpCallback callback) = 0;
    // `body` is sent as is (UTF-8 text, no byte-order mark added).
    virtual void Post(std::string url, HttpHeaders headers, std::string body, HttpCallback callback) = 0;
    // Runs the callbacks of the requests finished since the last call, in finishing order.
    virtual void Pump() = 0;
    // Stops taking requests, gives those in flight up to `maxWaitSeconds` of wall time to
    // finish, then drops the rest. No callback runs once this has been called.
    virtual void Shutdown(double maxWaitSeconds) = 0;
};

}  // namespace sk
