#pragma once
// An HTTP server that bounds the connections one client address may hold at once: past the
// bound a new connection is answered 503 at once and closed, so a few clients that hold
// connections open (dripping header bytes, say) cannot take every worker.
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace sk::devserver {

class ClientBoundServer : public httplib::Server {
public:
    using RefusalLog = std::function<void(std::string_view address)>;

    explicit ClientBoundServer(int maxConnectionsPerClient);
    void SetRefusalLog(RefusalLog log);
    // httplib listens with a backlog of 5: clients that connect in a burst (many keep-alive
    // connections ending together) overflow it and wait a SYN retry (1 s or more). Call after
    // binding; false when the socket would not take it.
    bool SetListenBacklog(int backlog);
    // Connections the address holds now (for the health reply and tests).
    [[nodiscard]] int ConnectionsFrom(const std::string& address);

private:
    // Serves the connection as httplib's own does (keep-alive count and time-out, read and
    // write time-outs as set on this server), once the address is within its bound.
    bool process_and_close_socket(socket_t sock) override;
    void Refuse(socket_t sock, const std::string& address);

    int maxPerClient;
    std::mutex mutex;
    std::condition_variable closed;  // a connection ended: a slot may be free
    std::map<std::string, int> open;
    RefusalLog refusalLog;
};

// The numeric address of the socket's peer ("127.0.0.1", "::1"; IPv4 over IPv6 as IPv4).
[[nodiscard]] std::string PeerAddress(int sock);

}  // namespace sk::devserver
