#pragma once
// Penner's easing equations by their standard names, as pure functions on [0, 1]:
// Evaluate(e, 0) == 0 and Evaluate(e, 1) == 1 for every ease; the elastic and back eases
// overshoot in between. The default ease of every tween is OutQuad.
#include <cstdint>
#include <string_view>

namespace sk {

enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to [0, 1].
[[nodiscard]] float Evaluate(Ease ease, float t);
[[nodiscard]] std::string_view EaseName(Ease ease);
// By standard name ("OutBack"); false for an unknown name, leaving `out` unchanged.
[[nodiscard]] bool ParseEase(std::string_view name, Ease& out);

}  // namespace sk
