#include "telemetry/register_telemetry.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/scene/prefab.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "telemetry/message_manager.h"

namespace {
template <class T>
void Plain(const char* name) {
    sk::RegisterComponentType<T>(name, [](const nlohmann::json&, sk::PrefabContext&) { return std::make_unique<T>(); });
}
}  // namespace

void RegisterTelemetryComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        Plain<LSEventManager>("LSEventManager");
        Plain<LogManager>("LogManager");
        Plain<MessageManager>("MessageManager");
    });
}
