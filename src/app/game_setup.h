#pragma once
#include <filesystem>

namespace sk::app {
// Registers every component type the game's scenes use and tells the parts that read bundled
// content where it is. Call once, after the services are published and before the boot
// scene loads.
void SetUpGame(const std::filesystem::path& contentRoot);
}  // namespace sk::app
