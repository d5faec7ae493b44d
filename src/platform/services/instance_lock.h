#pragma once
// One running game per data directory: an exclusive flock on "<dir>/seekling.lock", held
// for the process's lifetime and released by the system when it ends, however it ends.
#include <filesystem>
#include <string>

namespace sk {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False, with `error` set, when another process holds the lock ("already running") or
    // the lock file cannot be opened.
    [[nodiscard]] bool Acquire(const std::filesystem::path& dataDir, std::string& error);
    [[nodiscard]] bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace sk
