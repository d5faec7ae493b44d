#pragma once
// Registers the level catalogue (ConfigNew) and the catalogue manager (ConfigManager) for
// reading from scenes and prefabs. Call once at start-up, before any scene loads.
void RegisterDataComponents();
