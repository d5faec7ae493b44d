#pragma once
// Binds a screen's fields to nodes by path when it loads. A path that finds nothing (or a
// node without the wanted component) is an error line at start-up naming owner and path.
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/scene/node.h"

namespace sk {

class Binder {
public:
    Binder(Node* root, std::string owner) : root_(root), owner_(std::move(owner)) {}

    [[nodiscard]] Node* NodeAt(std::string_view path) {
        Node* n = root_ ? root_->Find(path) : nullptr;
        if (!n) Fail(path, "no node");
        return n;
    }
    template <class T>
    [[nodiscard]] T* Get(std::string_view path) {
        Node* n = NodeAt(path);
        if (!n) return nullptr;
        T* c = n->GetComponent<T>();
        if (!c) Fail(path, "missing component");
        return c;
    }
    [[nodiscard]] bool ok() const { return failures_ == 0; }
    [[nodiscard]] int failures() const { return failures_; }

private:
    void Fail(std::string_view path, const char* what) {
        ++failures_;
        LogError("bind " + owner_ + ": " + what + " at \"" + std::string(path) + "\"");
    }
    Node* root_;
    std::string owner_;
    int failures_ = 0;
};

}  // namespace sk
