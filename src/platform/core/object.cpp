/*
 * Hands out and takes back the slots of one table, so that a handle can tell a live object from a
 * dead one whose slot is in use again.
 */
#include "platform/core/object.h"

#include <cassert>

namespace sk {
namespace {
using detail::Slot;
std::vector<Slot>& Slots() { return detail::g_slots; }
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
    // A reused slot keeps the generation its last release raised: the first user gets 1, the next
    // gets 2, so a Ref made with generation 1 no longer matches.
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
uint64_t g_treeVersion = 1;
uint64_t g_doomVersion = 1;
std::vector<Slot> g_slots;
size_t LiveObjectCount() { return g_live; }
}  // namespace detail

}  // namespace sk
