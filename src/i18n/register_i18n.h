#pragma once
// Makes LocalTarget, Translatable, FixTextWidth, DialogLanguage and LanguageItem readable
// (and writable) in prefabs and scenes. Call once at start-up, before any content loads.
//
// Prefab members (paths are relative to the component's object, "A/B"):
//   LocalTarget     keyCode (required), textTarget, textTargetPro (paths of Text labels)
//   Translatable    localTargets (array of paths to LocalTargets)
//   FixTextWidth    width (required, canvas units)
//   DialogLanguage  languageItems (array of paths, in the order of their codes), localTargets
//   LanguageItem    lbLanguage (path of its Text), selectImage (path of the selection mark)
void RegisterI18nComponents();
