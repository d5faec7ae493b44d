/*
 * Holds the one shared set of hooks, created on first use.
 */
#include "telemetry/telemetry_hooks.h"

TelemetryHooks& TelemetryHooks::Current() {
    static TelemetryHooks hooks;
    return hooks;
}
