#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/sdl/frame_pacer.h"

using sk::sdl::FramePacer;

// The limiter must wait by sleeping: a spinning loop would burn a core at any frame rate.
TEST(FramePacer, SleepsToTheTargetRateAndClampsStalls) {
    FramePacer pacer;
    (void)pacer.Wait(120);
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    float total = 0;
    constexpr int kFrames = 24;
    for (int i = 0; i < kFrames; ++i) total += pacer.Wait(120);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    EXPECT_GE(wall, (kFrames - 1) / 120.0);
    EXPECT_NEAR(total, wall, 0.02);  // the frame times add up to the time that passed
    EXPECT_LT(cpu, wall * 0.5);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FLOAT_EQ(pacer.Wait(120), 0.1f);
    float next = pacer.Wait(120);  // no catching up after the stall
    EXPECT_GT(next, 0.004f);
    EXPECT_LT(next, 0.05f);
}
