#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store.h"
#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "support/uploading_sink.h"

using namespace sk;
namespace fs = std::filesystem;

namespace {

struct LoaderFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("sk_loader_" + std::to_string(::getpid()));
    Engine engine;
    std::unique_ptr<AssetStore> store;
    std::unique_ptr<AssetLoader> loader;
    Node* canvas = nullptr;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "content" / "UI");
        Png("UI/red.png", 8, 4, 0xff0000ff);
        Png("UI/atlas.png", 16, 16, 0x00ff00ff);
        AssetStoreOptions o;
        o.contentRoot = root / "content";
        o.dataDir = root / "data";
        o.inThread = true;
        store = std::make_unique<AssetStore>(o, nullptr);
        loader = std::make_unique<AssetLoader>(*store);
        canvas = engine.scenes.CreateScene("T")->root().CreateChild("Canvas");
        canvas->AddComponent<Canvas>();
        engine.AddFrameHook([this](float) {
            store->Pump();
            loader->Pump();
        });
    }
    void TearDown() override {
        loader.reset();
        store.reset();
        SpriteCache::Get().Clear();
        fs::remove_all(root);
    }
    void Png(const std::string& rel, int w, int h, uint32_t rgba) {
        std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = static_cast<uint8_t>(rgba >> 24);
            px[i + 1] = static_cast<uint8_t>(rgba >> 16);
            px[i + 2] = static_cast<uint8_t>(rgba >> 8);
            px[i + 3] = static_cast<uint8_t>(rgba);
        }
        fs::create_directories((root / "content" / rel).parent_path());
        ASSERT_TRUE(stbi_write_png((root / "content" / rel).c_str(), w, h, 4, px.data(), w * 4));
    }
    void File(const std::string& rel, const std::string& text) {
        fs::create_directories((root / "content" / rel).parent_path());
        std::ofstream(root / "content" / rel) << text;
    }
    // Runs frames until the completion arrived (or 200 frames).
    AssetHandle Instantiate(const std::string& address, Ref<Node> parent) {
        AssetHandle got;
        bool done = false;
        loader->InstantiateAsync(address, parent, [&](const AssetHandle& h) {
            got = h;
            done = true;
        });
        Until([&] { return done; });
        EXPECT_TRUE(done) << address;
        return got;
    }
    // The store reads in-thread, at each frame's hand-over: frames go on until it has
    // answered (a chain of loads takes one frame a step; the bound ends one that never does).
    void Until(const std::function<bool()>& ready) {
        for (int i = 0; i < 200 && !ready(); ++i) engine.Step(1.0f / 60, {});
    }
};

const char* kButton = R"({"format":1,"root":{"name":"Button","rect":{"size":[80,40]},
  "components":[{"type":"Image","sprite":"UI/red.png"}],
  "children":[{"name":"Icon","components":[{"type":"Image","sprite":"UI/atlas.png#4,4,8,8"}]}]}})";

}  // namespace

TEST_F(LoaderFixture, InstantiatesUnderTheParentWithSharedSprites) {
    File("Resources/Prefabs/Button.prefab", kButton);
    AssetHandle h = Instantiate("Prefabs/Button", canvas);
    ASSERT_TRUE(h.succeeded) << h.error;
    Node* b = h.result.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent(), canvas);
    auto* img = b->GetComponent<Image>();
    ASSERT_TRUE(img->sprite && img->sprite->texture);
    EXPECT_EQ(img->sprite->texture->width, 8);
    EXPECT_EQ(b->Find("Icon")->GetComponent<Image>()->sprite->region, (Rect{4, 4, 8, 8}));
    // A second instance shows the very same sprite objects.
    AssetHandle h2 = Instantiate("Prefabs/Button", canvas);
    ASSERT_TRUE(h2.succeeded);
    EXPECT_EQ(h2.result->GetComponent<Image>()->sprite, img->sprite);
    EXPECT_EQ(loader->instanceCount(), 2u);
    EXPECT_TRUE(loader->ReleaseInstance(h2.result.get()));
    engine.Step(1.0f / 60, {});
    EXPECT_EQ(h2.result.get(), nullptr);
}

TEST_F(LoaderFixture, NestedPrefabsTakeOverridesAndAddChildren) {
    File("Resources/Prefabs/Button.prefab", kButton);
    File("Scenes/Main.scene", R"({"format":1,"root":{"name":"Main","children":[
        {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
          {"prefab":"Prefabs/Button","name":"Play","rect":{"pos":[10,20]},"active":false,
           "children":[{"name":"Badge"}]}]}]}})");
    std::unique_ptr<Node> tree;
    std::string err = "pending";
    loader->LoadSceneTree("Main", [&](std::unique_ptr<Node> t, std::string e) {
        tree = std::move(t);
        err = e;
    });
    Until([&] { return err != "pending"; });
    ASSERT_TRUE(tree) << err;
    Node* play = tree->Find("Canvas/Play");
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->activeSelf());
    EXPECT_EQ(play->anchoredPosition, (Vec2{10, 20}));
    EXPECT_EQ(play->sizeDelta, (Vec2{80, 40})) << "members not overridden come from the prefab";
    EXPECT_NE(play->Find("Icon"), nullptr);
    EXPECT_NE(play->Find("Badge"), nullptr);
}

TEST_F(LoaderFixture, FailuresBuildNothingAndSayWhy) {
    struct Case {
        const char* name;
        const char* file;   // written as Resources/<name>.prefab; null: not written
        const char* want;   // in the error
    } cases[] = {
        {"Missing", nullptr, "Missing"},
        {"BadJson", "{nope", "Resources/BadJson.prefab"},
        {"NoImage", R"({"format":1,"root":{"components":[{"type":"Image","sprite":"UI/none.png"}]}})", "UI/none.png"},
        {"OutsideImage", R"({"format":1,"root":{"components":[{"type":"Image","sprite":"UI/red.png#4,0,8,4"}]}})", "outside its image"},
        {"Loop", R"({"format":1,"root":{"children":[{"prefab":"Loop"}]}})", "refers back to itself"},
        {"BadChild", R"({"format":1,"root":{"children":[{"prefab":"Missing2"}]}})", "Missing2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) File(std::string("Resources/") + c.name + ".prefab", c.file);
        size_t before = canvas->childCount();
        AssetHandle h = Instantiate(c.name, canvas);
        EXPECT_FALSE(h.succeeded);
        EXPECT_NE(h.error.find(c.want), std::string::npos) << h.error;
        EXPECT_EQ(canvas->childCount(), before);
    }
}

TEST_F(LoaderFixture, ParentGoneBeforeCompletionFailsCleanly) {
    File("Resources/Prefabs/Button.prefab", kButton);
    Node* holder = canvas->CreateChild("Holder");
    bool done = false;
    AssetHandle got;
    loader->InstantiateAsync("Prefabs/Button", holder, [&](const AssetHandle& h) {
        got = h;
        done = true;
    });
    holder->Destroy();
    Until([&] { return done; });
    ASSERT_TRUE(done);
    EXPECT_FALSE(got.succeeded);
    EXPECT_NE(got.error.find("parent"), std::string::npos);
}

TEST_F(LoaderFixture, BackgroundLoadsSurviveUnloadUntilUsed) {
    File("Resources/Prefabs/Button.prefab", kButton);
    File("Resources/Other.prefab", R"({"format":1,"root":{"name":"O"}})");
    bool warmed = false;
    loader->LoadAsync("Prefabs/Button", [&](const AssetHandle& h) { warmed = h.succeeded; });
    AssetHandle other = Instantiate("Other", canvas);
    Until([&] { return warmed; });
    ASSERT_TRUE(warmed);
    ASSERT_TRUE(loader->ReleaseInstance(other.result.get()));
    engine.Step(1.0f / 60, {});
    loader->UnloadUnusedAssets();
    EXPECT_EQ(loader->loadedPrefabCount(), 1u) << "the warmed prefab stays, the released one goes";
    EXPECT_NE(SpriteCache::Get().Find("UI/red.png"), nullptr);
}

// An asset whose image is already loaded while another of its images is still being read: an
// unload in between (a level left meanwhile) must not take the first image from under it.
TEST_F(LoaderFixture, ImagesFoundLoadedStayWhileTheRestArrive) {
    File("Resources/Prefabs/Button.prefab", kButton);
    bool warmed = false;
    loader->LoadSprite("UI/red.png", [&](SpritePtr s, const std::string&) { warmed = s != nullptr; });
    Until([&] { return warmed; });
    ASSERT_TRUE(warmed);
    ASSERT_NE(SpriteCache::Get().FindTexture("UI/red.png"), nullptr);

    AssetHandle got;
    bool done = false;
    loader->InstantiateAsync("Prefabs/Button", canvas, [&](const AssetHandle& h) {
        got = h;
        done = true;
    });
    // The prefab arrives and asks for its images: red is in the cache, the atlas is read.
    ASSERT_TRUE(store->WaitForWorker(5.0));
    store->Pump();
    ASSERT_FALSE(done);
    ASSERT_EQ(SpriteCache::Get().FindTexture("UI/atlas.png"), nullptr);
    loader->UnloadUnusedAssets();  // nothing in the scene uses red: only the cache held it
    Until([&] { return done; });
    ASSERT_TRUE(got.succeeded) << got.error;
    const SpritePtr& red = got.result->GetComponent<Image>()->sprite;
    ASSERT_TRUE(red && red->texture);
    EXPECT_EQ(red->texture->width, 8);
}

// What resolution each image of a prefab needs when its root shows at 0.5 px per unit.
TEST(ImageResolutions, FixedImagesNeedTheirSizeOnScreenOtherUsesKeepEveryPixel) {
    const nlohmann::json prefab = nlohmann::json::parse(R"({"format":1,"root":{"name":"L","children":[
      {"name":"bg","rect":{"size":[2400,1600]},"components":[{"type":"Image","sprite":"L/pic.jpg"}],
       "children":[
         {"name":"item","rect":{"size":[100,50]},"components":[{"type":"Image","sprite":"L/atlas.png#0,0,200,100"}]},
         {"name":"big","rect":{"size":[100,100],"scale":[3,3]},
          "components":[{"type":"Image","sprite":"L/atlas.png#200,0,100,100"}]}]},
      {"name":"stretched","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]},
       "components":[{"type":"Image","sprite":"L/stretch.png"}]},
      {"name":"panel","rect":{"size":[50,50]},"components":[{"type":"Image","imageType":"sliced","sprite":"L/panel.png"}]},
      {"name":"fx","components":[{"type":"ParticleSystem","sprite":"L/spark.png"}]},
      {"name":"sized","rect":{"size":[40,40]},"components":[{"type":"Image","sprite":"L/spark.png"}]}
    ]}})");
    const auto r = AssetLoader::ImageResolutions(prefab, 0.5f);
    ASSERT_EQ(r.count("L/pic.jpg"), 1u);
    // The whole picture covers 1200 x 800 px; the atlas's largest need is 100 texels shown
    // at 3 x 100 x 0.5 = 150 px (1.5: kept whole) over 200 texels at 50 px (0.25).
    EXPECT_EQ(r.at("L/pic.jpg").coverWidth, 1200);
    EXPECT_EQ(r.at("L/pic.jpg").coverHeight, 800);
    EXPECT_FALSE(r.at("L/pic.jpg").KeepsAll());
    EXPECT_TRUE(r.at("L/atlas.png").KeepsAll());
    EXPECT_TRUE(r.at("L/stretch.png").KeepsAll()) << "sized by its parent";
    EXPECT_TRUE(r.at("L/panel.png").KeepsAll()) << "sliced borders are drawn texel for texel";
    EXPECT_TRUE(r.at("L/spark.png").KeepsAll()) << "a particle's size is not the node's";
    EXPECT_TRUE(AssetLoader::ImageResolutions(prefab, 0).at("L/pic.jpg").KeepsAll());
}

// A prefab instantiated under a parent drawn small keeps its picture at the size it shows
// at the largest zoom; the sprite keeps its logical region and the instance its layout.
TEST_F(LoaderFixture, AnInstanceShownSmallKeepsItsPictureAtTheSizeThatShows) {
    Png("UI/wide.png", 400, 200, 0x2040a0ff);
    File("Resources/Pic.prefab", R"({"format":1,"root":{"name":"P","rect":{"size":[400,200]},
      "components":[{"type":"Image","sprite":"UI/wide.png"}]}})");
    Node* small = canvas->CreateChild("Small");
    small->localScale = {0.1f, 0.1f, 1};
    engine.Step(1.0f / 60, {});
    AssetHandle got;
    bool done = false;
    // 0.1 (the canvas at 1920 px is 1) x 2.5 zoom: 400 x 200 units show as 100 x 50 px.
    loader->InstantiateAsync("Pic", small, [&](const AssetHandle& h) {
        got = h;
        done = true;
    }, 2.5f);
    Until([&] { return done; });
    ASSERT_TRUE(got.succeeded) << got.error;
    const SpritePtr& s = got.result->GetComponent<Image>()->sprite;
    ASSERT_TRUE(s && s->texture);
    EXPECT_EQ(s->texture->width, 400);
    EXPECT_EQ(s->texture->height, 200);
    EXPECT_EQ(s->texture->pixelWidth, 100);
    EXPECT_EQ(s->texture->pixelHeight, 50);
    EXPECT_EQ(s->region, (Rect{0, 0, 400, 200}));
    EXPECT_EQ(got.result->rect().width, 400);
}

TEST_F(LoaderFixture, APrefetchReadsTheFilesButKeepsNoTexture) {
    File("Resources/Prefabs/Button.prefab", kButton);
    const TextureCount before = LiveTextures();
    AssetHandle got;
    bool done = false;
    loader->PrefetchAsync("Prefabs/Button", [&](const AssetHandle& h) {
        got = h;
        done = true;
    });
    Until([&] { return done; });
    EXPECT_TRUE(got.succeeded) << got.error;
    EXPECT_EQ(LiveTextures().textures, before.textures);
    EXPECT_EQ(SpriteCache::Get().FindTexture("UI/red.png"), nullptr);
    EXPECT_EQ(loader->loadedPrefabCount(), 0u);

    done = false;
    loader->PrefetchAsync("Prefabs/Missing", [&](const AssetHandle& h) {
        got = h;
        done = true;
    });
    Until([&] { return done; });
    EXPECT_FALSE(got.succeeded);
    EXPECT_NE(got.error.find("not found"), std::string::npos) << got.error;
}

// An instance is built only once the renderer has its textures, its own and those of the
// prefabs it places, on the GPU: until then the parent stays empty and nothing completes (an
// unload meanwhile keeps the loaded prefab). A renderer with nothing on its way changes
// nothing: the instance completes in the same frame as without one.
TEST_F(LoaderFixture, AnInstanceWaitsUntilItsTexturesAreOnTheGpu) {
    File("Resources/Prefabs/Button.prefab", kButton);
    File("Resources/Prefabs/Panel.prefab", R"({"format":1,"root":{"name":"Panel",
      "components":[{"type":"Image","sprite":"UI/blue.png"}],
      "children":[{"prefab":"Prefabs/Button","name":"Ok"}]}})");
    Png("UI/blue.png", 4, 4, 0x0000ffff);
    int framesWithoutSink = -1;
    // The texture still on the way: none without a renderer (null), none with one (""), the
    // panel's own, the nested button's.
    for (const char* uploading : {static_cast<const char*>(nullptr), "", "blue", "atlas"}) {
        SCOPED_TRACE(uploading ? uploading : "no sink");
        SpriteCache::Get().Clear();
        loader = std::make_unique<AssetLoader>(*store);
        test::UploadingSink sink;
        if (uploading) {
            sink.uploading = {uploading};
            SetTextureSink(&sink);
        }
        const size_t before = canvas->childCount();
        AssetHandle got;
        bool done = false;
        loader->InstantiateAsync("Prefabs/Panel", canvas, [&](const AssetHandle& h) {
            got = h;
            done = true;
        });
        int frames = 0;
        for (; frames < 100 && !done && loader->InstancesWaiting() == 0; ++frames) engine.Step(1.0f / 60, {});
        if (!uploading) framesWithoutSink = frames;
        if (!uploading || !*uploading) {
            EXPECT_TRUE(done);
            EXPECT_EQ(frames, framesWithoutSink) << "a renderer with nothing on its way holds nothing back";
        } else {
            EXPECT_FALSE(done);
            EXPECT_EQ(loader->InstancesWaiting(), 1u);
            for (int i = 0; i < 5; ++i) engine.Step(1.0f / 60, {});
            loader->UnloadUnusedAssets();
            EXPECT_FALSE(done);
            EXPECT_EQ(canvas->childCount(), before) << "nothing is shown before its textures";
            sink.uploading.clear();
            engine.Step(1.0f / 60, {});
            EXPECT_TRUE(done) << "built in the first frame after its textures arrived";
            EXPECT_EQ(loader->InstancesWaiting(), 0u);
        }
        ASSERT_TRUE(got.succeeded) << got.error;
        EXPECT_EQ(got.result->parent(), canvas);
        EXPECT_EQ(canvas->childCount(), before + 1);
        SetTextureSink(nullptr);
    }
}
