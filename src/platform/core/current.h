#pragma once
// The current instance of a class that a program has one of at a time but tests make many of
// (the engine, its routine scheduler and its tween manager). A Bind makes an instance current
// for the Bind's lifetime; binds nest, and ending one brings back the instance it replaced.
// Free helpers that take no instance (StartRoutine, ScaleTo, ...) reach the current one, so the
// layers below the engine need not know the engine.
#include <cassert>

namespace sk {

template <class T>
class Current {
public:
    // The current instance; there must be one.
    [[nodiscard]] static T& Get() {
        assert(slot() && "no current instance");
        return *slot();
    }
    [[nodiscard]] static T* Find() { return slot(); }

    class Bind {
    public:
        explicit Bind(T& instance) : instance_(&instance), previous_(slot()) { slot() = instance_; }
        ~Bind() {
            if (slot() == instance_) slot() = previous_;
        }
        Bind(const Bind&) = delete;
        Bind& operator=(const Bind&) = delete;

    private:
        T* instance_;
        T* previous_;
    };

private:
    static T*& slot() {
        static T* current = nullptr;
        return current;
    }
};

}  // namespace sk
