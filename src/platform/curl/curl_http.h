#pragma once
// IHttp on libcurl's multi interface, driven by one worker thread.
#include <memory>

#include "platform/services/http.h"

namespace sk {

struct CurlHttpOptions {
    long connectTimeoutMs = 10'000;
    long requestTimeoutMs = 60'000;      // the whole transfer
    size_t maxBodyBytes = 16u << 20;     // larger responses fail
    // Any number of responses may hold up to smallBodyBytes each; past that, only
    // largeBodies of them grow at once and the rest wait their turn, so many replies
    // running to the limit together cannot take many times the limit in memory.
    size_t smallBodyBytes = 64u << 10;
    int largeBodies = 2;
};

class CurlHttp final : public IHttp {
public:
    explicit CurlHttp(CurlHttpOptions options = {});
    ~CurlHttp() override;  // Shutdown(0) when not done yet
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void Get(std::string url, HttpHeaders headers, HttpCallback callback) override;
    void Post(std::string url, HttpHeaders headers, std::string body, HttpCallback callback) override;
    void Pump() override;
    void Shutdown(double maxWaitSeconds) override;
    // Blocks until a completion is waiting for Pump(), or `maxSeconds` of wall time passed;
    // true when one is. Never needed in a frame; for tests and tools that wait on a reply.
    [[nodiscard]] bool WaitForCompletion(double maxSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sk
