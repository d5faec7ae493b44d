/*
 * Picks the directory for user data from the caller's choice or the environment, creates it and
 * returns its path.
 */
#include "platform/services/data_dir.h"

#include <cstdlib>

namespace sk {

std::optional<std::filesystem::path> ResolveDataDir(const std::filesystem::path& explicitDir, std::string& error) {
    std::filesystem::path dir = explicitDir;
    // A caller's choice skips the environment altogether, so it also works with neither variable
    // set.
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
        if (xdg && *xdg == '/') {
            dir = std::filesystem::path(xdg) / "seekling";
        } else if (home && *home) {
            dir = std::filesystem::path(home) / ".local" / "share" / "seekling";
        } else {
            error = "no data directory: neither XDG_DATA_HOME nor HOME is set (use --data-dir)";
            return std::nullopt;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        // The system's reason is added only when ec holds one; a path that exists but is no
        // directory may leave it clear.
        error = "cannot create the data directory " + dir.string() + (ec ? ": " + ec.message() : std::string());
        return std::nullopt;
    }
    return dir;
}

}  // namespace sk
