#pragma once
// The services the game reaches, set once by the app (or a test fixture) and read through
// Svc(). The game only sees interfaces; which implementation stands behind each is the
// app's choice. Pointers are not owned; a service not provided is null.
#include <string>

namespace sk {

class IPrefs;
class IHttp;
class IAudio;
class IHaptics;
class IDevice;
class IUrlOpener;
class AssetLoader;
class Outbox;
struct Settings;
namespace sdk {
class ISdk;
}

struct Services {
    IPrefs* prefs = nullptr;
    IHttp* http = nullptr;
    IAudio* audio = nullptr;
    IHaptics* haptics = nullptr;
    IDevice* device = nullptr;
    IUrlOpener* urlOpener = nullptr;
    AssetLoader* assets = nullptr;
    Outbox* outbox = nullptr;  // telemetry records that must reach their servers
    const Settings* settings = nullptr;
    sdk::ISdk* sdk = nullptr;  // ad mediation, bidding, attribution, analytics, social, push
    std::string dataDir;
};

// The current services. Fixtures replace the whole set and restore it when they end.
Services& Svc();
// The outbox, or null after an error line naming `who` (once a run) when there is none:
// without one, telemetry records are lost.
[[nodiscard]] Outbox* OutboxOrReport(const char* who);

}  // namespace sk
