#include "request_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace sk::devserver {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The host part of "name", "name:port", "[v6]" or "[v6]:port".
std::string_view HostPart(std::string_view header) {
    if (!header.empty() && header.front() == '[') {
        const size_t close = header.find(']');
        return close == std::string_view::npos ? std::string_view{} : header.substr(1, close - 1);
    }
    const size_t colon = header.find(':');
    return colon == std::string_view::npos ? header : header.substr(0, colon);
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

bool HostAllowed(std::string_view hostHeader, std::string_view configuredHost) {
    if (hostHeader.empty()) return true;
    std::string host = Lower(HostPart(hostHeader));
    if (!host.empty() && host.back() == '.') host.pop_back();  // "localhost." is the same name
    if (host.empty()) return false;
    if (host == "localhost" || host.ends_with(".localhost")) return true;
    if (IsAddressLiteral(host)) return true;
    return host == Lower(HostPart(configuredHost));
}

}  // namespace sk::devserver
