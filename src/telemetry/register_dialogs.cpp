#include "telemetry/register_dialogs.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/scene/prefab.h"
#include "telemetry/btn_star.h"
#include "telemetry/dialog_contact.h"
#include "telemetry/dialog_rate.h"

// The dialogs bind their fields by path when they wake, so their prefab entries carry no members.

void RegisterDialogComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        sk::RegisterPlainComponentType<DialogRate>("DialogRate");
        sk::RegisterPlainComponentType<BtnStar>("BtnStar");
        sk::RegisterPlainComponentType<DialogContact>("DialogContact");
    });
}
