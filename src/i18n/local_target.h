#pragma once
// Text targets: a LocalTarget binds the label on its object to a string-table key; a
// LocalTargetList is an ordered set of them that a screen re-applies after a language change;
// Translatable is a component holding such a list (the win dialog derives from it).
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/component.h"
#include "platform/scene/graphics.h"

class LocalTarget : public sk::ComponentT<LocalTarget> {
public:
    std::string keyCode;
    // Labels to set. When textTarget is unset, the Text on this object is found at the next
    // flush and remembered. textTargetPro is a second label, set only when given.
    sk::Ref<sk::Text> textTarget;
    sk::Ref<sk::Text> textTargetPro;
    // Prefab paths of the labels, relative to this object; resolved at the first flush.
    std::string textTargetPath;
    std::string textTargetProPath;

    // Sets the label(s) to the current language's text of keyCode (empty when the table
    // has no such key).
    void Flush();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Start() override { Flush(); }

private:
    sk::Text* ResolvePath(const std::string& path);
    bool reported_ = false;  // a path that finds no label is reported once
};

// An ordered list of text targets. Targets given as prefab paths (relative to the owner's
// object) are looked up at the first flush and appended after the ones set in code.
struct LocalTargetList {
    std::vector<sk::Ref<LocalTarget>> targets;
    std::vector<std::string> paths;

    void Add(LocalTarget* t) { targets.emplace_back(t); }
    // Flush() of every target, in list order; inactive ones included.
    void Flush(const sk::Node* owner);
    void Remap(const sk::CloneMap& m);
    // Reads a prefab member: an array of paths. Throws std::runtime_error on another shape.
    void Read(const nlohmann::json& j, const char* member);
    // Writes the paths (and the paths of targets set in code that lie under owner).
    void Write(const sk::Node* owner, nlohmann::json& j, const char* member) const;

private:
    void Resolve(const sk::Node* owner);
    bool resolved_ = false;
};

class Translatable : public sk::ComponentT<Translatable> {
public:
    LocalTargetList localTargets;

    virtual void RefreshLanguage() { localTargets.Flush(node()); }
    void RemapReferences(const sk::CloneMap& m) override { localTargets.Remap(m); }
};

// The path "A/B" from `from` down to `to` ("" for the same node); false when `to` is not
// `from` or under it.
[[nodiscard]] bool RelativeNodePath(const sk::Node* from, const sk::Node* to, std::string& path);
