#pragma once
// Registers the component types of the level play (level controller, items, pan and zoom,
// lose dialog, tutorial, level-loading overlay) for reading from scenes and prefabs. Call
// once at start-up, before any scene loads.
void RegisterCoreComponents();
