#pragma once
#include <cstdint>

namespace sk {

// Frame time as the game sees it. The front end measures and clamps the frame time once;
// everything else reads it from here. Game time is scaled time since start.
struct Time {
    float time = 0;               // scaled seconds since start
    float deltaTime = 0;          // scaled seconds of this frame
    float unscaledTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    int targetFrameRate = 120;    // asked of the front end's limiter
    int vSyncCount = 0;
};

}  // namespace sk
