/*
 * Packs small RGBA images into a few large SDL textures and writes their pixels with a border of
 * repeated edge texels. TexturePages asks each page's packer in turn for a place, adds a page when
 * none has room, and returns the place as a Lease. Fill then uploads rows through one shared
 * staging buffer, in several calls if the caller wishes. Ending a lease gives its place back to
 * the packer, but the page texture stays. Leases point at their TexturePages and index its page
 * list, so it must outlive them and pages are never removed or reordered.
 */
#include "platform/sdl/texture_pages.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/draw_trace.h"

namespace sk::sdl {

bool ShelfPacker::Allocate(int w, int h, Rect& out) {
    if (w <= 0 || h <= 0 || w > width_ || h > height_) return false;
    // Rounds up to a multiple of 8: 20 gives 24. Near the bottom the rounded height has to fit
    // too, so a rectangle of 98 rows finds no place in a page 100 high.
    const int hc = (h + 7) / 8 * 8;
    auto take = [&](Shelf& s) {
        for (auto span = s.free.begin(); span != s.free.end(); ++span) {
            if (span->w < w) continue;
            out = {span->x, s.y, w, h};
            span->x += w;
            span->w -= w;
            // Erasing invalidates the loop's iterator, which is harmless only because the lambda
            // returns right after.
            if (span->w == 0) s.free.erase(span);
            ++used_;
            return true;
        }
        return false;
    };
    for (Shelf& s : shelves_) {
        const bool wholeFree = s.free.size() == 1 && s.free.front().w == width_;
        // For a class of 24 this accepts shelves up to 32 high (32 * 3 <= 24 * 4); one of 40 is
        // taken only while wholly free.
        if (s.h >= hc && (s.h * 3 <= hc * 4 || wholeFree) && take(s)) return true;
    }
    if (top_ + hc > height_) return false;
    shelves_.push_back({top_, hc, {{0, width_}}});
    top_ += hc;
    return take(shelves_.back());
}

void ShelfPacker::Free(const Rect& r) {
    // Shelves never overlap, so y alone identifies one.
    auto shelf = std::find_if(shelves_.begin(), shelves_.end(), [&](const Shelf& s) { return s.y == r.y; });
    if (shelf == shelves_.end() || r.w <= 0) return;
    std::vector<Span>& spans = shelf->free;
    auto at = std::lower_bound(spans.begin(), spans.end(), r.x, [](const Span& s, int x) { return s.x < x; });
    at = spans.insert(at, {r.x, r.w});
    // Merges with the right neighbour first: erasing behind `at` leaves it valid for the left
    // merge. Unmerged neighbours would hide a gap wide enough for a later rectangle.
    if (at + 1 != spans.end() && at->x + at->w == (at + 1)->x) {
        at->w += (at + 1)->w;
        spans.erase(at + 1);
    }
    if (at != spans.begin() && (at - 1)->x + (at - 1)->w == at->x) {
        (at - 1)->w += at->w;
        spans.erase(at);
    }
    if (used_ > 0) --used_;
    // Whole free shelves at the top go, so their rows can take another height.
    while (!shelves_.empty()) {
        const Shelf& last = shelves_.back();
        if (!(last.free.size() == 1 && last.free.front().w == width_)) break;
        top_ = last.y;
        shelves_.pop_back();
    }
}

TexturePages::TexturePages(SDL_Renderer* renderer, int pageW, int pageH, int maxPages, int pad)
    : renderer_(renderer), pageW_(pageW), pageH_(pageH), maxPages_(maxPages), pad_(pad) {}

TexturePages::~TexturePages() = default;

TexturePages::Lease& TexturePages::Lease::operator=(Lease&& o) noexcept {
    if (this != &o) {
        // Gives back the place held so far before its owner and position are overwritten.
        Release();
        owner_ = o.owner_;
        pageIndex_ = o.pageIndex_;
        place_ = o.place_;
        pad_ = o.pad_;
        // The source must end up empty, or both leases would free the same place.
        o.owner_ = nullptr;
    }
    return *this;
}

SDL_Texture* TexturePages::Lease::page() const {
    return owner_ ? owner_->pages_[pageIndex_]->texture.get() : nullptr;
}

void TexturePages::Lease::Release() {
    if (owner_) owner_->Give(pageIndex_, place_);
    owner_ = nullptr;
}

void TexturePages::Give(size_t page, const ShelfPacker::Rect& place) {
    if (page < pages_.size()) pages_[page]->packer.Free(place);
}

TexturePages::Lease TexturePages::Allocate(int w, int h) {
    Lease lease;
    const int pw = w + 2 * pad_, ph = h + 2 * pad_;
    if (!renderer_ || w <= 0 || h <= 0 || pw > pageW_ || ph > pageH_) return lease;
    ShelfPacker::Rect place;
    size_t index = 0;
    for (; index < pages_.size(); ++index)
        if (pages_[index]->packer.Allocate(pw, ph, place)) break;
    // The index now equals the old page count, which is the new page's position after push_back.
    if (index == pages_.size()) {
        if (static_cast<int>(pages_.size()) >= maxPages_) return lease;
        TexturePtr t(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pageW_, pageH_));
        if (!t) return lease;
        SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
        if (DrawTrace* trace = CurrentDrawTrace()) trace->Made(t.get());
        pages_.push_back(std::make_unique<Page>(Page{std::move(t), ShelfPacker(pageW_, pageH_)}));
        if (!pages_.back()->packer.Allocate(pw, ph, place)) return lease;
    }
    lease.owner_ = this;
    lease.pageIndex_ = index;
    lease.place_ = place;
    lease.pad_ = pad_;
    return lease;
}

void TexturePages::ReserveStaging(size_t texels) {
    // A share of a page-wide texture: its rows with their borders, and the border rows.
    const auto sw = static_cast<size_t>(pageW_);
    // The last 1 covers the partial row that the division drops. With pages 1024 wide and a pad of
    // 1, 10300 texels give 10 + 2 + 1 = 13 rows.
    const size_t rows = texels / std::max<size_t>(1, sw - 2 * static_cast<size_t>(pad_)) + 2 * static_cast<size_t>(pad_) + 1;
    if (staging_.size() < sw * rows * 4) staging_.resize(sw * rows * 4);
}

// w and h must be the size the lease was allocated with: h decides which call writes the bottom
// border.
bool TexturePages::Fill(const Lease& lease, int w, int h, int row, int rows, const uint8_t* rgba, int pitch) {
    SDL_Texture* page = lease.page();
    if (!page || rows <= 0 || row < 0 || row + rows > h) return false;
    // The rows with their left and right border, and the border rows above the first row
    // and below the last one: copies of the outermost texels.
    const int above = row == 0 ? pad_ : 0, below = row + rows == h ? pad_ : 0;
    const int sw = w + 2 * pad_, sh = rows + above + below;
    // Shrinking a vector keeps its capacity, so a reserved buffer survives smaller fills.
    staging_.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4);
    for (int r = 0; r < sh; ++r) {
        // With a pad of 2 and all 4 rows in one call, r from 0 to 7 reads source rows 0, 0, 0, 1,
        // 2, 3, 3, 3.
        const int from = std::clamp(r - above, 0, rows - 1);
        const uint8_t* src = rgba + static_cast<size_t>(from) * static_cast<size_t>(pitch);
        uint8_t* dst = staging_.data() + static_cast<size_t>(r) * static_cast<size_t>(sw) * 4;
        for (int k = 0; k < pad_; ++k) {
            std::memcpy(dst + static_cast<size_t>(k) * 4, src, 4);
            std::memcpy(dst + static_cast<size_t>(pad_ + w + k) * 4, src + static_cast<size_t>(w - 1) * 4, 4);
        }
        std::memcpy(dst + static_cast<size_t>(pad_) * 4, src, static_cast<size_t>(w) * 4);
    }
    const SDL_Rect r{lease.x() - pad_, lease.y() + row - above, sw, sh};
    const bool ok = SDL_UpdateTexture(page, &r, staging_.data(), sw * 4) == 0;
    if (DrawTrace* trace = CurrentDrawTrace()) trace->Fill(page, r.x, r.y, r.w, r.h, staging_.data(), sw * 4);
    return ok;
}

}  // namespace sk::sdl
