#pragma once
// Rasterises labels on a thread of its own, so that a frame that shows new or changed texts
// does not wait for them. The thread owns a TextRenderer of its own (SDL_ttf fonts are used
// by one thread only); the two share FreeType's library, whose face opening and closing is
// serialised by FontFaceMutex(). The DrawListRenderer asks for labels by key, collects the
// finished surfaces at the start of each frame and makes their textures itself (the
// SDL_Renderer stays on the main thread).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/handles.h"
#include "platform/sdl/text_renderer.h"

namespace sk::sdl {

class LabelRasteriser {
public:
    // The fonts of `contentRoot` (as TextRenderer takes it); they are opened on the thread.
    // With `rgba` the surfaces are handed over as RGBA32 (converted on the thread).
    explicit LabelRasteriser(std::string contentRoot, bool rgba = false);
    ~LabelRasteriser();  // drops what is queued and waits for the label in hand
    LabelRasteriser(const LabelRasteriser&) = delete;
    LabelRasteriser& operator=(const LabelRasteriser&) = delete;

    struct Done {
        std::string key;
        SurfacePtr surface;  // null when the text cannot be drawn
    };

    // Queues a label; `style.language` must be set (the thread does not read the text language).
    void Request(std::string key, std::string face, std::string text, LabelStyle style);
    // Takes it off the queue if the thread has not started it; false when it has (or it is done).
    bool Cancel(const std::string& key);
    // Appends the labels finished since the last call.
    void TakeDone(std::vector<Done>& out);
    // Blocks until no label with this key is queued or in hand, then takes the finished ones.
    void WaitFor(const std::string& key, std::vector<Done>& out);
    // While held the thread starts no new label.
    void Hold(bool held);
    // Labels queued or in hand.
    [[nodiscard]] size_t Outstanding() const;

private:
    struct Job {
        std::string key, face, text;
        LabelStyle style;
    };
    void Run();

    std::string contentRoot_;
    bool rgba_ = false;
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // a job queued, or stopping
    std::condition_variable settled_;  // a job finished
    std::deque<Job> queue_;
    std::string inHand_;
    bool busy_ = false;
    bool stop_ = false;
    bool held_ = false;
    std::vector<Done> done_;
    std::thread thread_;
};

}  // namespace sk::sdl
