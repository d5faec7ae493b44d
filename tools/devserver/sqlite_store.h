#pragma once
// The embedded backend: records in one SQLite file (WAL, synchronous=FULL).
#include <filesystem>
#include <memory>

#include "record_store.h"

namespace sk::devserver {

[[nodiscard]] std::unique_ptr<RecordStore> OpenSqliteStore(const std::filesystem::path& file,
                                                           const BatchSettings& batching);

}  // namespace sk::devserver
