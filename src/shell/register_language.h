#pragma once
// Makes DialogLanguage and LanguageItem readable (and writable) in prefabs and scenes. Call
// once at start-up, before any content loads.
//
// Prefab members (paths are relative to the component's object, "A/B"):
//   DialogLanguage  languageItems (array of paths, in the order of their codes), localTargets
//   LanguageItem    lbLanguage (path of its Text), selectImage (path of the selection mark)
void RegisterLanguageComponents();
