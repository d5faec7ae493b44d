/*
 * Writes table texts into labels and keeps lists of such targets. LocalTarget::Flush fetches the
 * text for its key and finds its labels on first need; LocalTargetList turns its paths into
 * handles once and then flushes them in order. Read and Write carry the list to and from JSON as
 * paths, with RelativeNodePath as the reverse of the lookup.
 */
#include "i18n/local_target.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "i18n/localization.h"
#include "platform/core/log.h"
#include "platform/scene/node.h"

sk::Text* LocalTarget::ResolvePath(const std::string& path) {
    sk::Node* n = node() ? node()->Find(path) : nullptr;
    sk::Text* t = n ? n->GetComponent<sk::Text>() : nullptr;
    // A failed lookup is tried again at each flush, but logged once for both label paths together.
    if (!t && !reported_) {
        reported_ = true;
        sk::LogError("LocalTarget \"" + keyCode + "\" at " + (node() ? node()->Path() : std::string("?")) +
                     ": no text label at \"" + path + "\"");
    }
    return t;
}

void LocalTarget::Flush() {
    const std::string text = Localization::GetStringForInput(keyCode);
    if (!textTarget) {
        // A given path takes precedence: if it finds no label, the object's own Text is not used
        // in its place.
        if (!textTargetPath.empty()) textTarget = ResolvePath(textTargetPath);
        else if (node()) textTarget = node()->GetComponent<sk::Text>();
    }
    if (sk::Text* t = textTarget.get()) t->text = text;
    // The second label has no fallback to this object; without a handle or a path it is left out.
    if (!textTargetPro && !textTargetProPath.empty()) textTargetPro = ResolvePath(textTargetProPath);
    if (sk::Text* t = textTargetPro.get()) t->text = text;
}

void LocalTarget::RemapReferences(const sk::CloneMap& m) {
    m.Remap(textTarget);
    m.Remap(textTargetPro);
}

void LocalTargetList::Resolve(const sk::Node* owner) {
    if (resolved_ || !owner) return;
    // Set before the loop, so paths are looked up once, even those that fail. A null owner returns
    // earlier and leaves the list open for a later try.
    resolved_ = true;
    for (const std::string& p : paths) {
        sk::Node* n = owner->Find(p);
        LocalTarget* t = n ? n->GetComponent<LocalTarget>() : nullptr;
        if (!t) {
            sk::LogError("text targets of " + owner->Path() + ": no LocalTarget at \"" + p + "\"");
            continue;
        }
        targets.emplace_back(t);
    }
}

void LocalTargetList::Flush(const sk::Node* owner) {
    // With a null owner the paths stay unresolved, but targets already in the list are still
    // flushed.
    Resolve(owner);
    // Held by handle: a target freed since the list was filled is skipped.
    for (const sk::Ref<LocalTarget>& r : targets)
        if (LocalTarget* t = r.get()) t->Flush();
}

void LocalTargetList::Remap(const sk::CloneMap& m) {
    for (sk::Ref<LocalTarget>& r : targets) m.Remap(r);
}

void LocalTargetList::Read(const nlohmann::json& j, const char* member) {
    auto it = j.find(member);
    // An absent member is allowed and leaves the list as it is.
    if (it == j.end()) return;
    if (!it->is_array()) throw std::runtime_error(std::string(member) + " must be an array of paths");
    for (const nlohmann::json& p : *it) {
        if (!p.is_string()) throw std::runtime_error(std::string(member) + " must be an array of paths");
        paths.push_back(p.get<std::string>());
    }
}

void LocalTargetList::Write(const sk::Node* owner, nlohmann::json& j, const char* member) const {
    nlohmann::json out = nlohmann::json::array();
    for (const sk::Ref<LocalTarget>& r : targets) {
        std::string path;
        // Targets that were freed or lie outside owner have no path to write and are left out.
        if (LocalTarget* t = r.get(); t && RelativeNodePath(owner, t->node(), path)) out.push_back(path);
    }
    // Once resolved, the path targets are among `targets` already.
    if (!resolved_)
        for (const std::string& p : paths) out.push_back(p);
    j[member] = std::move(out);
}

bool RelativeNodePath(const sk::Node* from, const sk::Node* to, std::string& path) {
    path.clear();
    if (!from || !to) return false;
    std::vector<const std::string*> names;
    const sk::Node* n = to;
    // Climbs from the lower node and collects names from the bottom up. For R/A/B with from = R
    // that gives B, A, which the loop below reverses into "A/B".
    for (; n && n != from; n = n->parent()) names.push_back(&n->name);
    // The climb ran past the top without meeting from, so to is not below it; path stays empty.
    if (n != from) return false;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return true;
}
