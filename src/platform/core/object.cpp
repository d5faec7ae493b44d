#include "platform/core/object.h"

#include <cassert>

namespace sk {
namespace {
struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
};
// The engine runs on one thread; workers never touch scene objects.
std::vector<Slot>& Slots() {
    static std::vector<Slot> s;
    return s;
}
std::vector<uint32_t>& FreeList() {
    static std::vector<uint32_t> f;
    return f;
}
size_t g_live = 0;

uint32_t Acquire(Object* obj, uint32_t& genOut) {
    auto& slots = Slots();
    auto& free = FreeList();
    uint32_t idx;
    if (!free.empty()) {
        idx = free.back();
        free.pop_back();
    } else {
        idx = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[idx].ptr = obj;
    genOut = slots[idx].gen;
    ++g_live;
    return idx;
}
}  // namespace

Object::Object() { slot_ = Acquire(this, gen_); }
Object::Object(const Object&) { slot_ = Acquire(this, gen_); }

Object::~Object() {
    auto& s = Slots()[slot_];
    assert(s.ptr == this);
    s.ptr = nullptr;
    ++s.gen;  // every outstanding Ref to this slot now resolves to null
    FreeList().push_back(slot_);
    --g_live;
}

namespace detail {
Object* Resolve(uint32_t slot, uint32_t gen) {
    auto& slots = Slots();
    if (slot >= slots.size()) return nullptr;
    const Slot& s = slots[slot];
    return s.gen == gen ? s.ptr : nullptr;
}
size_t LiveObjectCount() { return g_live; }
}  // namespace detail

}  // namespace sk
