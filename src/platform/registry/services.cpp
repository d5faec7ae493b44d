/*
 * Holds the one set of services, built on first use, and reports a missing outbox only once,
 * whoever asks.
 */
#include "platform/registry/services.h"

#include <string>

#include "platform/core/log.h"

namespace sk {
Services& Svc() {
    static Services s;
    return s;
}

Outbox* OutboxOrReport(const char* who) {
    if (Outbox* o = Svc().outbox) return o;
    static bool reported = false;
    if (!reported) LogError(std::string(who) + ": no outbox in this run; telemetry records are dropped");
    reported = true;
    return nullptr;
}
}  // namespace sk
