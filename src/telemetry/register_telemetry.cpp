/*
 * Registers three telemetry components with the scene system by name. std::call_once makes
 * repeated calls do nothing, and a concurrent caller waits until the first has finished.
 */
#include "telemetry/register_telemetry.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/scene/prefab.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "telemetry/message_manager.h"

void RegisterTelemetryComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        sk::RegisterPlainComponentType<LSEventManager>("LSEventManager");
        sk::RegisterPlainComponentType<LogManager>("LogManager");
        sk::RegisterPlainComponentType<MessageManager>("MessageManager");
    });
}
