#pragma once
#include <filesystem>

namespace sk::app {
// Registers every component type the game's scenes use and connects the game's parts that
// meet only through hooks (language id for telemetry, the button sound for the language
// list). Call once, after the services are published and before the boot scene loads.
void SetUpGame(const std::filesystem::path& contentRoot);
}  // namespace sk::app
