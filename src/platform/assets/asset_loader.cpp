/*
 * Loads prefabs and scenes by address, with the prefabs they refer to and the images their sprites
 * need, and builds node trees from them. A request runs through Load, LoadNested, LoadImages and
 * Finish, which calls those waiting on that address; entries_ holds one Entry per resolved
 * address, so simultaneous requests share a load. InstantiateAsync places a tree once its textures
 * are ready, and otherwise queues it for Pump. Loaded entries stay until UnloadUnusedAssets finds
 * them without pin, instance or queued work. Fetch callbacks look their entry up again by address,
 * since it may be gone by then.
 */
#include "platform/assets/asset_loader.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/assets/asset_store.h"
#include "platform/assets/asset_store_json.h"
#include "platform/core/log.h"
#include "platform/scene/prefab.h"

namespace sk {

// One address that is loading or loaded. It starts as Loading, and Finish either makes it Ready or
// removes it from entries_, so a lookup there does not return a failed entry. The json is kept
// after loading because Build reads a new tree from it for each instance.
struct AssetLoader::Entry {
    enum class State { Loading, Ready, Failed } state = State::Loading;
    std::shared_ptr<const AssetJson> json;
    std::vector<std::string> spriteNames;
    std::vector<std::string> imageAddresses;
    std::vector<SpritePtr> sprites;  // held while the entry lives
    // Callbacks gathered while the state is Loading; Finish takes them out and calls them in the
    // order they were added.
    std::vector<Ready> waiters;
    std::string error;
    int pendingImages = 0;
    bool pinned = false;  // loaded ahead: kept until used
    std::shared_ptr<void> hold;  // its downloaded files stay in the cache while it lives
    float pixelsPerUnit = 0;  // screen pixels per unit of the root at most (0: keep every pixel)
    int instancesWaiting = 0;  // instantiations waiting for its textures to reach the GPU
};

namespace {

// What one image must provide over all its uses in a prefab. Once all is set, the sizes in r no
// longer matter, because a single use of unknown size needs the full picture.
struct ImageNeed {
    bool all = false;
    ImageResolution r{0, 0, 0};
};

// Marks the image of each sprite name found in j as needed in full, for places where the drawn
// size cannot be worked out. Malformed names are passed over here; Load is what rejects them.
void NeedAll(const nlohmann::json& j, std::unordered_map<std::string, ImageNeed>& needs) {
    std::vector<std::string> names;
    CollectSpriteNames(j, names);
    for (const std::string& name : names) {
        std::string img;
        Rect region;
        bool hasRegion = false;
        if (ParseSpriteName(name, img, region, hasRegion)) needs[img].all = true;
    }
}

// Gives fallback when a is no array, is too short or holds something else than a number at i, so
// an absent member can be passed in as a null value.
float Number(const nlohmann::json& a, size_t i, float fallback) {
    return a.is_array() && a.size() > i && a[i].is_number() ? a[i].get<float>() : fallback;
}

// Walks the node tree and raises the need of each image to the largest size it is drawn at. ppu
// comes in as screen pixels per unit of the parent and is multiplied by this node's own scale; as
// it is passed by value, the change reaches the children but not the siblings.
void WalkNeeds(const nlohmann::json& node, float ppu, std::unordered_map<std::string, ImageNeed>& needs, int depth) {
    if (!node.is_object()) return;
    // Beyond this depth the walk stops and the rest of the subtree is asked for in full, so no
    // image ends up too small.
    if (depth > 128) {
        NeedAll(node, needs);
        return;
    }
    bool fixed = false;
    float w = 0, h = 0;
    if (auto rect = node.find("rect"); rect != node.end() && rect->is_object()) {
        // The larger axis counts and its sign does not: with ppu 2 and a scale of [1.5, -2], ppu
        // becomes 4. A missing component reads as 1.
        if (auto sc = rect->find("scale"); sc != rect->end())
            ppu *= std::max(std::fabs(Number(*sc, 0, 1)), std::fabs(Number(*sc, 1, 1)));
        const nlohmann::json none;
        const nlohmann::json& lo = rect->contains("anchorMin") ? (*rect)["anchorMin"] : none;
        const nlohmann::json& hi = rect->contains("anchorMax") ? (*rect)["anchorMax"] : none;
        // The size is the drawn size only when both anchors coincide; anchors from 0 to 1 stretch
        // with the parent, whose size is not tracked here. A missing anchor reads as 0.5, so a
        // rect with neither still counts as fixed if its size is positive.
        const bool sameAnchors =
            Number(lo, 0, 0.5f) == Number(hi, 0, 0.5f) && Number(lo, 1, 0.5f) == Number(hi, 1, 0.5f);
        if (auto size = rect->find("size"); sameAnchors && size != rect->end() && size->is_array()) {
            w = Number(*size, 0, 0);
            h = Number(*size, 1, 0);
            fixed = w > 0 && h > 0;
        }
    }
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        for (const nlohmann::json& c : *comps) {
            if (!c.is_object()) continue;
            auto sprite = c.find("sprite");
            // Only a plain Image with a string sprite is measured. For anything else, a sliced
            // Image included, the sprites it names are asked for in full.
            const bool simple = c.value("type", "") == "Image" && c.value("imageType", "simple") != "sliced";
            if (!simple || sprite == c.end() || !sprite->is_string()) {
                NeedAll(c, needs);
                continue;
            }
            // Other members of the component may name sprites too, and the rect says nothing about
            // their size. They are taken in full, from a copy without the sprite that is measured
            // below.
            nlohmann::json rest = c;
            rest.erase("sprite");
            NeedAll(rest, needs);
            std::string img;
            Rect region;
            bool hasRegion = false;
            if (!ParseSpriteName(sprite->get<std::string>(), img, region, hasRegion)) continue;
            ImageNeed& need = needs[img];
            if (!fixed) {
                need.all = true;
            } else if (hasRegion) {
                // A region is part of a larger image, so the need is a factor on that image and
                // not a size: at ppu 4, a region 200 wide drawn 100 units wide needs 4 * 100 / 200
                // = 2. The largest factor over both axes and all earlier uses is kept.
                need.r.scale = std::max({need.r.scale, ppu * w / region.width, ppu * h / region.height});
            } else {
                // A whole image needs a size in pixels, rounded up: at ppu 1.5, 101 units give
                // 151.5 and so 152.
                need.r.coverWidth = std::max(need.r.coverWidth, static_cast<int>(std::ceil(ppu * w)));
                need.r.coverHeight = std::max(need.r.coverHeight, static_cast<int>(std::ceil(ppu * h)));
            }
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array())
        for (const nlohmann::json& child : *children) WalkNeeds(child, ppu, needs, depth + 1);
}

}  // namespace

std::unordered_map<std::string, ImageResolution> AssetLoader::ImageResolutions(const nlohmann::json& prefab,
                                                                               float pixelsPerUnit) {
    std::unordered_map<std::string, ImageNeed> needs;
    if (auto root = prefab.find("root"); root != prefab.end()) WalkNeeds(*root, pixelsPerUnit, needs, 0);
    std::unordered_map<std::string, ImageResolution> out;
    // The default ImageResolution asks for the full image. It wins over any measured size when one
    // use needed everything, or when pixelsPerUnit sets no limit.
    for (auto& [img, need] : needs) out[img] = need.all || pixelsPerUnit <= 0 ? ImageResolution{} : need.r;
    return out;
}

// Lookups handed to ReadPrefab for one build. A nested prefab is found only when its entry is
// Ready, which is why LoadNested waits for the references first. The json pointer given out is
// kept alive by that entry, so it is meant for use during the build only.
PrefabContextHolder AssetLoader::Context(const std::string& resolved) {
    auto ctx = std::make_shared<PrefabContext>();
    ctx->address = resolved;
    ctx->sprite = [](const std::string& name) { return SpriteCache::Get().Find(name); };
    ctx->prefab = [this](const std::string& addr) -> const nlohmann::json* {
        auto it = entries_.find(ResolveAddress(addr));
        if (it == entries_.end() || it->second->state != Entry::State::Ready) return nullptr;
        return &it->second->json->Value();
    };
    return {ctx};
}

AssetLoader::AssetLoader(AssetStore& store) : store_(store), alive_(std::make_shared<bool>(true)) {}
// Store callbacks hold a weak_ptr to this flag and return before touching the loader once it is
// gone, so an answer may arrive after the loader has been destroyed.
AssetLoader::~AssetLoader() { *alive_ = false; }

// "UI/Shop" becomes "Resources/UI/Shop.prefab", while "Scenes/Main.scene" already has its ending
// and stays as it is.
std::string AssetLoader::ResolveAddress(const std::string& address) {
    auto ends = [&](const char* tail) {
        std::string t(tail);
        return address.size() >= t.size() && address.compare(address.size() - t.size(), t.size(), t) == 0;
    };
    if (ends(".prefab") || ends(".scene")) return address;
    return "Resources/" + address + ".prefab";
}

// Counts the placed instances whose node still exists. Those destroyed elsewhere stay listed with
// an empty reference until UnloadUnusedAssets sweeps them out.
size_t AssetLoader::instanceCount() const {
    size_t n = 0;
    for (auto& [ref, addr] : instances_)
        if (ref.get()) ++n;
    return n;
}

// Ends a load; an empty error means success. The waiters are moved out and the state is settled
// before the first of them is called, because a waiter may ask for the same address again: after
// success it is answered at once, after a failure it starts a new load.
void AssetLoader::Finish(const std::string& resolved, const std::string& error) {
    auto it = entries_.find(resolved);
    if (it == entries_.end()) return;
    Entry* e = it->second.get();
    std::vector<Ready> waiters = std::move(e->waiters);
    e->waiters.clear();
    if (!error.empty()) {
        e->state = Entry::State::Failed;
        e->error = error;
        LogError("asset " + resolved + ": " + error);
        // A failed load is forgotten, so the address can be asked for again.
        std::unique_ptr<Entry> dead = std::move(it->second);
        entries_.erase(it);
        for (auto& w : waiters) w(nullptr, error);
        return;
    }
    e->state = Entry::State::Ready;
    for (auto& w : waiters) w(e, "");
}

// Last stage of a load: finds or fetches the images, then makes the sprites. When nothing has to
// be fetched it finishes before returning, so waiters can run inside the call to Load.
void AssetLoader::LoadImages(const std::string& resolved) {
    Entry* e = entries_.at(resolved).get();
    std::vector<std::string> toFetch;
    // Every texture this asset will use is held here from the moment it is found or decoded
    // until the sprites are made: the cache may drop what only it holds (a level unloaded
    // meanwhile) while the other images are still on their way.
    auto held = std::make_shared<std::map<std::string, TexturePtr, std::less<>>>();
    for (const std::string& img : e->imageAddresses) {
        if (held->count(img) || std::find(toFetch.begin(), toFetch.end(), img) != toFetch.end()) continue;
        if (TexturePtr tex = SpriteCache::Get().FindTexture(img)) (*held)[img] = std::move(tex);
        else toFetch.push_back(img);
    }
    // Runs once no image is outstanding. Sprites already in SpriteCache are shared and the others
    // are made from the texture of their image; the entry then holds them all for as long as it
    // lives.
    auto makeSprites = [this, resolved, held]() {
        auto it = entries_.find(resolved);
        if (it == entries_.end()) return;
        Entry* en = it->second.get();
        for (const std::string& name : en->spriteNames) {
            SpritePtr s = SpriteCache::Get().Find(name);
            if (!s) {
                std::string img;
                Rect region;
                bool hasRegion = false;
                (void)ParseSpriteName(name, img, region, hasRegion);
                TexturePtr tex = SpriteCache::Get().FindTexture(img);
                if (!tex) {
                    // The cache may have dropped the texture in the meantime. The one in held is
                    // then put back under its address, where other sprites of the same image will
                    // find it.
                    auto h = held->find(img);
                    if (h == held->end() || !h->second) {
                        // A failing Finish removes the entry, so en is no longer valid after it
                        // and the function has to return.
                        Finish(resolved, "image \"" + img + "\" did not load");
                        return;
                    }
                    tex = h->second;
                    SpriteCache::Get().AddTexture(img, tex);
                }
                auto sp = std::make_shared<Sprite>();
                sp->name = name;
                sp->texture = tex;
                // Without a region the sprite covers the whole texture. A region has to fit
                // inside: one that starts at x 100 and is 50 wide ends at 150 and fails the load
                // on a texture 128 wide.
                sp->region = hasRegion ? region : Rect{0, 0, static_cast<float>(tex->width), static_cast<float>(tex->height)};
                if (sp->region.xMax() > static_cast<float>(tex->width) || sp->region.yMax() > static_cast<float>(tex->height)) {
                    Finish(resolved, "sprite \"" + name + "\" lies outside its image");
                    return;
                }
                s = SpriteCache::Get().Add(sp);
            }
            en->sprites.push_back(s);
        }
        Finish(resolved, "");
    };
    if (toFetch.empty()) {
        makeSprites();
        return;
    }
    // The full count is set before the first request goes out, so an early answer cannot bring it
    // to zero while other images are still to be asked for.
    e->pendingImages = static_cast<int>(toFetch.size());
    // Keeps the first error. The remaining answers are still awaited, and the failure is reported
    // once, with the last of them.
    auto failed = std::make_shared<std::string>();
    std::weak_ptr<bool> alive = alive_;
    std::unordered_map<std::string, ImageResolution> resolutions;
    if (e->pixelsPerUnit > 0) resolutions = ImageResolutions(e->json->Value(), e->pixelsPerUnit);
    for (const std::string& img : toFetch) {
        const auto need = resolutions.find(img);
        const ImageResolution resolution = need == resolutions.end() ? ImageResolution{} : need->second;
        store_.FetchImage(img, [this, alive, resolved, img, failed, held, makeSprites](const AssetImageResult& r) {
            if (alive.expired() || !*alive.lock()) return;
            auto it = entries_.find(resolved);
            if (it == entries_.end()) return;
            Entry* en = it->second.get();
            if (!r.Ok()) {
                if (failed->empty()) *failed = "image \"" + img + "\": " + r.error;
            } else if (TexturePtr tex = SpriteCache::Get().FindTexture(img)) {
                (*held)[img] = std::move(tex);
            } else {
                // Reached only when no other load has added this image since the request went out.
                // The texture is named after the file without folder and extension: "Art/star.png"
                // gives "star".
                std::string texName = img.substr(img.find_last_of('/') + 1);
                texName = texName.substr(0, texName.find_last_of('.'));
                tex = CreateTexture(texName, r.image->fileWidth, r.image->fileHeight, r.image->width, r.image->height,
                                    std::move(r.image->rgba));
                SpriteCache::Get().AddTexture(img, tex);
                (*held)[img] = std::move(tex);
            }
            if (--en->pendingImages > 0) return;
            if (!failed->empty())
                Finish(resolved, *failed);
            else
                makeSprites();
        }, resolved, resolution);
    }
}

// Calls ready with the entry, or with null and an error. A Ready entry answers inside this call, a
// Loading one adds ready to its waiters, and otherwise a new load starts. pixelsPerUnit counts
// only for the request that creates the entry. ancestors lists the addresses whose loads led here,
// outermost first.
void AssetLoader::Load(const std::string& resolved, Ready ready, std::vector<std::string> ancestors,
                       float pixelsPerUnit) {
    auto it = entries_.find(resolved);
    if (it != entries_.end()) {
        Entry* e = it->second.get();
        if (e->state == Entry::State::Ready) {
            ready(e, "");
            return;
        }
        e->waiters.push_back(std::move(ready));
        return;
    }
    auto e = std::make_unique<Entry>();
    e->hold = store_.Hold(resolved);
    e->pixelsPerUnit = pixelsPerUnit;
    e->waiters.push_back(std::move(ready));
    // Entered before the fetch, so that a second request joins this load and the callback, which
    // gives up on an unknown address, finds its entry.
    entries_[resolved] = std::move(e);
    std::weak_ptr<bool> alive = alive_;
    ancestors.push_back(resolved);
    store_.FetchJson(resolved, [this, alive, resolved, ancestors](const AssetJsonResult& r) {
        if (alive.expired() || !*alive.lock()) return;
        auto found = entries_.find(resolved);
        if (found == entries_.end()) return;
        if (!r.Ok()) {
            Finish(resolved, r.error);
            return;
        }
        Entry* en = found->second.get();
        en->json = r.json;
        CollectSpriteNames(r.json->Value(), en->spriteNames);
        for (const std::string& name : en->spriteNames) {
            std::string img;
            Rect region;
            bool hasRegion = false;
            if (!ParseSpriteName(name, img, region, hasRegion)) {
                Finish(resolved, "malformed sprite name \"" + name + "\"");
                return;
            }
            // Several sprites may be regions of one image, which is then listed once.
            if (std::find(en->imageAddresses.begin(), en->imageAddresses.end(), img) == en->imageAddresses.end())
                en->imageAddresses.push_back(img);
        }
        LoadNested(resolved, ancestors);
    });
}

// Prefabs placed by reference load first (each with its own images), then this one's images.
void AssetLoader::LoadNested(const std::string& resolved, const std::vector<std::string>& ancestors) {
    Entry* en = entries_.at(resolved).get();
    std::vector<std::string> refs;
    CollectPrefabRefs(en->json->Value(), refs);
    if (refs.empty()) {
        LoadImages(resolved);
        return;
    }
    // All references are checked before any is loaded. With A holding B and B holding A, the load
    // of B finds A among its ancestors and fails. Otherwise it would join the waiters of A, which
    // is itself waiting for B, and neither would finish.
    for (const std::string& ref : refs)
        if (std::find(ancestors.begin(), ancestors.end(), ResolveAddress(ref)) != ancestors.end()) {
            Finish(resolved, "prefab \"" + ref + "\" refers back to itself");
            return;
        }
    // Starts at the full count because a reference that is already Ready answers inside Load.
    // Whatever the order of answers, just the last one moves this prefab on.
    auto left = std::make_shared<size_t>(refs.size());
    auto failed = std::make_shared<std::string>();
    std::weak_ptr<bool> alive = alive_;
    for (const std::string& ref : refs) {
        Load(
            ResolveAddress(ref),
            [this, alive, resolved, ref, left, failed](Entry* nested, const std::string& error) {
                if (alive.expired() || !*alive.lock()) return;
                if (nested)
                    nested->pinned = true;  // placed by others: kept while the program runs
                else if (failed->empty())
                    *failed = "prefab \"" + ref + "\": " + error;
                if (--*left > 0) return;
                if (entries_.find(resolved) == entries_.end()) return;
                if (!failed->empty())
                    Finish(resolved, *failed);
                else
                    LoadImages(resolved);
            },
            ancestors);
    }
}

std::unique_ptr<Node> AssetLoader::Build(const std::string& resolved, Entry& e, std::string& error) {
    PrefabContextHolder ctx = Context(resolved);
    return ReadPrefab(e.json->Value(), *ctx, error);
}

// Loads a prefab and adds a new tree under parent. The limit on image size comes from the parent's
// world scale at this moment: a scale of 1.5 by 1 and a maxZoom of 2 give 3 screen pixels per
// unit. Without a parent or a positive maxZoom it stays 0. done may run before this returns, when
// everything is loaded already.
void AssetLoader::InstantiateAsync(const std::string& address, Ref<Node> parent, Done done, float maxZoom) {
    std::string resolved = ResolveAddress(address);
    float pixelsPerUnit = 0;
    if (Node* p = parent.get(); p && maxZoom > 0) {
        const Vec3 s = p->lossyScale();
        pixelsPerUnit = maxZoom * std::max(std::fabs(s.x), std::fabs(s.y));
    }
    Load(resolved, [this, address, resolved, parent, done](Entry* e, const std::string& error) {
        Waiting w{address, resolved, parent, done};
        if (!e) {
            AssetHandle h;
            h.address = address;
            h.error = error;
            if (done) done(h);
            return;
        }
        if (!TexturesReady(*e)) {
            // Keeps UnloadUnusedAssets from dropping the entry while the request sits in waiting_;
            // Pump takes the count back.
            ++e->instancesWaiting;
            waiting_.push_back(std::move(w));
            return;
        }
        Place(w, *e);
    }, {}, pixelsPerUnit);
}

// Checks this prefab's own textures and those of the prefabs nested in it. A nested entry that is
// not in entries_ does not hold up the answer.
bool AssetLoader::TexturesReady(const Entry& e, int depth) const {
    for (const SpritePtr& s : e.sprites)
        if (s && s->texture && !TextureReady(*s->texture)) return false;
    if (!e.json || depth > 64) return true;  // no cycles (refused at load); a long chain is cut short
    std::vector<std::string> refs;
    CollectPrefabRefs(e.json->Value(), refs);
    for (const std::string& ref : refs) {
        auto it = entries_.find(ResolveAddress(ref));
        if (it != entries_.end() && !TexturesReady(*it->second, depth + 1)) return false;
    }
    return true;
}

// Places the queued instantiations whose textures have become ready. Queued requests move on only
// through this call, so it has to be repeated while any are waiting.
void AssetLoader::Pump() {
    if (waiting_.empty()) return;
    // Taken out first: a completion may ask for another instantiation.
    std::vector<Waiting> ready;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        auto found = entries_.find(it->resolved);
        if (found != entries_.end() && !TexturesReady(*found->second)) {
            ++it;
            continue;
        }
        if (found != entries_.end()) --found->second->instancesWaiting;
        ready.push_back(std::move(*it));
        it = waiting_.erase(it);
    }
    for (const Waiting& w : ready) {
        // Looked up again because done of an earlier request in this loop may have removed the
        // entry, whose waiting count no longer protects it.
        auto found = entries_.find(w.resolved);
        if (found != entries_.end()) {
            Place(w, *found->second);
            continue;
        }
        AssetHandle h;
        h.address = w.address;
        h.error = "the prefab was dropped while its textures were uploaded";
        LogError("asset " + w.resolved + ": " + h.error);
        if (w.done) w.done(h);
    }
}

// Builds the tree, hands it to the parent and reports through done. The load may outlast the
// parent, so that is checked first and nothing is built when it is gone.
void AssetLoader::Place(const Waiting& w, Entry& e) {
    AssetHandle h;
    h.address = w.address;
    Node* p = w.parent.get();
    if (!p) {
        h.error = "parent was destroyed before the asset loaded";
        LogError("asset " + w.resolved + ": " + h.error);
        if (w.done) w.done(h);
        return;
    }
    std::string buildError;
    std::unique_ptr<Node> tree = Build(w.resolved, e, buildError);
    if (!tree) {
        h.error = buildError;
        LogError("asset " + buildError);
        if (w.done) w.done(h);
        return;
    }
    // From here the record in instances_ keeps the entry instead of the pin. It is made before
    // done is called, so done may already release the instance.
    e.pinned = false;
    Node* inst = p->AddChild(std::move(tree));
    instances_.emplace_back(inst, w.resolved);
    h.succeeded = true;
    h.result = inst;
    if (w.done) w.done(h);
}

// Loads ahead without placing anything. The pin carries the entry through UnloadUnusedAssets until
// Place clears it.
void AssetLoader::LoadAsync(const std::string& address, Done done) {
    std::string resolved = ResolveAddress(address);
    Load(resolved, [address, done](Entry* e, const std::string& error) {
        if (e) e->pinned = true;
        AssetHandle h;
        h.address = address;
        h.succeeded = e != nullptr;
        h.error = error;
        if (done) done(h);
    });
}

// Fetches the files of a prefab through the store without making an entry, textures or nodes.
// Images whose texture is already in memory are skipped. Of a nested prefab just its own file is
// fetched, not the images or prefabs it names in turn.
void AssetLoader::PrefetchAsync(const std::string& address, Done done) {
    const std::string resolved = ResolveAddress(address);
    std::weak_ptr<bool> alive = alive_;
    store_.FetchJson(resolved, [this, alive, address, resolved, done](const AssetJsonResult& r) {
        if (alive.expired() || !*alive.lock()) return;
        auto h = std::make_shared<AssetHandle>();
        h->address = address;
        if (!r.Ok()) {
            h->error = r.error;
            if (done) done(*h);
            return;
        }
        std::vector<std::string> names, files;
        CollectSpriteNames(r.json->Value(), names);
        for (const std::string& name : names) {
            std::string img;
            Rect region;
            bool hasRegion = false;
            if (!ParseSpriteName(name, img, region, hasRegion) || SpriteCache::Get().FindTexture(img)) continue;
            if (std::find(files.begin(), files.end(), img) == files.end()) files.push_back(img);
        }
        // The pictures join the level's cache group, as when the level itself loads them.
        const size_t pictures = files.size();
        std::vector<std::string> refs;
        CollectPrefabRefs(r.json->Value(), refs);
        for (const std::string& ref : refs) files.push_back(ResolveAddress(ref));
        // With nothing to fetch no callback would follow, so done is called here.
        if (files.empty()) {
            h->succeeded = true;
            if (done) done(*h);
            return;
        }
        auto left = std::make_shared<size_t>(files.size());
        // The index tells images from prefab files: with 3 images and 2 references, i from 0 to 2
        // passes this prefab's address as the group, and 3 and 4 do not.
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& file = files[i];
            store_.FetchBytes(file, [alive, h, left, file, done](const AssetBytesResult& b) {
                if (alive.expired() || !*alive.lock()) return;
                // One failed file fails the whole prefetch, but the others are still awaited and
                // done runs once, after the last.
                if (!b.Ok() && h->error.empty()) h->error = file + ": " + b.error;
                if (--*left > 0) return;
                h->succeeded = h->error.empty();
                if (done) done(*h);
            }, i < pictures ? resolved : std::string());
        }
    });
}

// Destroys an instance made by Place and forgets it; its entry stays until UnloadUnusedAssets.
// Returns false for a node that is not listed. The null check matters because the reference to a
// node already destroyed is null too and would otherwise match.
bool AssetLoader::ReleaseInstance(Node* instance) {
    for (auto it = instances_.begin(); it != instances_.end(); ++it) {
        if (it->first.get() == instance && instance) {
            instance->Destroy();
            instances_.erase(it);
            return true;
        }
    }
    return false;
}

// The order matters: dead instances go first because their records would keep entries in use, then
// unused entries, and SpriteCache last, because those entries were still holding sprites.
void AssetLoader::UnloadUnusedAssets() {
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(),
                                    [](auto& p) { return p.first.get() == nullptr || p.first->IsDestroying(); }),
                     instances_.end());
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry* e = it->second.get();
        // A loading entry has to stay: its callbacks return silently when they cannot find it, and
        // its waiters would never be called.
        bool used = e->pinned || e->state == Entry::State::Loading || e->instancesWaiting > 0;
        for (auto& [ref, addr] : instances_)
            if (addr == it->first) used = true;
        if (!used)
            it = entries_.erase(it);
        else
            ++it;
    }
    SpriteCache::Get().UnloadUnused();
}

bool AssetLoader::ClearDependencyCache(const std::string& address) {
    std::string resolved = ResolveAddress(address);
    bool ok = store_.ClearCache(resolved);
    auto it = entries_.find(resolved);
    // The images are known only while the prefab has an entry. ClearCache stands to the left of ok
    // so that it runs for each image even after one has failed.
    if (it != entries_.end())
        for (auto& img : it->second->imageAddresses) ok = store_.ClearCache(img) && ok;
    return ok;
}

// Loads prefabs and keeps one built tree of each in resources_, as the model that
// InstantiateResource clones. done gets true only when all of them loaded and built; a failure
// does not stop the rest.
void AssetLoader::PreloadResources(const std::vector<std::string>& names, std::function<void(bool)> done) {
    if (names.empty()) {
        if (done) done(true);
        return;
    }
    auto left = std::make_shared<size_t>(names.size());
    auto allOk = std::make_shared<bool>(true);
    for (const std::string& name : names) {
        std::string resolved = ResolveAddress(name);
        Load(resolved, [this, name, resolved, left, allOk, done](Entry* e, const std::string& error) {
            if (e) {
                e->pinned = true;
                std::string buildError;
                if (auto tree = Build(resolved, *e, buildError))
                    resources_[name] = std::move(tree);
                else {
                    LogError("resource " + buildError);
                    *allOk = false;
                }
            } else {
                LogError("resource \"" + name + "\": " + error);
                *allOk = false;
            }
            if (--*left == 0 && done) done(*allOk);
        });
    }
}

bool AssetLoader::HasResource(const std::string& name) const { return resources_.count(name) > 0; }

// Works at once, but needs PreloadResources to have finished for the same name, spelled the same
// way. The clone is not entered in instances_, so ReleaseInstance does not find it.
Node* AssetLoader::InstantiateResource(const std::string& name, Node* parent) {
    auto it = resources_.find(name);
    if (it == resources_.end() || !parent) {
        LogError("resource \"" + name + "\" is not loaded");
        return nullptr;
    }
    return parent->AddChild(it->second->Clone());
}

// Turns "Main" into "Scenes/Main.scene" and passes ownership of the built tree to done, or null
// with an error. Neither a pin nor an instance is recorded, so a later UnloadUnusedAssets may drop
// the entry. done is called unchecked and must not be empty.
void AssetLoader::LoadSceneTree(const std::string& name, std::function<void(std::unique_ptr<Node>, std::string)> done) {
    std::string resolved = "Scenes/" + name + ".scene";
    Load(resolved, [this, resolved, done](Entry* e, const std::string& error) {
        if (!e) {
            done(nullptr, error);
            return;
        }
        std::string buildError;
        std::unique_ptr<Node> tree = Build(resolved, *e, buildError);
        done(std::move(tree), buildError);
    });
}

// Delivers one sprite without an entry, from SpriteCache or from its image, which is fetched if
// needed. done may run before this returns and must not be empty. The loader keeps no hold of its
// own on the sprite, so the receiver has to keep the pointer while it needs it.
void AssetLoader::LoadSprite(const std::string& name, std::function<void(SpritePtr, const std::string&)> done) {
    if (SpritePtr s = SpriteCache::Get().Find(name)) {
        done(s, "");
        return;
    }
    std::string img;
    Rect region;
    bool hasRegion = false;
    if (!ParseSpriteName(name, img, region, hasRegion)) {
        done(nullptr, "malformed sprite name \"" + name + "\"");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // May run only while the texture of img is in SpriteCache, since it reads the width and
    // height; both calls below come after that is settled.
    auto make = [name, img, region, hasRegion, done]() {
        TexturePtr tex = SpriteCache::Get().FindTexture(img);
        auto sp = std::make_shared<Sprite>();
        sp->name = name;
        sp->texture = tex;
        sp->region = hasRegion ? region : Rect{0, 0, static_cast<float>(tex->width), static_cast<float>(tex->height)};
        done(SpriteCache::Get().Add(sp), "");
    };
    if (SpriteCache::Get().FindTexture(img)) {
        make();
        return;
    }
    store_.FetchImage(img, [alive, img, make, done](const AssetImageResult& r) {
        if (alive.expired()) return;
        if (!r.Ok()) {
            done(nullptr, r.error);
            return;
        }
        // Another request may have added the image in the meantime; its texture is then used and
        // this answer's pixels are not.
        if (!SpriteCache::Get().FindTexture(img)) {
            std::string texName = img.substr(img.find_last_of('/') + 1);
            SpriteCache::Get().AddTexture(img, CreateTexture(texName.substr(0, texName.find_last_of('.')), r.image->fileWidth,
                                                             r.image->fileHeight, r.image->width, r.image->height,
                                                             std::move(r.image->rgba)));
        }
        make();
    });
}

}  // namespace sk
