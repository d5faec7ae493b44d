#pragma once
// Registers the shell's component types for prefabs (screens, dialogs, level list, debug aids).
void RegisterShellComponents();
