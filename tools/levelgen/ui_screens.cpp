// Full-screen art (1080 x 1920, the canvas reference size) and the banner.
#include "ui_parts.h"

namespace levelgen {

namespace {

constexpr float kPi = 3.14159265f;

// Layers are painted back to front, so the order of the blocks decides what covers what. Shapes
// without an outline pass width 0 and shadow 0 explicitly, because Filled would otherwise add a 5
// px outline and a 0.3 shadow.
void Backdrop(Canvas& c, uint32_t top, uint32_t bottom) {
    const float W = float(c.Width()), H = float(c.Height());
    RoundBox(c, 0, 0, W, H, 0, Filled(Vertical(Hex(top), Hex(bottom), 0, H), {0, 0, 0, 0}, 0, 0));
    // Soft sun rays from the upper middle.
    for (int k = 0; k < 14; ++k) {
        // Rays start about 25.7 degrees apart and are 10 degrees wide, leaving gaps between them.
        // On a 1080 x 1920 canvas the farthest corner is about 1342 px from the centre, so a
        // length of 2200 hides the outer ends.
        const float a0 = k * 2 * kPi / 14, a1 = a0 + kPi / 18;
        Polygon(c, {W / 2, H * 0.36f, W / 2 + std::cos(a0) * 2200, H * 0.36f + std::sin(a0) * 2200, W / 2 + std::cos(a1) * 2200,
                    H * 0.36f + std::sin(a1) * 2200},
                Filled(Solid({1, 1, 1, 0.07f}), {0, 0, 0, 0}, 0, 0));
    }
    Disc(c, W / 2, H * 0.36f, 520, Filled(Radial({1, 1, 1, 0.35f}, {1, 1, 1, 0}, W / 2, H * 0.36f, 520), {0, 0, 0, 0}, 0, 0));
    // Rolling hills along the bottom.
    const uint32_t hills[] = {0xA5E37B, 0x7DCB5A, 0x5DB246};
    for (int i = 0; i < 3; ++i) {
        // Each hill peaks at y - 40, where its gradient also starts: 1342 for the first at H =
        // 1920. Later hills sit 154 px lower and overlap the earlier ones.
        const float y = H * (0.72f + i * 0.08f);
        c.DrawShape(0, y - 200, W, H, [=](float x, float yy) { return SdEllipse(x, yy, W * (0.2f + 0.3f * i), y + 260, W * 0.9f, 300); },
                    Filled(Vertical(Hex(hills[i]), Shade(Hex(hills[i]), 0.8f), y - 40, H), Hex(0x2F6B2A, 0.5f), 4, 0.15f));
    }
    for (int i = 0; i < 5; ++i) {
        const float cx = 120.0f + i * 230.0f, cy = 180.0f + (i % 2) * 140.0f;
        // Centres 48 px apart with radius 50 make the four discs merge into one cloud.
        for (int k = 0; k < 4; ++k)
            Disc(c, cx + (k - 1.5f) * 48, cy + (k % 2) * 14, 50, Filled(Solid(Hex(0xFFFFFF, 0.9f)), {0, 0, 0, 0}, 0, 0));
    }
    for (int i = 0; i < 26; ++i) {
        // Fixed multipliers scatter the stars identically on every run; i = 3 gives x = 111, y =
        // 651. At H = 1920, y stays below 1308, so even a 20 px star clears the hills.
        const float x = std::fmod(i * 397.0f, W), y = std::fmod(i * 613.0f, H * 0.65f) + 60;
        Star(c, x, y, 10.0f + (i % 3) * 5, Solid(Hex(0xFFFFFF, 0.8f)), {0, 0, 0, 0}, 0, 0);
    }
}

}  // namespace

// Each canvas is moved into the result, so its block must finish drawing before push_back.
std::vector<Sprite> PaintScreens() {
    std::vector<Sprite> out;
    {
        Canvas c(1080, 1920);
        Backdrop(c, 0x7FD1FF, 0xFFE9B8);
        out.push_back({"home_bg", std::move(c)});
    }
    {
        Canvas c(1080, 1920);
        Backdrop(c, 0x9B7BFF, 0xFFB8D9);
        // A big magnifier behind the title (the title itself is drawn by the caller).
        Disc(c, 540, 1100, 210, Filled(Solid(Hex(0xFFC94A)), Hex(0x6B4A00), 10, 0.35f));
        Disc(c, 540, 1100, 160, Filled(Radial(Hex(0xF3FCFF), Hex(0x8ED1F5), 490, 1040, 200), Hex(0x6B4A00), 6, 0));
        // The handle starts about 212 px from the lens centre, so its round end overlaps the gold
        // rim but not the glass. Move the box and the capsule together.
        c.DrawShape(600, 1150, 900, 1450, [](float x, float y) { return SdCapsule(x, y, 690, 1250, 820, 1380, 38); },
                    Filled(Vertical(Hex(0xB5651D), Hex(0x7A3E0E), 1250, 1400), Hex(0x3D2412), 8, 0.35f));
        Star(c, 540, 1100, 90, Radial(Hex(0xFFF6A8), Hex(0xFFB300), 520, 1080, 100), Hex(0x9A5B00), 6);
        c.DrawShape(420, 980, 520, 1060, [](float x, float y) { return SdEllipse(x, y, 470, 1020, 36, 20); },
                    Filled(Solid({1, 1, 1, 0.8f}), {0, 0, 0, 0}, 0, 0));
        out.push_back({"boot_screen", std::move(c)});
    }
    {
        Canvas c(800, 300);
        for (int side = 0; side < 2; ++side) {
            // d mirrors the tail: the notch falls at x = 50 on the left and 750 on the right. The
            // band drawn later covers the inner 70 px of each tail.
            const float x = side == 0 ? 0.0f : 800.0f, d = side == 0 ? 1.0f : -1.0f;
            Polygon(c, {x, 120, x + d * 150, 120, x + d * 150, 270, x, 270, x + d * 50, 195}, Filled(Solid(Hex(0xC92A2A)), Hex(0x5C1010), 5, 0.3f));
        }
        RoundBox(c, 80, 110, 720, 260, 30, Filled(Vertical(Hex(0xFF6B6B), Hex(0xC92A2A), 110, 260), Hex(0x5C1010), 6, 0.35f));
        Gloss(c, 100, 118, 700, 170, 20);
        // Crown on top.
        Polygon(c, {300, 110, 320, 20, 370, 70, 400, 8, 430, 70, 480, 20, 500, 110},
                Filled(Vertical(Hex(0xFFF3B0), Hex(0xFFB300), 8, 110), Hex(0x7A4A00), 5, 0.3f));
        // The exact float comparison works because x takes the same literal values. The middle
        // jewel sits higher to follow the taller spike.
        for (float x : {320.0f, 400.0f, 480.0f}) Disc(c, x, x == 400.0f ? 14.0f : 24.0f, 11, Filled(Solid(Hex(0xFF6B9A)), Hex(0x7A4A00), 3, 0));
        Star(c, 150, 80, 34, Solid(Hex(0xFFE066)), Hex(0x7A4A00), 4);
        Star(c, 650, 80, 34, Solid(Hex(0xFFE066)), Hex(0x7A4A00), 4);
        // The band runs from 80 to 720; its words keep 10 px more off the ends.
        out.push_back({"level_cleared", std::move(c), {0, 0, 0, 0}, {90, 90}});
    }
    return out;
}

}  // namespace levelgen
