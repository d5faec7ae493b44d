/*
 * Sends text with line breaks, escape bytes and a NUL through the escaper and through both log
 * calls, and expects the same single-line result from each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"

namespace sk {
namespace {

TEST(Log, EveryLineIsOneLineWithoutTerminalControls) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text, 中文, ü", "plain text, 中文, ü"},
        {"push: hello\nautoplay: level won", "push: hello\\nautoplay: level won"},
        {"\x1b[2J\x1b[31mred\r", "\\x1b[2J\\x1b[31mred\\r"},
        {std::string("a\0b\tc\x7f", 6), "a\\x00b\\tc\\x7f"},
    };
    std::vector<std::string> lines;
    LogSink previous = SetLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeForLog(c.in), c.out);
        LogInfo(c.in);
        LogError(c.in);
    }
    // The sink writes into this test's locals, so the former one is put back before they go.
    SetLogSink(std::move(previous));
    ASSERT_EQ(lines.size(), 2 * std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i / 2].out);
}

}  // namespace
}  // namespace sk
