// Labels rasterised on the label thread: what each frame shows while a label waits, the
// bound on how long it may wait, and how many labels the frame's own thread rasterises.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"

using namespace sk;
using sk::sdl::OffscreenRenderer;
using sk::sdl::TextRenderer;

namespace {

constexpr int kW = 240, kH = 120;

DrawList Labels(const std::vector<std::string>& texts) {
    DrawList list;
    list.screenSize = {kW, kH};
    for (size_t i = 0; i < texts.size(); ++i) {
        TextDraw t;
        t.text = texts[i];
        t.font = "ui";
        t.size = 36;
        t.color = {1, 1, 1, 1};
        t.outline = {0.2f, 0.1f, 0, 1};
        t.outlineSize = i % 2 ? 2.0f : 0.0f;
        // Labels stacked in rows of one screen.
        const float rows = static_cast<float>(texts.size());
        t.rect = {0, static_cast<float>(i) * kH / rows, kW, kH / rows};
        list.texts.push_back(t);
        DrawItem it;
        it.kind = DrawItem::Kind::Text;
        it.textIndex = static_cast<uint32_t>(i);
        list.items.push_back(it);
    }
    return list;
}

using Picture = std::vector<float>;

Picture Shot(OffscreenRenderer& r) {
    Picture p;
    p.reserve(static_cast<size_t>(kW * kH) * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Color c = r.PixelAt(x, y);
            p.insert(p.end(), {c.r, c.g, c.b});
        }
    return p;
}

struct LabelThread : ::testing::Test {
    void SetUp() override {
        exact = OffscreenRenderer::Create(kW, kH, &text);
        live = OffscreenRenderer::Create(kW, kH, &text);
        ASSERT_TRUE(exact && live);
        live->renderer().SetLabelThread(true);
    }
    // What the renderer without a label thread draws for these texts.
    Picture Exact(const std::vector<std::string>& texts) {
        exact->Render(Labels(texts));
        return Shot(*exact);
    }
    Picture Live(const std::vector<std::string>& texts) {
        live->Render(Labels(texts));
        return Shot(*live);
    }
    void WaitForThread() {
        for (int i = 0; i < 2000 && live->renderer().LabelThreadOutstanding() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(live->renderer().LabelThreadOutstanding(), 0u);
    }
    TextRenderer text;
    std::unique_ptr<OffscreenRenderer> exact, live;
};

// The thread held: a new label draws nothing and a changed one its old picture for
// labelLagFrames frames; in the next frame each is exact, rasterised in that frame.
TEST_F(LabelThread, AWaitingLabelShowsItsOldPictureAndIsExactAfterTheLag) {
    auto& r = live->renderer();
    ASSERT_EQ(r.labelLagFrames, 4);
    const Picture blank = Exact({});
    struct Step {
        std::vector<std::string> texts;
        Picture standIn;
    };
    const Step steps[] = {
        {{"120"}, blank},
        {{"4567"}, Exact({"120"})},
        {{"Well done!", "3"}, blank},  // another place: no old picture stands in
        {{"Well done!", "34"}, Exact({"Well done!", "3"})},
    };
    r.HoldLabelThread(true);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.texts.back());
        const uint64_t before = r.labelCounts().onFrameThread;
        const Picture want = Exact(s.texts);
        for (int f = 0; f < r.labelLagFrames; ++f) EXPECT_TRUE(Live(s.texts) == s.standIn) << "frame " << f;
        EXPECT_EQ(r.labelCounts().onFrameThread, before);
        EXPECT_TRUE(Live(s.texts) == want);
        EXPECT_GE(r.labelCounts().onFrameThread, before + 1);
        EXPECT_TRUE(Live(s.texts) == want);
    }
    EXPECT_EQ(r.labelCounts().onLabelThread, 0u);
}

// The thread running: a changed label is exact in the frame after its picture arrived,
// rasterised on the thread alone.
TEST_F(LabelThread, ALabelFromTheThreadIsExactOnceItArrives) {
    auto& r = live->renderer();
    for (const char* s : {"0", "25", "Find 5 items"}) {
        SCOPED_TRACE(s);
        const Picture before = Shot(*live);
        const Picture first = Live({s});
        const Picture want = Exact({s});
        EXPECT_TRUE(first == before || first == want);
        WaitForThread();
        EXPECT_TRUE(Live({s}) == want);
    }
    EXPECT_EQ(r.labelCounts().onFrameThread, 0u);
    EXPECT_EQ(r.labelCounts().onLabelThread, 3u);
    EXPECT_EQ(r.labelCounts().finishedLate, 0u);
}

// A dialog's worth of new labels costs the frame that shows them no rasterisation, and each is
// rasterised once; a screenshot frame finishes every waiting label.
TEST_F(LabelThread, ManyNewLabelsLeaveTheFrameAndAScreenshotIsExact) {
    auto& r = live->renderer();
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i) texts.push_back("Line " + std::to_string(i * 7));
    (void)Live(texts);
    EXPECT_EQ(r.labelCounts().onFrameThread, 0u);
    WaitForThread();
    EXPECT_TRUE(Live(texts) == Exact(texts));
    EXPECT_EQ(r.labelCounts().onLabelThread + r.labelCounts().onFrameThread, texts.size());

    r.HoldLabelThread(true);
    texts[3] = "Changed";
    texts.push_back("New");
    r.FinishLabelsNextFrame();
    EXPECT_TRUE(Live(texts) == Exact(texts));
    EXPECT_EQ(r.labelCounts().onFrameThread, 2u);
}

// A counter that changes every frame while the thread is held: its place never shows an old
// text for more than labelLagFrames frames in a row, the frame's own thread rasterises at
// most one label a frame, and the counts it passed over are never rasterised.
TEST_F(LabelThread, ACounterChangingEveryFrameIsNeverStaleLongerThanTheLag) {
    auto& r = live->renderer();
    r.HoldLabelThread(true);
    int stale = 0;
    for (int n = 100; n < 130; ++n) {
        const uint64_t before = r.labelCounts().onFrameThread;
        const bool right = Live({std::to_string(n)}) == Exact({std::to_string(n)});
        stale = right ? 0 : stale + 1;
        EXPECT_LE(stale, r.labelLagFrames) << n;
        EXPECT_LE(r.labelCounts().onFrameThread, before + 1) << n;
    }
    r.HoldLabelThread(false);
    WaitForThread();
    EXPECT_TRUE(Live({"129"}) == Exact({"129"}));
    WaitForThread();
    const auto& c = r.labelCounts();
    EXPECT_LE(c.onFrameThread + c.onLabelThread, 30u / static_cast<uint64_t>(r.labelLagFrames) + 2);
}

}  // namespace
