// The level catalogue (remote asset and built-in copy) and the font table.
#pragma once

#include <string>

namespace levelgen {

// Writes Assets/Resources_moved/ConfigNew_remote.prefab and
// Resources/ConfigNew_builtin.prefab with levels psb 1..count in theme 0.
void WriteCatalogue(const std::string& contentRoot, int count);

// Writes Fonts/fonts.json; throws when a listed system font file is missing.
void WriteFonts(const std::string& contentRoot);

}  // namespace levelgen
