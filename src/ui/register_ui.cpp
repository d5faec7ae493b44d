/*
 * Maps the type name "AudioManager" in scenes and prefabs to its class.
 */
#include "ui/register_ui.h"

#include "platform/scene/prefab.h"
#include "ui/audio_manager.h"

void RegisterUiComponents() { sk::RegisterPlainComponentType<AudioManager>("AudioManager"); }
