#pragma once
// Registers the screen base's component types (AudioManager) for reading from scenes and
// prefabs. Call once at start-up, before any scene loads.
void RegisterUiComponents();
