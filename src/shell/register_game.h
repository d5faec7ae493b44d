#pragma once
// Registers every component type the game's scenes and prefabs use (idempotent).
void RegisterGameComponents();
