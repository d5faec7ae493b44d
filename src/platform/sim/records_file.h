#pragma once
// An append-only file of one JSON object per line under <dataDir>/records/, where
// the simulated SDKs leave what they would have sent. Each record is written and
// flushed before Append returns, so a crash loses at most the line being written.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace sk::sim {

class RecordsFile {
public:
    // `fileName` e.g. "analytics.jsonl"; the directory is made on the first append.
    RecordsFile(const std::filesystem::path& dataDir, std::string_view fileName);

    // Appends `jsonLine` (without its newline). On failure writes an error line
    // naming the file (once per run of failures) and returns false; the next
    // append tries to open the file again.
    [[nodiscard]] bool Append(std::string_view jsonLine);

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::ofstream out_;
    bool failing_ = false;
};

// The time stamp of a record: UTC from sk::GetClock() in ISO 8601 with milliseconds,
// e.g. "2023-11-14T22:13:20.123Z".
[[nodiscard]] std::string RecordTimeNow();

}  // namespace sk::sim
