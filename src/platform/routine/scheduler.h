#pragma once
// Runs timed routines and delayed calls once per frame (Engine::Step, after the updates).
//
// Ownership: a routine started for an owner (a node or a component) is stopped, its frame
// destroyed and its locals destructed, when that owner is destroyed: at the end of the frame
// in which it was marked, before it is freed, so the routine's locals may still touch it.
// While the owner node is inactive in the hierarchy the routine is frozen: its wait counts no
// time and it does not resume; it continues where it was when the node is active again.
// Disabling the owning component does not affect it.
//
// Failure: an exception escaping a routine is logged as an error naming the routine and its
// owner, and thrown on as a RoutineFailure from the call that ran it (Start or Tick, hence
// Engine::Step), after the routine has been removed. The program's frame loop ends on it.
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/routine/routine.h"

namespace sk {

class Component;
class Node;
class Scheduler;

// An exception that escaped a routine. what(): "routine <function> of <owner> failed: <the
// exception's message>"; the exception itself is kept in `original`.
class RoutineFailure : public std::runtime_error {
public:
    RoutineFailure(const std::string& what, std::exception_ptr original)
        : std::runtime_error(what), original(std::move(original)) {}
    std::exception_ptr original;
};

// Names one started routine; stays valid (and harmless) after the routine has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(Scheduler* s, uint64_t id) : scheduler_(s), id_(id) {}
    // Stops the routine: its frame is destroyed at once, or, when it is the routine now
    // running (it stops itself), as soon as it next suspends.
    void Stop();
    [[nodiscard]] bool IsRunning() const;
    [[nodiscard]] uint64_t id() const { return id_; }

private:
    Scheduler* scheduler_ = nullptr;
    uint64_t id_ = 0;
};

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The frame number against which waits are counted. The engine points it at its own
    // frame counter, so a wait entered during a frame's updates gets nothing from that frame's
    // tick; without it the scheduler counts its own ticks.
    void SetFrameCounter(const uint64_t* counter) { frameCounter_ = counter; }
    [[nodiscard]] uint64_t frame() const { return frameCounter_ ? *frameCounter_ : ownFrame_; }

    // Runs the routine at once up to its first wait. An owner that is null or being destroyed
    // is an error: the routine does not run and the handle is not running.
    RoutineHandle Start(Ref<Node> owner, Routine routine);
    RoutineHandle Start(Component* owner, Routine routine);
    // A routine with no owner: it ends only by finishing or being stopped.
    RoutineHandle Start(Routine routine);

    // Calls fn after `seconds` of game time (real time when unscaled), with the routine rules
    // above: owner-bound, frozen while the owner is inactive. Cancel through the handle.
    RoutineHandle DelayedCall(Ref<Node> owner, float seconds, std::function<void()> fn, bool unscaled = false);
    RoutineHandle DelayedCall(Component* owner, float seconds, std::function<void()> fn, bool unscaled = false);

    void Stop(uint64_t id);
    [[nodiscard]] bool IsRunning(uint64_t id) const;
    // Stops every routine started for this owner (for a node: with the node as owner, or with
    // any of its components).
    void StopAll(const Node* owner);
    void StopAll(const Component* owner);
    [[nodiscard]] size_t runningCount() const;
    // Running routines whose owner is gone; 0 after every frame (they end with their owner).
    [[nodiscard]] size_t orphanCount() const;

    void Tick(float scaledDt, float unscaledDt);
    // Stops routines whose owner is marked for destruction; the engine calls it just before
    // it frees marked objects.
    void StopDoomed();
    void Clear();

private:
    struct Entry {
        uint64_t id = 0;
        Routine::Handle root;
        Ref<Node> node;
        Ref<Component> component;
        bool owned = false;     // had an owner when started
        bool hasComponent = false;
        bool stopped = false;   // frame to be destroyed once it is not running
    };
    RoutineHandle Launch(Entry e);
    // Resumes the entry's innermost routine; finishes the entry when it ends or was stopped.
    void Resume(size_t index);
    void Finish(size_t index);
    [[nodiscard]] bool OwnerGone(const Entry& e) const;
    [[nodiscard]] bool OwnerActive(const Entry& e) const;
    [[nodiscard]] static std::string DescribeOwner(const Entry& e);
    [[nodiscard]] size_t Find(uint64_t id) const;
    void Compact();

    std::vector<Entry> entries_;
    const uint64_t* frameCounter_ = nullptr;
    uint64_t ownFrame_ = 0;
    uint64_t nextId_ = 1;
    std::vector<uint64_t> runningStack_;  // routines whose frames are executing, innermost last
    int tickDepth_ = 0;
    bool needCompact_ = false;
};

// Starts a routine on the current scheduler (the current engine's), owned by the component.
RoutineHandle StartRoutine(Component* owner, Routine routine);
// Delayed call on the current scheduler (the current engine's), owned by the component.
RoutineHandle DelayedCall(Component* owner, float seconds, std::function<void()> fn);

}  // namespace sk
