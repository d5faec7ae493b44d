#pragma once
// A texture sink standing for a renderer that uploads over several frames: the textures named
// in `uploading` are still on their way to the GPU until the test takes them out.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/scene/texture.h"

namespace sk::test {

struct UploadingSink : ITextureSink {
    std::set<std::string> uploading;
    std::unordered_map<uint32_t, std::string> names;
    void OnTextureCreated(Texture& tex) override { names[tex.id] = tex.name; }
    void OnTextureDestroyed(uint32_t id) override { names.erase(id); }
    [[nodiscard]] bool TextureReady(uint32_t id) const override {
        auto it = names.find(id);
        return it == names.end() || uploading.count(it->second) == 0;
    }
};

}  // namespace sk::test
