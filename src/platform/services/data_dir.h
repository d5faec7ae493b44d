#pragma once
// Where user data lives: preferences, caches, local records.
#include <filesystem>
#include <optional>
#include <string>

namespace sk {

// `explicitDir` (--data-dir) when not empty, else $XDG_DATA_HOME/seekling when that is an
// absolute path, else $HOME/.local/share/seekling. The directory is created. nullopt with
// `error` set when there is no usable location or it cannot be created.
[[nodiscard]] std::optional<std::filesystem::path> ResolveDataDir(const std::filesystem::path& explicitDir,
                                                                  std::string& error);

}  // namespace sk
