#pragma once
// Registers the HUD's component types (strip, track, pools, effects) for scenes and prefabs.
// Call once at start-up after the level play's registration, before any scene loads.
void RegisterHudComponents();
