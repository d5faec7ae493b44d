#pragma once
// Console log with the two levels the game uses: information and error.
#include <functional>
#include <string>
#include <string_view>

namespace sk {

enum class LogLevel { Info, Error };
using LogSink = std::function<void(LogLevel, std::string_view)>;

// Every line is passed through EscapeForLog on its way out: text from outside (a push
// message, a server reply, a file) cannot start a line of its own or colour the console.
void LogInfo(std::string_view line);
void LogError(std::string_view line);
// Control characters (newline, carriage return, ESC, the rest of C0 and DEL) written as
// \n, \r, \t or \xHH, so that one call is one line and nothing in it reaches the terminal
// as a command. Printable text, UTF-8 included, is unchanged.
[[nodiscard]] std::string EscapeForLog(std::string_view text);

// Replaces where log lines go (default: info to stdout, error to stderr).
// Passing an empty function restores the default. Returns the previous sink.
LogSink SetLogSink(LogSink sink);
// The default destination: info to stdout, error to stderr, flushed line by line.
void WriteToConsole(LogLevel level, std::string_view line);

}  // namespace sk
