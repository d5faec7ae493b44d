/*
 * Hands labels to one worker thread and brings back their surfaces. Request puts a job at the back
 * of queue_, Run takes jobs from the front and draws them, and TakeDone or WaitFor moves the
 * results out of done_. One mutex guards this shared state; the worker lets go of it while
 * drawing, so callers can queue, cancel and collect meanwhile.
 */
#include "platform/sdl/label_rasteriser.h"

#include <SDL.h>

#include <algorithm>

namespace sk::sdl {

LabelRasteriser::LabelRasteriser(std::string contentRoot, bool rgba) : contentRoot_(std::move(contentRoot)), rgba_(rgba) {
    // Started in the body, when every member is built, because Run uses the mutex, the queue and
    // the flags at once.
    thread_ = std::thread([this] { Run(); });
}

LabelRasteriser::~LabelRasteriser() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void LabelRasteriser::Request(std::string key, std::string face, std::string text, LabelStyle style) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(key), std::move(face), std::move(text), std::move(style)});
    }
    wake_.notify_one();
}

bool LabelRasteriser::Cancel(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(), [&key](const Job& j) { return j.key == key; });
    if (it == queue_.end()) return false;
    queue_.erase(it);
    return true;
}

void LabelRasteriser::TakeDone(std::vector<Done>& out) {
    std::lock_guard lock(mutex_);
    for (Done& d : done_) out.push_back(std::move(d));
    done_.clear();
}

void LabelRasteriser::WaitFor(const std::string& key, std::vector<Done>& out) {
    std::unique_lock lock(mutex_);
    // The label in hand has already left queue_, so both places are checked. A key that is
    // finished or was never requested passes at once.
    settled_.wait(lock, [&] {
        return !(busy_ && inHand_ == key) &&
               std::none_of(queue_.begin(), queue_.end(), [&key](const Job& j) { return j.key == key; });
    });
    for (Done& d : done_) out.push_back(std::move(d));
    done_.clear();
}

void LabelRasteriser::Hold(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_.notify_all();
}

size_t LabelRasteriser::Outstanding() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + (busy_ ? 1 : 0);
}

void LabelRasteriser::Run() {
    TextRenderer text(contentRoot_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (!held_ && !queue_.empty()); });
        if (stop_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so no waiter finds the label in neither place.
        inHand_ = job.key;
        busy_ = true;
        lock.unlock();
        SurfacePtr surface = text.Render(job.face, job.text, job.style);
        // In the layout the renderer's pages take, so the frame only copies it in.
        if (rgba_ && surface && surface->format->format != SDL_PIXELFORMAT_RGBA32)
            surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0));
        lock.lock();
        done_.push_back({std::move(job.key), std::move(surface)});
        busy_ = false;
        inHand_.clear();
        settled_.notify_all();
    }
}

}  // namespace sk::sdl
