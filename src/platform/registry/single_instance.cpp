/*
 * Logs one error line for each call site that needed an instance and found none.
 */
#include "platform/registry/single_instance.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/core/log.h"

namespace sk {

namespace {
std::string ReadableName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free; if it fails, the raw type
    // name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
}  // namespace

void ReportMissingInstance(const std::type_info& type, const char* fileName, unsigned line, const char* function) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, unsigned>> reported;
    {
        std::lock_guard lock(mutex);
        // Only file and line make the key, so two classes asked for on one line share one report.
        if (!reported.emplace(fileName, line).second) return;
    }
    std::string file = fileName;
    // Keeps what follows the last "src/": "/a/src/game/b.cpp" becomes "game/b.cpp".
    if (const auto at = file.rfind("src/"); at != std::string::npos) file = file.substr(at + 4);
    LogError(ReadableName(type) + " has no instance at " + file + ":" + std::to_string(line) + " (" + function + ")");
}

}  // namespace sk
