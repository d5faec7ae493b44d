/*
 * Checks web addresses and hands accepted ones to xdg-open, or just stores them in the recording
 * variant. Both openers go through IsOpenableUrl first, so a refused address is logged without its
 * text and starts no process.
 */
#include "platform/services/url_opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include "platform/core/log.h"

namespace sk {
namespace {

// Folds only the first argument, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool Refuse() {
    LogError("URL opener: refused an address that is not an http or https URL");
    return false;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    size_t rest;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (url.size() <= rest || url[rest] == '/') return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool DesktopUrlOpener::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) return Refuse();
    // execvp needs a writable, null-terminated string, which a string_view does not promise;
    // copying before the fork also avoids allocating in the child.
    std::string arg(url);
    pid_t child = ::fork();
    if (child < 0) {
        LogError("URL opener: cannot start xdg-open");
        return false;
    }
    if (child == 0) {
        // The intermediate child exits at once so the browser launcher is reparented and
        // never left as a zombie of the game.
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                ::dup2(devnull, STDOUT_FILENO);
                ::dup2(devnull, STDERR_FILENO);
            }
            char* argv[] = {const_cast<char*>("xdg-open"), arg.data(), nullptr};
            ::execvp("xdg-open", argv);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Status 0 means the second fork succeeded; the launcher's own exit code is not collected.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        LogError("URL opener: cannot start xdg-open");
        return false;
    }
    return true;
}

bool RecordingUrlOpener::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) return Refuse();
    opened.emplace_back(url);
    return true;
}

}  // namespace sk
