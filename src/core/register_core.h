#pragma once
// Registers the game components of the level play, its catalogue and the screens it drives
// for reading from scenes and prefabs. Call once at start-up, before any scene loads.
void RegisterCoreComponents();
