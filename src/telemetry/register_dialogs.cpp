#include "telemetry/register_dialogs.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/scene/prefab.h"
#include "telemetry/btn_star.h"
#include "telemetry/dialog_contact.h"
#include "telemetry/dialog_rate.h"

namespace {
// The dialogs bind their fields by path when they wake, so their prefab entries carry no members.
template <class T>
void Plain(const char* name) {
    sk::RegisterComponentType<T>(name, [](const nlohmann::json&, sk::PrefabContext&) { return std::make_unique<T>(); },
                                 [](const sk::Component&, nlohmann::json&) {});
}
}  // namespace

void RegisterDialogComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        Plain<DialogRate>("DialogRate");
        Plain<BtnStar>("BtnStar");
        Plain<DialogContact>("DialogContact");
    });
}
