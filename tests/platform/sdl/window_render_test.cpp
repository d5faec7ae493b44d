/*
 * Draws one small scene twice, through an SDL window and through an offscreen renderer, saves both
 * as PNG files and compares them with known colours and with each other. TestScene builds the
 * picture, kExpected holds sample points in it, and At and CheckShot read those points back from a
 * loaded image. Without a display the test starts its own binary again under xvfb-run and judges
 * it by the exit status. The text metrics, texture sink and keep-pixels settings are made before
 * the scene exists and undone after it is gone.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"
#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "platform/sdl/window.h"

namespace fs = std::filesystem;
using namespace sk;

namespace {

// A canvas with a plain red panel (upper left), a four-colour texture (lower right), a white
// label on a black bar (middle) and a half-transparent blue image over the green backdrop.
struct TestScene {
    // Declared before quads, so the engine is destroyed last, after this struct's own reference to
    // the texture has gone.
    Engine engine;
    TexturePtr quads;
    explicit TestScene(Vec2 screen) {
        engine.SetScreenSize(screen);
        Scene* scene = engine.scenes.CreateScene("Render");
        Node* canvas = scene->root().CreateChild("Canvas");
        canvas->AddComponent<Canvas>();
        auto image = [&](const char* name, Vec2 pos, Vec2 size, Color c) {
            Node* n = canvas->CreateChild(name);
            n->anchoredPosition = pos;  // canvas units from the centre, y up
            n->sizeDelta = size;
            auto* img = n->AddComponent<Image>();
            img->color = c;
            return img;
        };
        // The expected colours need Backdrop beneath the other images and Label above Bar, so the
        // order of creation matters here.
        image("Backdrop", {0, 0}, {1080, 1920}, {0, 0.5f, 0, 1});
        image("Red", {-270, 480}, {400, 400}, {1, 0, 0, 1});
        std::vector<uint8_t> px(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = &px[static_cast<size_t>(y * 64 + x) * 4];
                // Texel (40, 10) has right set and bottom clear, which gives (255, 0, 0), the red
                // quarter. Both set give yellow and neither gives blue, so a flipped or mirrored
                // texture fails the colour samples.
                bool right = x >= 32, bottom = y >= 32;  // texture rows run downwards
                p[0] = right ? 255 : 0;
                p[1] = bottom ? 255 : 0;
                p[2] = (!right && !bottom) ? 255 : 0;
                p[3] = 255;
            }
        quads = CreateTexture("quads", 64, 64, std::move(px));
        auto sprite = std::make_shared<Sprite>();
        sprite->name = "test/quads.png";
        sprite->texture = quads;
        sprite->region = {0, 0, 64, 64};
        image("Quads", {270, -480}, {400, 400}, {1, 1, 1, 1})->sprite = SpriteCache::Get().Add(sprite);
        image("Bar", {0, 0}, {1000, 160}, {0, 0, 0, 1});
        Node* label = canvas->CreateChild("Label");
        label->sizeDelta = {1000, 160};
        auto* text = label->AddComponent<Text>();
        text->text = "SEEKLING";
        text->fontSize = 100;
        text->color = {1, 1, 1, 1};
        image("Glass", {270, 480}, {400, 400}, {0, 0, 1, 0.5f});
        engine.Step(1.0f / 60, InputFrame{});
    }
};

struct Expect {
    const char* what;
    float cx, cy;  // canvas units from the centre, y up
    Color color;
};
// Quads spans x 70 to 470 and y -680 to -280, so its four points sit in the middle of the
// quarters, well away from the seams. The glass colour is the half-and-half blend 0.5 * (0, 0, 1)
// + 0.5 * (0, 0.5, 0) = (0, 0.25, 0.5). The bar's left edge is at -500, so -480 lies just inside
// it.
const Expect kExpected[] = {
    {"red panel", -270, 480, {1, 0, 0, 1}},
    {"texture upper left (blue)", 170, -380, {0, 0, 1, 1}},
    {"texture upper right (red)", 370, -380, {1, 0, 0, 1}},
    {"texture lower left (green)", 170, -580, {0, 1, 0, 1}},
    {"texture lower right (yellow)", 370, -580, {1, 1, 0, 1}},
    {"backdrop", -400, -800, {0, 0.5f, 0, 1}},
    {"blue glass over the backdrop", 270, 480, {0, 0.25f, 0.5f, 1}},
    {"label bar beside the text", -480, 0, {0, 0, 0, 1}},
};

// Reads one pixel whatever the surface's format, as the two PNG files need not load with the same
// one. The point must lie inside the surface, since nothing is checked here. Alpha is ignored and
// returned as 1.
Color At(SDL_Surface* s, int x, int y) {
    uint32_t v = 0;
    // Rows are found by pitch, which counts bytes and may include padding, so width times pixel
    // size would not do.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    uint8_t r, g, b, a;
    SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}

void CheckShot(SDL_Surface* shot, const char* path) {
    SCOPED_TRACE(path);
    const float k = static_cast<float>(shot->h) / Engine::kReferenceHeight;
    for (const Expect& e : kExpected) {
        SCOPED_TRACE(e.what);
        // Canvas units become pixels from the top left, with y turned over. If the reference
        // height is 1920, a shot of 540x960 has k = 0.5 and the red panel's centre (-270, 480)
        // lands on pixel (135, 240).
        int x = static_cast<int>(static_cast<float>(shot->w) * 0.5f + e.cx * k);
        int y = static_cast<int>(static_cast<float>(shot->h) * 0.5f - e.cy * k);
        Color c = At(shot, x, y);
        // 0.04 is about 10 of 255 levels, enough for rounding in blending and in the PNG's 8-bit
        // channels.
        EXPECT_NEAR(c.r, e.color.r, 0.04f);
        EXPECT_NEAR(c.g, e.color.g, 0.04f);
        EXPECT_NEAR(c.b, e.color.b, 0.04f);
    }
    // The label: white pixels in the bar's middle, where only the text is white.
    int white = 0;
    // In a 540x960 shot this covers columns 135 to 404 and rows 470 to 489, 5400 pixels in all, of
    // which more than 200 must be white.
    for (int x = shot->w / 4; x < shot->w * 3 / 4; ++x)
        for (int y = shot->h / 2 - 10; y < shot->h / 2 + 10; ++y) {
            Color c = At(shot, x, y);
            if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++white;
        }
    EXPECT_GT(white, 200);
}

// Set in the command line of the second run, so that a run under xvfb-run can't start yet another
// one.
bool UnderXvfb() { return std::getenv("SK_UNDER_XVFB") != nullptr; }

// ctest runs this without a display: the test then runs itself again under xvfb-run.
TEST(WindowRender, ScreenshotShowsTheSceneAndMatchesTheOffscreenPath) {
    if (!std::getenv("DISPLAY") && !UnderXvfb()) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no display and no xvfb-run";
        // The filter limits the second run to this one test, and -a lets xvfb-run pick a free
        // display number, so parallel runs don't collide.
        std::string cmd = "SK_UNDER_XVFB=1 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                          fs::read_symlink("/proc/self/exe").string() +
                          " --gtest_filter=WindowRender.ScreenshotShowsTheSceneAndMatchesTheOffscreenPath";
        int status = std::system(cmd.c_str());
        // WEXITSTATUS means something only after a normal exit, so that is asserted first. The
        // second run's failed checks arrive here as a non-zero status.
        ASSERT_TRUE(WIFEXITED(status)) << cmd;
        EXPECT_EQ(WEXITSTATUS(status), 0) << cmd;
        return;
    }
    // The process id keeps test runs at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("sk_render_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    sdl::TextRenderer text;
    SetTextMetrics(&text);
    sdl::WindowOptions options;
    options.screenshotDir = dir.string();
    auto window = sdl::Window::Create(options, &text);
    ASSERT_TRUE(window) << "no window under " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "?");
    SetKeepTexturePixels(true);  // the offscreen renderer below uploads the same texture
    SetTextureSink(&window->renderer());
    InputFrame input;
    window->PollInput(input);
    const Vec2 view = window->viewSize();
    EXPECT_EQ(view, (Vec2{540, 960}));
    {
        TestScene scene(view);
        DrawList list;
        for (int frame = 0; frame < 3; ++frame) {
            window->PollInput(input);
            scene.engine.Step(1.0f / 60, input);
            scene.engine.BuildDrawList(list);
            window->Render(list);
            // The shot is taken between Render and Present, because SDL treats the back buffer's
            // content as undefined once it has been presented.
            if (frame == 2) {
                ASSERT_TRUE(window->Screenshot((dir / "window.png").string()));
                // The small texture and the label were drawn from a shared page.
                EXPECT_EQ(window->renderer().PageCount(), 1u);
            }
            window->Present();
            (void)window->WaitNextFrame(scene.engine.time.targetFrameRate);
        }
        // The same size as the window's view and the draw list left by the third frame, so the two
        // pictures can be compared pixel by pixel.
        auto off = sdl::OffscreenRenderer::Create(static_cast<int>(view.x), static_cast<int>(view.y), &text);
        ASSERT_TRUE(off);
        // The texture sink is the window's renderer, so this second renderer is given the texture
        // by hand.
        ASSERT_TRUE(off->renderer().Upload(*scene.quads));
        ASSERT_TRUE(off->RenderToPng(list, (dir / "offscreen.png").string()));

        sdl::SurfacePtr a(IMG_Load((dir / "window.png").string().c_str()));
        sdl::SurfacePtr b(IMG_Load((dir / "offscreen.png").string().c_str()));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->w, 540);
        EXPECT_EQ(a->h, 960);
        EXPECT_EQ(b->w, a->w);
        EXPECT_EQ(b->h, a->h);
        CheckShot(a.get(), "window");
        CheckShot(b.get(), "offscreen");
        // Same picture: nearly every pixel within a few levels.
        int off_ = 0;
        for (int y = 0; y < a->h; y += 3)
            for (int x = 0; x < a->w; x += 3) {
                Color p = At(a.get(), x, y), q = At(b.get(), x, y);
                if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.1f) ++off_;
            }
        // Sampling every third pixel both ways gives 180 * 320 = 57600 samples, so fewer than 576
        // may differ by more than 0.1 summed over the three channels.
        EXPECT_LT(off_, (a->w / 3) * (a->h / 3) / 100) << "pixels that differ between window and offscreen";
        // The directory named by the variable must already exist, as copy_file doesn't create it.
        // The copy has to come before remove_all below.
        if (const char* keep = std::getenv("SK_KEEP_SHOTS")) {
            fs::copy_file(dir / "window.png", fs::path(keep) / "window.png", fs::copy_options::overwrite_existing);
            fs::copy_file(dir / "offscreen.png", fs::path(keep) / "offscreen.png", fs::copy_options::overwrite_existing);
        }
    }
    // The sink points into the window, so it is cleared before the window is destroyed.
    SetTextureSink(nullptr);
    SetTextMetrics(nullptr);
    SetKeepTexturePixels(false);
    window.reset();
    fs::remove_all(dir);
}

}  // namespace
