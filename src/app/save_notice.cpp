/*
 * Builds the save problem strip as a small node tree under the persistent scene's root: a canvas
 * with a dark backing, a text child and a timer component. The timer destroys the root node, which
 * takes the whole strip with it, so the caller has nothing to clean up.
 */
#include "app/save_notice.h"

#include "i18n/localization.h"
#include "i18n/string_keys.h"
#include "platform/engine/engine.h"
#include "platform/scene/component.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"

namespace sk::app {
namespace {

constexpr float kShownSeconds = 6.0f;

// Takes the notice down once its time is up.
class NoticeTimer : public ComponentT<NoticeTimer> {
public:
    float left = kShownSeconds;
    void Update(float dt) override {
        left -= dt;
        if (left <= 0) node()->Destroy();
    }
};

}  // namespace

std::string SaveNoticeKey(SaveProblem problem) {
    switch (problem) {
        case SaveProblem::ReadOnly: return std::string(kKeySaveReadOnly);
        case SaveProblem::Failing: return std::string(kKeySaveFailed);
        case SaveProblem::None: break;
    }
    return {};
}

void ShowSaveNotice(Engine& engine, SaveProblem problem) {
    const std::string key = SaveNoticeKey(problem);
    // SaveProblem::None has an empty key, so no node is made for it.
    if (key.empty()) return;
    Node* root = engine.scenes.persistent()->root().CreateChild("SaveNotice");
    root->AddComponent<Canvas>()->sortingOrder = 900;
    root->AddComponent<NoticeTimer>();
    // Anchored to both top corners with the pivot on the top edge, the strip spans its parent's
    // width and hangs 160 down.
    root->anchorMin = {0, 1};
    root->anchorMax = {1, 1};
    root->pivot = {0.5f, 1};
    root->sizeDelta = {0, 160};
    root->anchoredPosition = {0, 0};
    root->AddComponent<Image>()->color = Color{0.1f, 0.1f, 0.12f, 0.9f};
    Node* label = root->CreateChild("Text");
    label->anchorMin = {0, 0};
    label->anchorMax = {1, 1};
    label->sizeDelta = {-60, 0};
    auto* text = label->AddComponent<Text>();
    text->text = Localization::GetString(key);
    text->fontSize = 40;
    text->color = Color{1, 1, 1, 1};
}

}  // namespace sk::app
