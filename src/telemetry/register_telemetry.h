#pragma once
// Makes the event hub, the game-log sender and the push listener placeable by scene files.
void RegisterTelemetryComponents();
