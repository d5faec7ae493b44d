#pragma once
// Textures and sprites. A texture holds decoded RGBA pixels until the renderer has taken
// them (uploaded once, when the asset loads, never per frame). A sprite is a region of a
// texture; the game compares sprites by identity, so one sprite name maps to one object.
// A texture has two sizes: its logical size, the image file's, in which sprite regions and
// uv coordinates are given, and its pixel size, that of the pixels kept (smaller when the
// loader shrank a picture that the screen cannot show at full resolution).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace sk {

struct Texture {
    uint32_t id = 0;
    std::string name;  // file name without folder and extension
    int width = 0, height = 0;            // logical size
    int pixelWidth = 0, pixelHeight = 0;  // size of `rgba` and of the uploaded copy
    std::vector<uint8_t> rgba;  // pixelWidth * pixelHeight * 4, straight alpha; may be dropped after upload
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();
};
using TexturePtr = std::shared_ptr<Texture>;

// Receives texture life events; the renderer registers one to upload and free GPU copies.
class ITextureSink {
public:
    virtual ~ITextureSink() = default;
    virtual void OnTextureCreated(Texture& tex) = 0;
    virtual void OnTextureDestroyed(uint32_t id) = 0;
    // False while the texture's upload is still under way (a sink may spread one over
    // frames); true once it is done, failed (and said so) or for a texture it does not know.
    [[nodiscard]] virtual bool TextureReady(uint32_t id) const {
        (void)id;
        return true;
    }
};
void SetTextureSink(ITextureSink* sink);
// Whether the sink has done with the texture's upload (true without a sink).
[[nodiscard]] bool TextureReady(const Texture& tex);
// Whether textures keep their pixels after the sink has seen them (headless rasterising).
void SetKeepTexturePixels(bool keep);
[[nodiscard]] bool KeepTexturePixels();

[[nodiscard]] TexturePtr CreateTexture(std::string name, int width, int height, std::vector<uint8_t> rgba);
// A texture whose pixels (pixelWidth x pixelHeight) stand for a logical width x height.
[[nodiscard]] TexturePtr CreateTexture(std::string name, int width, int height, int pixelWidth, int pixelHeight,
                                       std::vector<uint8_t> rgba);

// Textures alive in the program and the bytes of their pixels at their pixel size (what the
// renderer holds of them), whether or not the decoded pixels are still kept.
struct TextureCount {
    size_t textures = 0;
    size_t pixelBytes = 0;
};
[[nodiscard]] TextureCount LiveTextures();

struct Sprite {
    std::string name;    // the address it was loaded by, e.g. "UI/heart.png#0,0,64,64"
    TexturePtr texture;
    Rect region;         // pixels in the texture, origin top-left
    float border[4] = {0, 0, 0, 0};  // left, bottom, right, top, pixels, for sliced drawing
    [[nodiscard]] Vec2 size() const { return {region.width, region.height}; }
};
using SpritePtr = std::shared_ptr<const Sprite>;

// One sprite object per name while anybody holds it.
class SpriteCache {
public:
    static SpriteCache& Get();
    [[nodiscard]] SpritePtr Find(const std::string& name) const;
    SpritePtr Add(std::shared_ptr<Sprite> sprite);
    // Texture already loaded under this image address (shared by its sprites), if any.
    [[nodiscard]] TexturePtr FindTexture(const std::string& imageAddress) const;
    void AddTexture(const std::string& imageAddress, TexturePtr tex);
    // Drops entries that nobody outside the cache holds any more.
    size_t UnloadUnused();
    void Clear();

private:
    struct Impl;
    SpriteCache();
    std::shared_ptr<Impl> impl_;
};

// Splits "path.png#x,y,w,h" into the image address and the region (false when malformed).
[[nodiscard]] bool ParseSpriteName(const std::string& name, std::string& imageAddress, Rect& region, bool& hasRegion);

}  // namespace sk
