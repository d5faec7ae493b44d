#pragma once
// Registers the prefab component types of the rating and feedback dialogs
// ("DialogRate", "BtnStar", "DialogContact"). Safe to call more than once.
void RegisterDialogComponents();
