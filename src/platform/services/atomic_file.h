#pragma once
// Whole-file writes that a crash cannot leave half done.
#include <filesystem>
#include <string>
#include <string_view>

namespace sk {

// Writes `bytes` to a temporary file beside `path`, syncs it, renames it over `path` and
// syncs the directory. Creates missing parent directories. False (with `error` set) on failure,
// in which case `path` is untouched.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

}  // namespace sk
