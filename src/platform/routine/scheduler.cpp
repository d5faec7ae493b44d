/*
 * Keeps started routines as entries in a list and moves them on once per Tick. Launch and Tick
 * both go through Resume, which runs the innermost routine of a chain to its next wait and ends
 * the entry when the root is done. Ending an entry only marks it and frees its coroutine frame;
 * Compact removes it once no Launch or Tick is on the call stack, because those hold indices into
 * the list. A routine stopped while it runs is freed only after it suspends.
 */
#include "platform/routine/scheduler.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/core/current.h"
#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"

namespace sk {

namespace {
// Frame times are floats; their sum may fall short of a decimal wait by rounding alone
// (three frames of 0.1f add up to a hair less than 0.3f). That much is forgiven, so such a
// wait ends on the frame a player would expect.
constexpr double kWaitSlack = 1e-5;

// The function is taken by value so that the coroutine's frame owns it through the wait, after the
// caller has returned.
Routine CallAfter(float seconds, bool unscaled, std::function<void()> fn) {
    if (unscaled)
        co_await WaitUnscaled(seconds);
    else
        co_await Wait(seconds);
    fn();
}

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? readable.get() : type.name();
}

// Counts the Launch and Tick calls in progress. The destructor counts down even when Resume
// throws; a count stuck above zero would keep Compact from running again.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
}  // namespace

namespace detail {
uint64_t SchedulerFrame(const Scheduler* s) { return s ? s->frame() : 0; }
}  // namespace detail

void RoutineHandle::Stop() {
    if (scheduler_) scheduler_->Stop(id_);
}

bool RoutineHandle::IsRunning() const { return scheduler_ && scheduler_->IsRunning(id_); }

Scheduler::~Scheduler() { Clear(); }

RoutineHandle Scheduler::Start(Ref<Node> owner, Routine routine) {
    Entry e;
    e.node = owner;
    e.owned = true;
    e.root = routine.Release();
    return Launch(std::move(e));
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine) {
    Entry e;
    e.component = owner;
    // Kept apart from the pointer, so that a component freed later reads as a lost owner and not
    // as a routine owned by the node alone.
    e.hasComponent = true;
    e.node = owner ? owner->node() : nullptr;
    e.owned = true;
    e.root = routine.Release();
    return Launch(std::move(e));
}

RoutineHandle Scheduler::Start(Routine routine) {
    Entry e;
    e.root = routine.Release();
    return Launch(std::move(e));
}

RoutineHandle Scheduler::DelayedCall(Ref<Node> owner, float seconds, std::function<void()> fn, bool unscaled) {
    return Start(owner, CallAfter(seconds, unscaled, std::move(fn)));
}

RoutineHandle Scheduler::DelayedCall(Component* owner, float seconds, std::function<void()> fn, bool unscaled) {
    return Start(owner, CallAfter(seconds, unscaled, std::move(fn)));
}

RoutineHandle Scheduler::Launch(Entry e) {
    if (!e.root) return {};
    if (e.owned && OwnerGone(e)) {
        LogError("routine not started: its owner is null or being destroyed");
        // Start released the frame from its Routine, so nothing else would free it.
        e.root.destroy();
        return {};
    }
    e.id = nextId_++;
    // Must be set before the first resume: a wait reads the frame number through it, and awaited
    // routines copy it from their parent.
    e.root.promise().scheduler = this;
    uint64_t id = e.id;
    entries_.push_back(std::move(e));
    {
        // While the depth is raised, a Stop from inside the routine cannot compact the list and
        // shift the index Resume works with.
        DepthGuard guard(tickDepth_);
        Resume(entries_.size() - 1);
    }
    if (tickDepth_ == 0) Compact();
    return {this, id};
}

void Scheduler::Resume(size_t index) {
    // Copied out, not held by reference: the resumed routine may start others, and the list may
    // then move in memory.
    uint64_t id = entries_[index].id;
    Routine::Handle root = entries_[index].root;
    // Only the innermost routine is suspended at a wait, so that one is resumed. If it ends, its
    // final awaiter passes control to its parent within the same resume call.
    Routine::Handle leaf = root;
    while (leaf.promise().child) leaf = leaf.promise().child;
    leaf.promise().wait = Routine::WaitKind::None;
    leaf.promise().until = nullptr;

    runningStack_.push_back(id);
    leaf.resume();  // never throws: the promise keeps the exception
    runningStack_.pop_back();

    // Anything the routine started was appended, so the index still names this entry.
    Entry& e = entries_[index];
    // The error and the message are taken before Finish, which destroys the frame that holds them.
    // The throw comes last, when the entry has already ended, and leaves through the Launch or
    // Tick that called.
    if (root.done()) {
        std::exception_ptr error = root.promise().error;
        std::string what;
        if (error)
            what = std::string("routine ") + root.promise().name + " of " + DescribeOwner(e) + " failed: " + Describe(error);
        Finish(index);
        if (error) {
            LogError(what);
            throw RoutineFailure(what, error);
        }
    } else if (e.stopped) {
        // Stopped while it ran; now that it is suspended, its frame can be destroyed.
        Finish(index);
    }
}

void Scheduler::Finish(size_t index) {
    Entry& e = entries_[index];
    e.stopped = true;
    needCompact_ = true;
    // Emptying the entry first means no other path can destroy the frame a second time. A local's
    // destructor may start a routine and move the list, so e must not be used after the destroy.
    Routine::Handle h = std::exchange(e.root, {});
    // Destroying the frame runs the locals' destructors, which may start or stop routines.
    if (h) h.destroy();
}

// A routine without an owner is never gone. For one owned by a component, losing either the
// component or its node is enough.
bool Scheduler::OwnerGone(const Entry& e) const {
    if (!e.owned) return false;
    Node* n = e.node.get();
    if (!n || n->IsDestroying()) return true;
    if (!e.hasComponent) return false;
    Component* c = e.component.get();
    return !c || c->isDestroying();
}

bool Scheduler::OwnerActive(const Entry& e) const {
    if (!e.owned) return true;
    Node* n = e.node.get();
    // Only the node's state counts: a disabled component on an active node keeps its routines
    // going.
    return n && n->activeInHierarchy();
}

std::string Scheduler::DescribeOwner(const Entry& e) {
    if (!e.owned) return "no owner";
    Node* n = e.node.get();
    std::string where = n ? "node \"" + n->Path() + "\"" : "a freed node";
    Component* c = e.component.get();
    if (!e.hasComponent || !c) return where;
    return TypeName(typeid(*c)) + " on " + where;
}

// Gives entries_.size() for an unknown id, which callers must check before indexing. Ids come from
// a counter, so an old handle does not find a newer routine.
size_t Scheduler::Find(uint64_t id) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) return i;
    return entries_.size();
}

void Scheduler::Stop(uint64_t id) {
    size_t i = Find(id);
    if (i == entries_.size() || entries_[i].stopped) return;
    // The running routine, and any routine further out that started it, are on the stack;
    // their frames are destroyed by Resume once they suspend.
    for (uint64_t r : runningStack_)
        if (r == id) {
            entries_[i].stopped = true;
            return;
        }
    Finish(i);
    if (tickDepth_ == 0) Compact();
}

bool Scheduler::IsRunning(uint64_t id) const {
    size_t i = Find(id);
    return i < entries_.size() && !entries_[i].stopped;
}

// Component routines record their node as well, so this stops those of every component on the node
// too.
void Scheduler::StopAll(const Node* owner) {
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (!e.stopped && e.owned && e.node.get() == owner) ids.push_back(e.id);
    // Works from collected ids because Stop can run destructors that change the list, which would
    // upset a loop over it.
    for (uint64_t id : ids) Stop(id);
}

void Scheduler::StopAll(const Component* owner) {
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (!e.stopped && e.owned && e.component.get() == owner) ids.push_back(e.id);
    for (uint64_t id : ids) Stop(id);
}

// Includes routines paused because their node is inactive.
size_t Scheduler::runningCount() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped; }));
}

size_t Scheduler::orphanCount() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [this](const Entry& e) { return !e.stopped && OwnerGone(e); }));
}

void Scheduler::Tick(float scaledDt, float unscaledDt) {
    // The scheduler's own count moves only when no outside frame counter is set.
    if (!frameCounter_) ++ownFrame_;
    const uint64_t now = frame();
    {
        DepthGuard guard(tickDepth_);
        // Routines started during this pass are appended and entered a wait this frame, so
        // stopping at the original size loses nothing.
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (entries_[i].stopped) continue;
            if (OwnerGone(entries_[i])) {
                Finish(i);
                continue;
            }
            // Skipped before any time is added, so the wait is paused: 0.4 s into a 1 s wait, 0.6
            // s are still left when the node becomes active again.
            if (!OwnerActive(entries_[i])) continue;
            Routine::Handle leaf = entries_[i].root;
            while (leaf.promise().child) leaf = leaf.promise().child;
            auto& p = leaf.promise();
            // A wait entered in this frame gets no time yet. At 0.05 s a frame, a 0.1 s wait
            // entered on frame 10 counts from frame 11 and ends on frame 12.
            if (p.enteredFrame >= now && p.wait != Routine::WaitKind::None) continue;
            bool ready = false;
            switch (p.wait) {
                case Routine::WaitKind::None:
                case Routine::WaitKind::Frame:
                    ready = true;
                    break;
                case Routine::WaitKind::Scaled:
                    p.waited += scaledDt;
                    ready = p.waited + kWaitSlack >= p.waitFor;
                    break;
                case Routine::WaitKind::Unscaled:
                    p.waited += unscaledDt;
                    ready = p.waited + kWaitSlack >= p.waitFor;
                    break;
                case Routine::WaitKind::Until: {
                    uint64_t id = entries_[i].id;
                    // The predicate may stop this very routine.
                    std::function<bool()> pred = p.until;
                    ready = pred && pred();
                    // If the predicate stopped it, the frame is already destroyed, and neither p
                    // nor the routine may be touched. The entry itself stays in place until the
                    // pass ends.
                    if (!IsRunning(id)) ready = false;
                    break;
                }
            }
            if (ready) Resume(i);
        }
    }
    if (tickDepth_ == 0) Compact();
}

// Ends routines of lost owners at once, where the next Tick would otherwise do it.
void Scheduler::StopDoomed() {
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (!e.stopped && OwnerGone(e)) ids.push_back(e.id);
    for (uint64_t id : ids) Stop(id);
}

void Scheduler::Clear() {
    // Destructors of locals may start routines; keep going until none is left.
    while (!entries_.empty()) {
        std::vector<Entry> old;
        // With the list swapped out, a destructor that calls Stop finds no entry to free twice,
        // and a routine it starts lands in the new list for the next turn of the loop.
        old.swap(entries_);
        for (auto& e : old)
            if (e.root) std::exchange(e.root, {}).destroy();
    }
    needCompact_ = false;
}

void Scheduler::Compact() {
    if (!needCompact_) return;
    needCompact_ = false;
    // An entry that is stopped but still has its frame is waiting for Resume to finish it, so it
    // stays.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.stopped && !e.root; }),
                   entries_.end());
}

// Uses the scheduler that is current at the time of the call; the handle keeps to that one for
// later stops.
RoutineHandle StartRoutine(Component* owner, Routine routine) {
    return Current<Scheduler>::Get().Start(owner, std::move(routine));
}

RoutineHandle DelayedCall(Component* owner, float seconds, std::function<void()> fn) {
    return Current<Scheduler>::Get().DelayedCall(owner, seconds, std::move(fn));
}

}  // namespace sk
