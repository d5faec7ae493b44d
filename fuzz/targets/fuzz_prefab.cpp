// The prefab reader on arbitrary text: parse, read every engine component, write the tree
// back and read it again, and collect the sprite names the asset loader would fetch for the same document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/animator.h"
#include "platform/scene/node.h"
#include "platform/scene/prefab.h"
#include "platform/scene/texture.h"

namespace {

// Every name resolves, as if the loader had fetched it: a 1 x 1 texture, with the region
// of an atlas name when it has a well-formed one. One object per name, as the loader
// guarantees.
sk::PrefabContext MakeContext(std::map<std::string, sk::SpritePtr>& sprites) {
    sk::PrefabContext ctx;
    ctx.address = "Assets/fuzz.prefab";
    ctx.sprite = [&sprites](const std::string& name) -> sk::SpritePtr {
        if (auto it = sprites.find(name); it != sprites.end()) return it->second;
        std::string image;
        sk::Rect region{0, 0, 1, 1};
        bool hasRegion = false;
        if (!sk::ParseSpriteName(name, image, region, hasRegion)) return nullptr;
        auto s = std::make_shared<sk::Sprite>();
        s->name = name;
        s->texture = sk::CreateTexture(image, 1, 1, std::vector<uint8_t>(4, 0xff));
        s->region = hasRegion ? region : sk::Rect{0, 0, 1, 1};
        return sprites[name] = s;
    };
    return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sk::SetLogSink([](sk::LogLevel, std::string_view) {});
    // Every engine component a prefab may carry, as the game registers them at start-up.
    sk::RegisterMotionComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, sk::SpritePtr> sprites;
    sk::PrefabContext ctx = MakeContext(sprites);
    std::string error;
    std::unique_ptr<sk::Node> root = sk::ParsePrefab(text, ctx, error);
    if (root) {
        // A tree that was read must write back as a document that reads again.
        const std::string written = sk::WritePrefab(*root);
        std::string again;
        if (!sk::ParsePrefab(written, ctx, again)) {
            fprintf(stderr, "written prefab does not read back: %s\n", again.c_str());
            __builtin_trap();
        }
    } else if (error.empty()) {
        fprintf(stderr, "prefab refused without an error message\n");
        __builtin_trap();
    }

    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_discarded()) {
        std::vector<std::string> names;
        sk::CollectSpriteNames(doc, names);
    }
    return 0;
}
