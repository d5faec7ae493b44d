#pragma once
// Small textures share large GPU textures ("pages"). On OpenGL every change of the texture
// between two draws costs the driver far more than a draw (on Mesa's software GL about 9 us of
// the main thread, against about 1 us for a draw from the same texture), and a frame of the
// game's screens draws some forty small images and labels in between one another. Drawn from
// a few pages, consecutive images and labels mostly keep the texture.
//
// ShelfPacker places rectangles in a page in shelves (rows of one height class), reusing the
// places of freed rectangles; TexturePages keeps the SDL textures of the pages and hands out
// leases: a place in a page, given back when the lease ends. Each place has a border of
// `pad` texels around the pixels, filled with copies of their outermost texels, so a filtered
// draw of the place samples at its edges what it would from a texture of its own.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sdl/handles.h"

namespace sk::sdl {

class ShelfPacker {
public:
    ShelfPacker(int width, int height) : width_(width), height_(height) {}
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // A place of at least w x h, or false when none is left. Shelves are made in heights of
    // multiples of 8 and a rectangle goes on a shelf at most a third higher than it needs.
    [[nodiscard]] bool Allocate(int w, int h, Rect& out);
    // Gives back a place that Allocate handed out.
    void Free(const Rect& r);
    [[nodiscard]] bool Empty() const { return used_ == 0; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

private:
    struct Span {
        int x = 0, w = 0;
    };
    struct Shelf {
        int y = 0, h = 0;
        std::vector<Span> free;  // sorted by x, no two touching
    };
    int width_, height_;
    int top_ = 0;  // first row no shelf covers
    size_t used_ = 0;
    std::vector<Shelf> shelves_;
};

class TexturePages {
public:
    // Pages of pageW x pageH texels, RGBA, linear filtering, at most maxPages of them.
    TexturePages(SDL_Renderer* renderer, int pageW, int pageH, int maxPages, int pad);
    ~TexturePages();
    TexturePages(const TexturePages&) = delete;
    TexturePages& operator=(const TexturePages&) = delete;

    class Lease {
    public:
        Lease() = default;
        ~Lease() { Release(); }
        Lease(Lease&& o) noexcept { *this = std::move(o); }
        Lease& operator=(Lease&& o) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        [[nodiscard]] explicit operator bool() const { return owner_ != nullptr; }
        [[nodiscard]] SDL_Texture* page() const;
        // The corner of the pixels (inside the border) in the page, in texels.
        [[nodiscard]] int x() const { return place_.x + pad_; }
        [[nodiscard]] int y() const { return place_.y + pad_; }
        void Release();

    private:
        friend class TexturePages;
        TexturePages* owner_ = nullptr;
        size_t pageIndex_ = 0;
        ShelfPacker::Rect place_;
        int pad_ = 0;
    };

    // A place for w x h texels and their border; an empty lease when it does not fit a page
    // or no page is left (the caller then makes a texture of its own).
    [[nodiscard]] Lease Allocate(int w, int h);
    // Writes `rows` rows of w RGBA texels (`pitch` bytes apart) at row `row` of the leased
    // place, and the border next to them; the first and last rows of the place also fill the
    // border above and below.
    bool Fill(const Lease& lease, int w, int h, int row, int rows, const uint8_t* rgba, int pitch);
    // Makes the buffer Fill copies through ready for `texels` texels and their border now:
    // growing it in the middle of a level change faulted a megabyte of fresh pages in.
    void ReserveStaging(size_t texels);
    [[nodiscard]] size_t PageCount() const { return pages_.size(); }
    [[nodiscard]] int pageWidth() const { return pageW_; }
    [[nodiscard]] int pageHeight() const { return pageH_; }

private:
    struct Page {
        TexturePtr texture;
        ShelfPacker packer;
    };
    void Give(size_t page, const ShelfPacker::Rect& place);

    SDL_Renderer* renderer_;
    int pageW_, pageH_, maxPages_, pad_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<uint8_t> staging_;
};

}  // namespace sk::sdl
