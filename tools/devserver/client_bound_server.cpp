#include "client_bound_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace sk::devserver {

namespace {

// How long a connection past the bound waits for one of its address's to end before it is refused.
constexpr std::chrono::milliseconds kGrace{100};

// Milliseconds of a (seconds, microseconds) time-out.
[[nodiscard]] int Millis(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

// True when `events` happen on the socket within `ms`; false on time-out or error.
[[nodiscard]] bool Wait(int sock, short events, int ms) {
    pollfd p{sock, events, 0};
    int rc = 0;
    do {
        rc = poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

[[nodiscard]] std::string AddressOf(const sockaddr_storage& addr, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    port = 0;
    if (addr.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
        port = ntohs(in6.sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
            inet_ntop(AF_INET, &in6.sin6_addr.s6_addr[12], text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        }
    }
    return text;
}

// One request's view of the connection, as httplib's own socket stream: reads and writes
// wait at most the server's time-outs.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int sock, int readMs, int writeMs) : sock(sock), readMs(readMs), writeMs(writeMs) {}

    bool is_readable() const override { return Wait(sock, POLLIN, readMs); }
    bool is_writable() const override { return Wait(sock, POLLOUT, writeMs); }

    ssize_t read(char* ptr, size_t size) override {
        if (used < filled) {
            const size_t n = std::min(size, filled - used);
            std::memcpy(ptr, buffer + used, n);
            used += n;
            return static_cast<ssize_t>(n);
        }
        if (!is_readable()) return -1;
        ssize_t n = 0;
        do {
            n = recv(sock, buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return n;
        filled = static_cast<size_t>(n);
        used = std::min(size, filled);
        std::memcpy(ptr, buffer, used);
        return static_cast<ssize_t>(used);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n = 0;
        do {
            n = send(sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = AddressOf(addr, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = AddressOf(addr, port);
    }
    socket_t socket() const override { return sock; }

    using httplib::Stream::write;

private:
    int sock;
    int readMs, writeMs;
    char buffer[4096];
    size_t filled = 0, used = 0;
};

// Reads and drops what the client sends for up to `ms`, or until it has sent `until` (when
// given) or closed; the reply to a refused client must not be cut by a reset.
void Drain(int sock, int ms, std::string_view until = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string seen;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Wait(sock, POLLIN, static_cast<int>(left.count()))) return;
        const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        if (!until.empty()) {
            seen.append(buffer, static_cast<size_t>(n));
            if (seen.find(until) != std::string::npos) return;
            if (seen.size() > 64 * 1024) seen.erase(0, seen.size() - until.size());
        }
    }
}

}  // namespace

std::string PeerAddress(int sock) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int port = 0;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    return AddressOf(addr, port);
}

ClientBoundServer::ClientBoundServer(int maxConnectionsPerClient) : maxPerClient(maxConnectionsPerClient) {}

void ClientBoundServer::SetRefusalLog(RefusalLog log) {
    std::lock_guard lock(mutex);
    refusalLog = std::move(log);
}

bool ClientBoundServer::SetListenBacklog(int backlog) {
    // listen() on a listening socket only sets its backlog anew.
    const socket_t sock = svr_sock_;
    return sock != INVALID_SOCKET && ::listen(sock, backlog) == 0;
}

int ClientBoundServer::ConnectionsFrom(const std::string& address) {
    std::lock_guard lock(mutex);
    const auto it = open.find(address);
    return it == open.end() ? 0 : it->second;
}

bool ClientBoundServer::process_and_close_socket(socket_t sock) {
    const std::string address = PeerAddress(sock);
    bool within = false;
    RefusalLog log;
    {
        // A client that opens a new connection as soon as the server closes the last one
        // (keep-alive ended) may arrive before that worker has counted it off: a short grace.
        std::unique_lock lock(mutex);
        within = closed.wait_for(lock, kGrace, [&] { return open[address] < maxPerClient; });
        if (within) {
            ++open[address];
        } else {
            log = refusalLog;
        }
    }
    if (!within) {
        Refuse(sock, address);
        if (log) log(address);
        return false;
    }

    // Replies go out as httplib writes them, headers and body apart: without this, Nagle's
    // algorithm holds the body until the client's delayed ACK, some 40 ms a request.
    const int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool served = false;
    const int readMs = Millis(read_timeout_sec_, read_timeout_usec_);
    const int writeMs = Millis(write_timeout_sec_, write_timeout_usec_);
    const auto keepAliveLimit = std::chrono::seconds(keep_alive_timeout_sec_);
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        // Wait for the next request in short steps, so that a stop is not held up.
        const auto waitedFrom = std::chrono::steady_clock::now();
        bool readable = false;
        while (svr_sock_ != INVALID_SOCKET && !(readable = Wait(sock, POLLIN, 10)) &&
               std::chrono::steady_clock::now() - waitedFrom <= keepAliveLimit) {
        }
        if (!readable) break;
        ConnectionStream stream(sock, readMs, writeMs);
        bool closed = false;
        served = process_request(stream, left == 1, closed, nullptr);
        if (!served || closed) break;
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    {
        std::lock_guard lock(mutex);
        if (--open[address] <= 0) open.erase(address);
    }
    closed.notify_all();
    return served;
}

void ClientBoundServer::Refuse(socket_t sock, const std::string& address) {
    // Take what the client sends straight away (a request's headers), answer, then let it close.
    Drain(sock, 50, "\r\n\r\n");
    const std::string body = R"({"error":"too many connections from )" + address + R"("})";
    const std::string reply = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                              "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
    if (Wait(sock, POLLOUT, 1000)) (void)send(sock, reply.data(), reply.size(), MSG_NOSIGNAL);
    shutdown(sock, SHUT_WR);
    Drain(sock, 200);
    close(sock);
}

}  // namespace sk::devserver
