/*
 * Creates textures, keeps a running count of them and their bytes, and caches sprites and textures
 * by name. CreateTexture gives each texture an id, adds it to g_live and shows it to the
 * registered sink; the destructor undoes the count and tells the sink the id is gone. The sink,
 * the keep-pixels flag, the counter and the next id are state shared by the whole program, and
 * SpriteCache is a single shared instance.
 */
#include "platform/scene/texture.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace sk {
namespace {
ITextureSink* g_sink = nullptr;
bool g_keepPixels = false;
uint32_t g_nextId = 1;
TextureCount g_live;

// Negative sizes count as 0; 64 by 32 pixels are 8192 bytes.
size_t PixelBytes(int w, int h) { return static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 4; }
}  // namespace

Texture::~Texture() {
    // Id 0 marks a texture not made by CreateTexture, which was never counted or announced. The
    // sizes must not change after creation, or the subtraction would not match what was added.
    if (id) {
        --g_live.textures;
        g_live.pixelBytes -= PixelBytes(pixelWidth, pixelHeight);
    }
    if (g_sink && id) g_sink->OnTextureDestroyed(id);
}

TextureCount LiveTextures() { return g_live; }

void SetTextureSink(ITextureSink* sink) { g_sink = sink; }
bool TextureReady(const Texture& tex) { return !g_sink || g_sink->TextureReady(tex.id); }
void SetKeepTexturePixels(bool keep) { g_keepPixels = keep; }
bool KeepTexturePixels() { return g_keepPixels; }

TexturePtr CreateTexture(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    return CreateTexture(std::move(name), width, height, width, height, std::move(rgba));
}

TexturePtr CreateTexture(std::string name, int width, int height, int pixelWidth, int pixelHeight,
                         std::vector<uint8_t> rgba) {
    auto t = std::make_shared<Texture>();
    t->id = g_nextId++;
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->pixelWidth = pixelWidth;
    t->pixelHeight = pixelHeight;
    t->rgba = std::move(rgba);
    ++g_live.textures;
    g_live.pixelBytes += PixelBytes(pixelWidth, pixelHeight);
    // The sink sees the texture complete, pixels included. They are freed right after this call,
    // so a sink that needs them later has to copy them unless g_keepPixels is set.
    if (g_sink) {
        g_sink->OnTextureCreated(*t);
        if (!g_keepPixels) {
            t->rgba.clear();
            // clear alone would keep the memory allocated.
            t->rgba.shrink_to_fit();
        }
    }
    return t;
}

struct SpriteCache::Impl {
    std::unordered_map<std::string, std::shared_ptr<const Sprite>> sprites;
    std::unordered_map<std::string, TexturePtr> textures;
};

SpriteCache::SpriteCache() : impl_(std::make_shared<Impl>()) {}

SpriteCache& SpriteCache::Get() {
    static SpriteCache c;
    return c;
}

SpritePtr SpriteCache::Find(const std::string& name) const {
    auto it = impl_->sprites.find(name);
    return it == impl_->sprites.end() ? nullptr : it->second;
}

// The first sprite under a name wins. Callers must use the returned pointer, which may not be the
// one passed in, or comparing sprites by identity breaks.
SpritePtr SpriteCache::Add(std::shared_ptr<Sprite> sprite) {
    auto [it, inserted] = impl_->sprites.emplace(sprite->name, sprite);
    return it->second;
}

TexturePtr SpriteCache::FindTexture(const std::string& imageAddress) const {
    auto it = impl_->textures.find(imageAddress);
    return it == impl_->textures.end() ? nullptr : it->second;
}

void SpriteCache::AddTexture(const std::string& imageAddress, TexturePtr tex) {
    impl_->textures[imageAddress] = std::move(tex);
}

// Sprites go first because each holds its texture; a texture used only by dropped sprites is then
// down to the cache's own reference and goes in the same call.
size_t SpriteCache::UnloadUnused() {
    size_t dropped = 0;
    for (auto it = impl_->sprites.begin(); it != impl_->sprites.end();) {
        if (it->second.use_count() == 1) {
            it = impl_->sprites.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    for (auto it = impl_->textures.begin(); it != impl_->textures.end();) {
        if (it->second.use_count() == 1) {
            it = impl_->textures.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

void SpriteCache::Clear() {
    impl_->sprites.clear();
    impl_->textures.clear();
}

bool ParseSpriteName(const std::string& name, std::string& imageAddress, Rect& region, bool& hasRegion) {
    size_t hash = name.find('#');
    hasRegion = hash != std::string::npos;
    imageAddress = name.substr(0, hash);
    if (imageAddress.empty()) return false;
    if (!hasRegion) return true;
    float x, y, w, h;
    char tail;
    // The extra %c catches trailing text: "0,0,64,64" converts 4 fields, "0,0,64,64x" converts 5
    // and is refused.
    if (std::sscanf(name.c_str() + hash + 1, "%f,%f,%f,%f%c", &x, &y, &w, &h, &tail) != 4) return false;
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return false;
    region = {x, y, w, h};
    return true;
}

}  // namespace sk
