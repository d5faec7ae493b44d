#include "platform/sdl/handles.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

namespace sk::sdl {

void SdlDeleter::operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
void SdlDeleter::operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
void SdlDeleter::operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
void SdlDeleter::operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
void SdlDeleter::operator()(_TTF_Font* p) const {
    // Fonts may outlive TTF_Quit when an owner is destroyed late; closing then would crash.
    if (!TTF_WasInit()) return;
    std::lock_guard lock(FontFaceMutex());
    TTF_CloseFont(p);
}
std::mutex& FontFaceMutex() {
    static std::mutex m;
    return m;
}
void SdlDeleter::operator()(Mix_Chunk* p) const { Mix_FreeChunk(p); }
void SdlDeleter::operator()(_Mix_Music* p) const { Mix_FreeMusic(p); }

}  // namespace sk::sdl
