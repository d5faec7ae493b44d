#pragma once
// Generation handles. Every Node and Component registers in one slot table; a Ref holds
// (slot, generation) and resolves to null once its object is gone, so anything that can
// outlive the current call (a tween, a routine, a stored field) never reaches a dangling pointer.
#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace sk {

class Object {
public:
    Object();
    Object(const Object&);             // a copy is a new object with its own slot
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    [[nodiscard]] uint32_t slot() const { return slot_; }
    [[nodiscard]] uint32_t generation() const { return gen_; }

private:
    uint32_t slot_;
    uint32_t gen_;
};

namespace detail {
// Bumped by every change to the shape of a live tree (attach, detach, activity, components,
// sibling order), so per-frame lists built from the tree know when to rebuild.
extern uint64_t g_treeVersion;
inline void TreeChanged() { ++g_treeVersion; }
// Bumped whenever an object is marked for destruction, so sweeps for doomed owners can
// skip frames in which nothing was.
extern uint64_t g_doomVersion;

struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
};
// The slot table (one engine thread; workers never touch scene objects).
extern std::vector<Slot> g_slots;

// Resolves a (slot, generation) pair; null when that object no longer exists.
inline Object* Resolve(uint32_t slot, uint32_t gen) {
    if (slot >= g_slots.size()) return nullptr;
    const Slot& s = g_slots[slot];
    return s.gen == gen ? s.ptr : nullptr;
}
size_t LiveObjectCount();
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: null handle
    Ref(const T* obj) {     // NOLINT: implicit from a live object
        if (obj) {
            slot_ = obj->slot();
            gen_ = obj->generation();
        }
    }
    template <class U>
    Ref(const Ref<U>& other) : slot_(other.slot_), gen_(other.gen_) {  // NOLINT: upcast
        static_assert(std::is_base_of_v<T, U>);
    }
    [[nodiscard]] T* get() const {
        if (slot_ == kNone) return nullptr;
        return static_cast<T*>(detail::Resolve(slot_, gen_));
    }
    // As get(), for a handle that is not the null handle (it was made from an object): that
    // slot stays in the table for good, as the table never shrinks, so only the generation is
    // compared. For per-frame loops over many handles.
    [[nodiscard]] T* getFromNonNull() const {
        const detail::Slot& s = detail::g_slots[slot_];
        return s.gen == gen_ ? static_cast<T*>(s.ptr) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }
    [[nodiscard]] bool IsNull() const { return get() == nullptr; }
    void Reset() { slot_ = kNone; gen_ = 0; }

private:
    template <class U>
    friend class Ref;
    static constexpr uint32_t kNone = 0xffffffffu;
    uint32_t slot_ = kNone;
    uint32_t gen_ = 0;
};

}  // namespace sk
