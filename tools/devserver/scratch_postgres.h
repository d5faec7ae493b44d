#pragma once
// A throw-away PostgreSQL cluster for tests and benchmarks: initdb into a temporary folder,
// the server on a free loopback port, stopped by its own process id and removed at the end.
// As root, the cluster belongs to an unprivileged user (initdb refuses root).
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace sk::devserver {

struct ScratchPostgresSettings {
    bool durable = true;  // false: fsync off, for tests that do not measure
    std::string runAs = "nobody";  // the user the cluster runs as when started by root
};

class ScratchPostgres {
public:
    // Starts the cluster; Error() says why when it did not come up.
    explicit ScratchPostgres(ScratchPostgresSettings settings = {});
    ~ScratchPostgres();
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    [[nodiscard]] bool Ok() const { return error.empty(); }
    [[nodiscard]] const std::string& Error() const { return error; }
    [[nodiscard]] int Port() const { return port; }
    [[nodiscard]] const std::string& Password() const { return password; }
    // postgresql://seekling:PASSWORD@127.0.0.1:PORT/NAME
    [[nodiscard]] std::string Address(const std::string& database) const;
    // Creates a fresh database and returns its address; throws std::runtime_error on failure.
    [[nodiscard]] std::string NewDatabase();

private:
    void Start(const ScratchPostgresSettings& settings);

    std::filesystem::path dir;
    std::string password;
    std::string error;
    int port = 0;
    pid_t pid = -1;
    int databases = 0;
};

// The folder of the PostgreSQL server programs (initdb, postgres); empty when not installed.
[[nodiscard]] std::filesystem::path PostgresBinDir();

}  // namespace sk::devserver
