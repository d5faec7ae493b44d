#pragma once
// The development server: records, geolocation, content and the records pages.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "options.h"

namespace sk::devserver {

using RequestLogSink = std::function<void(std::string_view line)>;

class DevServer {
public:
    // Opens the database and the content root and binds the listening socket.
    // Throws std::runtime_error with a readable message when any of that fails.
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // The bound port (the chosen one when Options::port was 0).
    [[nodiscard]] int Port() const;
    [[nodiscard]] const Options& Settings() const;
    // Where the one-line-per-request log goes (default stdout; nothing when quiet).
    void SetRequestLog(RequestLogSink sink);

    // Serves until Stop(); requests in flight are finished first.
    void Run();
    // Safe from any thread, before, during or after Run().
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace sk::devserver
