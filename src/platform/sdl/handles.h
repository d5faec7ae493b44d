#pragma once
// Owning handles for SDL objects, usable in headers without including SDL: the deleters
// are defined in handles.cpp.
#include <memory>
#include <mutex>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct _TTF_Font;
struct Mix_Chunk;
struct _Mix_Music;

namespace sk::sdl {

struct SdlDeleter {
    void operator()(SDL_Window* p) const;
    void operator()(SDL_Renderer* p) const;
    void operator()(SDL_Texture* p) const;
    void operator()(SDL_Surface* p) const;
    void operator()(_TTF_Font* p) const;
    void operator()(Mix_Chunk* p) const;
    void operator()(_Mix_Music* p) const;
};

using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;
using FontPtr = std::unique_ptr<_TTF_Font, SdlDeleter>;
using ChunkPtr = std::unique_ptr<Mix_Chunk, SdlDeleter>;
using MusicPtr = std::unique_ptr<_Mix_Music, SdlDeleter>;

// Every SDL_ttf font shares FreeType's one library, whose face list is not guarded: fonts
// opened or closed on more than one thread are opened and closed under this lock (the
// FontPtr deleter takes it).
[[nodiscard]] std::mutex& FontFaceMutex();

}  // namespace sk::sdl
