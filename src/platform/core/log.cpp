/*
 * Passes each log line, under one mutex, to the installed sink or else to the console.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace sk {
namespace {
std::mutex g_mutex;
LogSink g_sink;

void Emit(LogLevel level, std::string_view line) {
    // Held through the sink call, so lines from several threads do not interleave; a sink must not
    // log or call SetLogSink itself, because the mutex is not recursive.
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(level, line);
        return;
    }
    WriteToConsole(level, line);
}
}  // namespace

void WriteToConsole(LogLevel level, std::string_view line) {
    FILE* out = level == LogLevel::Error ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void LogInfo(std::string_view line) { Emit(LogLevel::Info, line); }
void LogError(std::string_view line) { Emit(LogLevel::Error, line); }

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(g_mutex);
    LogSink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}

}  // namespace sk
