#pragma once
// Makes the ads manager and its units placeable by scene files.
void RegisterAdsComponents();
