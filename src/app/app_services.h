#pragma once
// Builds and owns every service of one run from the options and the settings file, and
// publishes them through sk::Svc(). The only place where implementations are chosen.
#include <filesystem>
#include <memory>
#include <string>

#include "app/options.h"
#include "platform/services/instance_lock.h"
#include "platform/services/settings.h"

namespace sk {
class IPrefs;
class WriteBehindPrefs;
class CurlHttp;
class AssetStore;
class AssetLoader;
class IDevice;
class IUrlOpener;
class IHaptics;
class IAudio;
class IOutboxStore;
class Outbox;
namespace sim {
class Simulation;
class IAdPresenter;
}
}  // namespace sk

namespace sk::app {

struct AppServices {
    Settings settings;
    std::filesystem::path dataDir;
    std::filesystem::path contentRoot;
    std::unique_ptr<IPrefs> prefs;
    WriteBehindPrefs* writeBehind = nullptr;  // the same store, for its frame ends and save problems
    InstanceLock lock;
    std::unique_ptr<CurlHttp> http;
    std::unique_ptr<AssetStore> store;
    std::unique_ptr<AssetLoader> loader;
    std::unique_ptr<IDevice> device;
    std::unique_ptr<IUrlOpener> urlOpener;
    std::unique_ptr<IHaptics> haptics;
    std::unique_ptr<IAudio> audio;
    std::unique_ptr<sim::Simulation> sdk;
    std::unique_ptr<IOutboxStore> outboxStore;
    std::unique_ptr<Outbox> outbox;

    AppServices();
    ~AppServices();
    // Stage one: settings, data directory and preferences (enough for --dump-prefs).
    [[nodiscard]] bool OpenData(const Options& o, std::string& error);
    // Stage two: content, network, device, SDKs. `audio` and `presenter` come from the
    // front end (null: recording audio, headless ad presenter).
    [[nodiscard]] bool OpenRest(const Options& o, std::unique_ptr<IAudio> audio, sim::IAdPresenter* presenter,
                                std::string& error);
    // Sets sk::Svc() to these services.
    void Publish();
    // Sends what the outbox holds for up to `seconds` of wall time (the rest stays stored for
    // the next start), then gives requests in flight up to `seconds`, then drops them.
    void Shutdown(double seconds);
};

// The content root next to the program ("<dir of exe>/content"), or empty when none.
[[nodiscard]] std::filesystem::path DefaultContentRoot();

}  // namespace sk::app
