#include "platform/core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace sk {
namespace {
std::mutex g_mutex;
LogSink g_sink;

void Emit(LogLevel level, std::string_view raw) {
    const std::string escaped = EscapeForLog(raw);
    const std::string_view line = escaped;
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

std::string EscapeForLog(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
            continue;
        }
        out += '\\';
        switch (c) {
            case '\n': out += 'n'; break;
            case '\r': out += 'r'; break;
            case '\t': out += 't'; break;
            default:
                out += 'x';
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    }
    return out;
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
