// Generators for the non-level content.
#pragma once

#include <string>

namespace levelgen {

// UI sprites under UI/, their manifest UI/ui.json, and the prefabs that show
// them (Resources/ItemTargetCircle.prefab, Resources/Mascot.prefab).
void WriteUiArt(const std::string& contentRoot);

// One WAV per sound cue under Audio/, music under Audio/Music/.
void WriteAudio(const std::string& contentRoot);

}  // namespace levelgen
