#pragma once
// Console log with the two levels the game uses: information and error.
#include <functional>
#include <string_view>

namespace sk {

enum class LogLevel { Info, Error };
using LogSink = std::function<void(LogLevel, std::string_view)>;

void LogInfo(std::string_view line);
void LogError(std::string_view line);
// Writes one line where the default sink does (info to stdout, error to stderr), flushed;
// for a sink that passes lines on after looking at them.
void WriteToConsole(LogLevel level, std::string_view line);
// Replaces where log lines go (default: info to stdout, error to stderr).
// Passing an empty function restores the default. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

}  // namespace sk
