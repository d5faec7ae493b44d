#pragma once
// Checks the development server runs on every request before routing it.
#include <string_view>

namespace sk::devserver {

// True when a request's Host header may reach the server: a loopback name, any address
// literal (a page cannot rebind those), or the host the server was told to listen on.
// A page whose own name a hostile DNS server points at 127.0.0.1 sends that name, and
// is refused, so it cannot read the records. An absent header (HTTP/1.0) is allowed.
[[nodiscard]] bool HostAllowed(std::string_view hostHeader, std::string_view configuredHost);

}  // namespace sk::devserver
