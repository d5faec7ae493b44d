#pragma once
// The studio backend: records in a PostgreSQL table, through libpq.
#include <memory>
#include <string>

#include "record_store.h"

namespace sk::devserver {

// `address` is a postgresql:// (or postgres://) connection address. Creates the table when
// missing. Throws std::runtime_error, without the password, when the database cannot be reached.
[[nodiscard]] std::unique_ptr<RecordStore> OpenPostgresStore(const std::string& address,
                                                             const BatchSettings& batching);

}  // namespace sk::devserver
