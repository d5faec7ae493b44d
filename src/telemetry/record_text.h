#pragma once
// Helpers shared by the record builders (kept free of the JSON library's header).
#include <string>

// The record as it may appear in a console line: the device number, an identifier, is
// replaced by "***". Text that is not a JSON object comes back unchanged.
[[nodiscard]] std::string RedactRecordForLog(const std::string& json);

#include <vector>

#include "telemetry/level_facts.h"

// The in-group indices of the collected items of `group`, in item order, joined by ","
// ("" when none): the bout record's "findObject".
[[nodiscard]] std::string BuildFindObject(const std::vector<LevelItemFact>& items, int group);
