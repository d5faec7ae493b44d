#pragma once
// The level dashboard's routes: the page at "/", its figures as JSON under /api/figures, the
// live-update script; and the same page written once to a file (--report).
#include <filesystem>
#include <string>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace sk::devserver {

class RecordStore;
struct RecordFilter;

// Reads kind, event, q (text), version, from and to into `filter`; the error text when a
// bound is malformed, else empty.
[[nodiscard]] std::string ReadRecordFilter(const httplib::Request& req, RecordFilter& filter);

void InstallDashboard(httplib::Server& server, RecordStore& store);

// Writes the dashboard of every record in `store` as one self-contained page. Throws
// std::runtime_error with a readable message when the file cannot be written.
void WriteReport(RecordStore& store, const std::filesystem::path& file);

}  // namespace sk::devserver
