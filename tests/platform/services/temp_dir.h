/*
 * Ties a scratch directory to an object's lifetime: the constructor empties and creates it, and
 * the destructor deletes it.
 */
#pragma once
// A fresh directory under the system temporary directory, removed with its contents.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace sk::test {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("sk_services_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // A process id can be reused, so leftovers of an earlier process may sit under this name.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload does not throw when removal fails; an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace sk::test
