#include "scratch_postgres.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace sk::devserver {

namespace {

constexpr const char* kUser = "seekling";

[[nodiscard]] std::string Tail(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
    return text;
}

// A port nothing listens on right now.
[[nodiscard]] int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

struct RunAs {
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Starts `args` (as the unprivileged user when `as.drop`), output to `log`; the child's pid.
[[nodiscard]] pid_t Spawn(const RunAs& as, std::vector<std::string> args, const std::filesystem::path& log) {
    if (as.drop) {
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(as.uid),
                                   "--regid=" + std::to_string(as.gid), "--clear-groups", "--"});
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The child's exit status, or -1 when it did not end within `limit` (it is killed then).
int WaitFor(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

std::filesystem::path PostgresBinDir() {
    std::error_code ec;
    std::filesystem::path best;
    int bestVersion = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion && std::filesystem::exists(entry.path() / "bin/initdb", ec)) {
            bestVersion = version;
            best = entry.path() / "bin";
        }
    }
    return best;
}

ScratchPostgres::ScratchPostgres(ScratchPostgresSettings settings) {
    try {
        Start(settings);
    } catch (const std::exception& e) {
        error = e.what();
    }
}

void ScratchPostgres::Start(const ScratchPostgresSettings& settings) {
    const std::filesystem::path bin = PostgresBinDir();
    if (bin.empty()) {
        throw std::runtime_error("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); "
                                 "bash scripts/setup installs it");
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "sk-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for PostgreSQL");
    dir = pattern;

    RunAs as;
    if (geteuid() == 0) {
        const passwd* user = getpwnam(settings.runAs.c_str());
        if (!user) throw std::runtime_error("no user " + settings.runAs + " to run PostgreSQL as (initdb refuses root)");
        as = RunAs{true, user->pw_uid, user->pw_gid};
        if (chown(dir.c_str(), as.uid, as.gid) != 0) throw std::runtime_error("cannot hand " + dir.string() + " over");
    }
    std::random_device random;
    std::mt19937_64 bits(random());
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 24; ++i) password += hex[bits() % 16];
    const auto pwfile = dir / "pw";
    {
        std::ofstream(pwfile) << password << "\n";
    }
    chmod(pwfile.c_str(), 0600);
    if (as.drop && chown(pwfile.c_str(), as.uid, as.gid) != 0) throw std::runtime_error("cannot hand the password file over");

    const auto log = dir / "postgres.log";
    const pid_t init = Spawn(as,
                             {(bin / "initdb").string(), "-D", (dir / "data").string(), "-U", kUser,
                              "--pwfile=" + pwfile.string(), "-A", "scram-sha-256", "-E", "UTF8", "--locale=C", "-N"},
                             log);
    if (init < 0 || WaitFor(init, std::chrono::seconds(120)) != 0) {
        throw std::runtime_error("initdb failed:\n" + Tail(log));
    }
    std::filesystem::remove(pwfile);

    for (int attempt = 0; attempt < 3; ++attempt) {
        port = FreePort();
        std::vector<std::string> args = {(bin / "postgres").string(), "-D", (dir / "data").string(),
                                         "-p", std::to_string(port), "-c", "listen_addresses=127.0.0.1",
                                         "-c", "unix_socket_directories=" + dir.string(), "-c", "max_connections=200"};
        if (!settings.durable) {
            for (const char* s : {"fsync=off", "full_page_writes=off", "synchronous_commit=off"}) {
                args.insert(args.end(), {"-c", s});
            }
        }
        pid = Spawn(as, args, log);
        if (pid < 0) throw std::runtime_error("cannot start " + (bin / "postgres").string());
        const std::string ping = "host=127.0.0.1 port=" + std::to_string(port) + " dbname=postgres user=" + kUser;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (PQping(ping.c_str()) == PQPING_OK) return;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    throw std::runtime_error("PostgreSQL did not start:\n" + Tail(log));
}

ScratchPostgres::~ScratchPostgres() {
    if (pid > 0) {
        kill(pid, SIGINT);  // fast shutdown: ends the sessions and stops
        (void)WaitFor(pid, std::chrono::seconds(20));
    }
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

std::string ScratchPostgres::Address(const std::string& database) const {
    return std::string("postgresql://") + kUser + ":" + password + "@127.0.0.1:" + std::to_string(port) + "/" +
           database;
}

std::string ScratchPostgres::NewDatabase() {
    if (!Ok()) throw std::runtime_error(error);
    const std::string name = "records_" + std::to_string(++databases);
    PGconn* conn = PQconnectdb(Address("postgres").c_str());
    std::string why;
    if (PQstatus(conn) != CONNECTION_OK) {
        why = PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, ("CREATE DATABASE " + name + " ENCODING 'UTF8'").c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) why = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    if (!why.empty()) throw std::runtime_error("cannot create a database: " + why);
    return Address(name);
}

}  // namespace sk::devserver
