#pragma once
// Frame-stepped value animations of the level flow (fades, fills, moves), run as routines
// owned by a node so that they end with it.
#include <functional>

#include "platform/routine/routine.h"
#include "platform/scene/node.h"

enum class AnimEase { Linear, OutQuad, InBack, OutBack, InCirc };

[[nodiscard]] float ApplyEase(AnimEase ease, float t);

// Calls apply(eased progress) once at once with 0 and then once per frame until 1 is
// applied after `duration` game seconds. apply returns false when its target is gone, which
// ends the animation.
[[nodiscard]] sk::Routine Animate(float duration, AnimEase ease, std::function<bool(float)> apply);

// Starts Animate owned by `owner` (nothing when the owner is gone).
void StartAnim(sk::Node* owner, float duration, AnimEase ease, std::function<bool(float)> apply);
