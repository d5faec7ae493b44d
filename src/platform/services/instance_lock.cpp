/*
 * Holds an flock through an open descriptor: fd_ is set only once the lock is won, and closing it
 * in the destructor gives the lock up.
 */
#include "platform/services/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sk {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

bool InstanceLock::Acquire(const std::filesystem::path& dataDir, std::string& error) {
    if (fd_ >= 0) return true;
    const std::filesystem::path file = dataDir / "seekling.lock";
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // LOCK_NB makes a taken lock fail at once instead of waiting for the other game to end.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int e = errno;
        close(fd);
        error = e == EWOULDBLOCK ? "the game is already running with the data directory " + dataDir.string()
                                 : "cannot lock " + file.string() + ": " + std::strerror(e);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace sk
