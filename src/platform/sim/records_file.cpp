/*
 * Appends text lines to a file opened on demand and builds the time stamps such records carry.
 * Append opens the stream when it is closed, writes and flushes, and closes it again after a
 * failure so that the next call starts with a fresh open.
 */
#include "platform/sim/records_file.h"

#include <cstdio>
#include <system_error>

#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace sk::sim {

RecordsFile::RecordsFile(const std::filesystem::path& dataDir, std::string_view fileName)
    : path_(dataDir / "records" / std::string(fileName)) {}

bool RecordsFile::Append(std::string_view jsonLine) {
    if (!out_.is_open()) {
        std::error_code ec;
        std::filesystem::create_directories(path_.parent_path(), ec);
        out_.clear();
        out_.open(path_, std::ios::out | std::ios::app | std::ios::binary);
    }
    if (out_.is_open()) {
        out_ << jsonLine << '\n';
        // Flushing before the check makes a write error that buffering would hide show up in
        // good().
        out_.flush();
        if (out_.good()) {
            failing_ = false;
            return true;
        }
        out_.close();
    }
    // failing_ is cleared only by a successful append, so repeated failures log once.
    if (!failing_) LogError("Records: cannot append to " + path_.string() + "; records are being dropped");
    failing_ = true;
    return false;
}

std::string RecordTimeNow() {
    const DateTime t = GetClock().Utc();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
}

}  // namespace sk::sim
