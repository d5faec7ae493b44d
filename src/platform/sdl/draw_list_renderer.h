#pragma once
// Draws an sk::DrawList with an SDL_Renderer: the window's, or the software renderer of an
// OffscreenRenderer. The app registers it as the texture sink (sk::SetTextureSink) before
// assets load, so each texture is uploaded once, when it is created (or over frames, see
// SetUploadBudget); pictures larger than the renderer's texture limit are split into tiles.
// Each frame: Render(list, viewport).
// A texture is uploaded at its pixel size; uv coordinates are shares of it, so a texture
// shrunk at load draws over the same places. What the renderer keeps: the GPU copy of each
// texture (for the software renderer, an ARGB surface of the same size in memory) until the
// texture is destroyed, the decoded pixels only of a texture still waiting for its upload
// share, and the rasterised labels while they are drawn.
// Labels are rasterised through the TextRenderer once per distinct (text, face, pixel size,
// colours, outline) and kept while they are drawn; unused ones are freed after
// labelLifetimeFrames frames. Plain (not outlined, no emoji) labels are cached in white and
// tinted when drawn, so colour and alpha tweens cost no rasterisation either.
// With a label thread (SetLabelThread, the window's choice) new labels are rasterised off
// the frame: until its picture arrives a label whose text changed keeps drawing the picture
// last drawn in its place, and a label still missing after labelLagFrames frames is finished
// at once. Without one (offscreen renders, screenshots) every label is exact in its frame.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/scene/draw_list.h"
#include "platform/scene/texture.h"
#include "platform/sdl/handles.h"
#include "platform/sdl/texture_pages.h"

struct SDL_Vertex;

namespace sk::sdl {

// Whether every texel of a w x h block of RGBA texels (rows `stride` texels apart) has full
// alpha: such a block is drawn with blending off.
[[nodiscard]] bool Opaque(const uint8_t* src, int stride, int w, int h);

class TextRenderer;
class LabelRasteriser;
struct LabelStyle;

// Pixels of the renderer's output, origin top-left.
struct ViewRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class DrawListRenderer final : public ITextureSink {
public:
    // Neither is owned; `text` may be null (then texts are skipped).
    DrawListRenderer(SDL_Renderer* renderer, TextRenderer* text);
    ~DrawListRenderer() override;
    DrawListRenderer(const DrawListRenderer&) = delete;
    DrawListRenderer& operator=(const DrawListRenderer&) = delete;

    // Largest texture side used for uploads: the renderer's own limit unless a smaller one
    // is forced (tests). Changing it affects later uploads only.
    void SetMaxTextureSize(int pixels) { forcedMax_ = pixels; }
    [[nodiscard]] int maxTextureSize() const;
    int labelLifetimeFrames = 120;
    // Frames a label may wait for the label thread; in the next one it is finished at once.
    // A dialog that opens asks for several labels at once, which the thread takes one after
    // another: at 2 frames (33 ms) some were still finished on the frame's thread.
    int labelLagFrames = 4;
    // Rasterises new labels on a thread of its own, with the fonts of `contentRoot`; off
    // again when false. Labels being rasterised are dropped.
    void SetLabelThread(bool on, const std::string& contentRoot = "");
    // While held the label thread starts no label (tests).
    void HoldLabelThread(bool held);
    // Labels queued for the label thread or in its hands.
    [[nodiscard]] size_t LabelThreadOutstanding() const;
    // Finishes every label waiting for the thread in the next frame (before a screenshot).
    void FinishLabelsNextFrame() { finishLabels_ = true; }
    // Labels rasterised since the renderer was made: on the frame's thread (without a label
    // thread, or finished at once after labelLagFrames) and on the label thread.
    struct LabelCounts {
        uint64_t onFrameThread = 0;
        uint64_t onLabelThread = 0;
        uint64_t finishedLate = 0;  // waited labelLagFrames and were finished at once
    };
    [[nodiscard]] const LabelCounts& labelCounts() const { return labelCounts_; }
    // False draws every quad as geometry too (to compare the two paths).
    bool useBlits = true;
    // Images and labels that fit are drawn from shared page textures (see TexturePages):
    // the interface's images, a level's item atlas and the labels, so that a screen's draws
    // mostly keep one texture. Not on the software renderer, whose draws cost the same
    // whatever the texture. Set before textures are made.
    bool usePages = true;
    // Pages made so far.
    [[nodiscard]] size_t PageCount() const;

    // Textures of more than `texels` texels created from then on are uploaded in shares, at
    // the start of Render, the oldest first, instead of at once: they are cut into square
    // tiles of `tileSide` texels a side (0: the largest square within `texels`), and each
    // frame either makes one tile's GPU texture (the driver allocates and clears it, which
    // costs several times filling it) or fills at most `texels` texels of them, so that a
    // level's pictures cost no long frame. One drawn before its turn is finished at once.
    // 0 (the default) uploads every texture when it is created. Not used while textures keep
    // their pixels (SetKeepTexturePixels).
    void SetUploadBudget(size_t texels, int tileSide = 0);
    // The side of the tiles of a texture uploaded in shares (0 without a budget).
    [[nodiscard]] int ShareTileSide() const;
    // Textures still waiting for their share.
    [[nodiscard]] size_t PendingUploads() const { return pending_.size(); }
    // Textures handed to OnTextureCreated since the renderer was made.
    [[nodiscard]] uint64_t TexturesCreated() const { return texturesCreated_; }
    // Texels of the GPU textures (tiles) made for textures since the renderer was made.
    [[nodiscard]] uint64_t TexelsMade() const { return texelsMade_; }

    void OnTextureCreated(Texture& tex) override;
    void OnTextureDestroyed(uint32_t id) override;
    // False while the texture waits for its shares.
    [[nodiscard]] bool TextureReady(uint32_t id) const override;
    // Uploads a texture that was created before this renderer became the sink (it must
    // still hold its pixels). Returns false when it has none or the upload failed.
    bool Upload(const Texture& tex);
    [[nodiscard]] bool HasTexture(uint32_t id) const;
    // Number of GPU textures that hold this texture (1 unless it was split).
    [[nodiscard]] size_t TileCount(uint32_t id) const;

    // Draws the list's screen onto `viewport`; the list's y-up pixels are flipped here.
    void Render(const DrawList& list, const ViewRect& viewport);
    // Writes the pixels of `area` of the renderer's current target to a PNG.
    [[nodiscard]] bool SavePng(const ViewRect& area, const std::string& path) const;

    [[nodiscard]] SDL_Renderer* renderer() const { return renderer_; }

private:
    // Where one GPU texture lies in the whole texture.
    struct TileBox {
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // the part of the whole texture's uv box it holds
        int side = 0;  // texels, the larger of its width and height
        float c0 = 0, d0 = 0, c1 = 1, d1 = 1;  // the part it draws (u0..u1 less half the overlaps)
        int x = 0, y = 0, w = 0, h = 0;  // texels: its corner in the whole texture, its size
        bool opaque = false;  // every texel has alpha 255
        int px = 0, py = 0;      // texels: its corner in the GPU texture it lies in (0 unless in a page)
        int texW = 0, texH = 0;  // that GPU texture's size
        // A texture coordinate of the tile (0..1 over its w x h texels) in its GPU texture.
        [[nodiscard]] SDL_FPoint InTexture(float u, float v) const;
    };
    struct Tile : TileBox {
        sdl::TexturePtr texture;     // its own GPU texture, or
        TexturePages::Lease lease;   // its place in a page
        [[nodiscard]] SDL_Texture* gpu() const { return lease ? lease.page() : texture.get(); }
    };
    // An axis-aligned quad in viewport pixels (y down): left, top, right, bottom, with the
    // uv at its left and right edges and at its top and bottom edges, and one colour.
    struct QuadRect {
        float l = 0, t = 0, r = 0, b = 0;
        float ul = 0, ur = 0, vt = 0, vb = 0;
        uint8_t cr = 255, cg = 255, cb = 255, ca = 255;
    };
    struct Entry {
        std::vector<Tile> tiles;
    };
    // A texture uploaded in shares: the GPU textures of its tiles before `tile` are made and
    // filled, that of `tile` is filled up to `row` when made; the later ones are not made yet.
    // Its decoded pixels are freed off the frame once it is done (ReleasePixels).
    struct Pending {
        uint32_t id = 0;
        std::string name;
        int width = 0;
        std::vector<uint8_t> rgba;
        Entry entry;
        size_t tile = 0;
        int row = 0;
    };
    // What one frame may still do for the pending textures: texels of GPU textures to make
    // or fill (making one costs about as much as filling it, or more); `all` finishes a
    // texture whatever it costs.
    struct Share {
        size_t left = 0;
        bool all = false;
        bool started = false;  // something was made or filled in this frame
    };
    struct Label {
        sdl::TexturePtr texture;
        TexturePages::Lease lease;
        [[nodiscard]] SDL_Texture* gpu() const { return lease ? lease.page() : texture.get(); }
        TileBox box;
        int w = 0, h = 0, pad = 0;
        uint64_t lastFrame = 0;
        uint64_t askedFrame = 0;
        bool waiting = false;  // on the label thread
    };
    // The picture last drawn in one place (face, style and where its rect lies on screen).
    struct LabelSlot {
        std::string label;
        uint64_t lastFrame = 0;
        uint64_t standInSince = 0;  // the frame it began to show an older label (0: it does not)
    };
    struct Mapping;

    // Lays out the tiles of a texture of `width` x `height` texels, at most `side` texels a
    // side (overlapping when there are several), without their GPU textures.
    static void LayOutTiles(int width, int height, int side, Entry& e);
    // Whether the texture has the pixels its size asks for (an error line when not).
    [[nodiscard]] bool HasPixels(const Texture& tex) const;
    // Makes the GPU texture of a laid-out tile (an error line naming `name` when it fails).
    // Makes the tile's GPU texture; `side` > 0 for a tile of a texture uploaded in shares (a
    // square of that side, taken from the spare ones when there is one).
    [[nodiscard]] bool MakeTexture(Tile& tile, const std::string& name, int side = 0);
    [[nodiscard]] bool Pageable(int w, int h) const;
    // Places a texture that fits in a page there, as one tile; false when it does not.
    [[nodiscard]] bool PlaceInPage(const Texture& tex, Entry& e);
    // Fills `rows` rows from `row` of a tile from the whole texture's pixels (`width` wide).
    void FillRows(Tile& tile, const uint8_t* rgba, int width, int row, int rows);
    // Makes and fills as much more of a pending texture as the share allows; true once it
    // is done with (uploaded, or dropped when a GPU texture could not be made).
    bool Advance(Pending& p, Share& share);
    void PumpUploads();
    void WarmUp();
    // Destroys the retired GPU textures that `texels` of them allow (at least one).
    void DestroyRetired(size_t texels);
    // Frees a done texture's decoded pixels on a thread of their own: a level picture's
    // 20 MB cost the frame a few milliseconds to give back.
    void ReleasePixels(std::vector<uint8_t> rgba);
    // The uploaded texture, finishing it first when it is pending; null when there is none.
    [[nodiscard]] const Entry* Find(uint32_t id);
    void DrawMesh(const DrawList& list, const DrawItem& item, const Mapping& m);
    // Whether the six vertices at `v` make an axis-aligned quad; fills `q` when they do.
    [[nodiscard]] static bool AsQuad(const SDL_Vertex* v, QuadRect& q);
    // Whether this quad can be drawn as blits (the software renderer cannot mirror cheaply).
    [[nodiscard]] bool CanBlit(const QuadRect& q) const;
    // Blits the part of `q` inside the current clip that lies in tile `box` of `texture`
    // (null: a plain colour fill).
    void BlitPiece(const QuadRect& q, SDL_Texture* texture, const TileBox& box);
    void DrawText(const TextDraw& t, const Mapping& m);
    void DrawLabel(Label& label, const TextDraw& t, float s, int column, Color vertexColor, const Mapping& m);
    // Makes the label's texture from its surface (null: the label draws nothing).
    void SetLabelPicture(Label& label, SurfacePtr surface);
    // Takes in the labels the thread finished and drops the waiting ones no longer drawn.
    void CollectLabels();
    // Finishes a waiting label now: on this thread if the label thread has not started it.
    void FinishLabel(const std::string& key, Label& label, const TextDraw& t, const LabelStyle& style);
    void Flush();
    void Push(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c);
    // Draws the rectangle of triangle `t` and its fourth corner `q` with the batch's texture.
    void CopyQuad(const SDL_Vertex* t, const SDL_Vertex& q);
    // Appends one triangle to the batch, cut along a grid of `cell` px squares unless 0.
    void Emit(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int cell);
    [[nodiscard]] int GridCell(const DrawList& list, const DrawItem& item, const Mapping& m, int texels) const;
    void SetClip(const DrawItem& item, const Mapping& m);
    void EvictLabels();

    SDL_Renderer* renderer_;
    TextRenderer* text_;
    int forcedMax_ = 0;
    bool software_ = false;
    // The current clip (or the whole viewport) in viewport pixels: grid cells outside it
    // are not drawn.
    float cullX0_ = 0, cullY0_ = 0, cullX1_ = 0, cullY1_ = 0;
    float viewW_ = 0, viewH_ = 0;
    // Before the textures and labels that hold places in them.
    std::unique_ptr<TexturePages> pages_;
    std::unordered_map<uint32_t, Entry> textures_;
    std::vector<Pending> pending_;
    std::thread release_;
    // GPU textures of destroyed textures, with a budget given back a few a frame (the oldest
    // first): freeing a level picture's at once costs a frame milliseconds too.
    std::vector<sdl::TexturePtr> retired_;
    // GPU textures of share tiles whose texture is gone, for the next ones.
    std::vector<sdl::TexturePtr> spare_;
    // Share tiles filled this frame, drawn once before anything else (WarmUp).
    std::vector<SDL_Texture*> warm_;
    static constexpr size_t kSpareTiles = 32;
    size_t retiredFrom_ = 0;
    size_t uploadBudget_ = 0;
    int shareTileSide_ = 0;
    uint64_t texturesCreated_ = 0;
    uint64_t texelsMade_ = 0;
    std::unordered_map<std::string, Label> labels_;
    std::unordered_map<std::string, LabelSlot> slots_;
    std::unique_ptr<LabelRasteriser> labelThread_;
    LabelCounts labelCounts_;
    bool finishLabels_ = false;
    std::string slotKey_;
    uint64_t frame_ = 0;

    // Batch of consecutive geometry sharing a GPU texture and clip.
    std::vector<SDL_Vertex> batch_;
    SDL_Texture* batchTexture_ = nullptr;
    std::vector<SDL_Vertex> scratch_;
    std::vector<QuadRect> quads_;
    std::string key_;
};

}  // namespace sk::sdl
