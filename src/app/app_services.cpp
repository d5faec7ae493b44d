#include "app/app_services.h"

#include <unistd.h>

#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/curl/curl_http.h"
#include "platform/registry/services.h"
#include "platform/services/audio.h"
#include "platform/services/data_dir.h"
#include "platform/services/desktop_device.h"
#include "platform/services/haptics.h"
#include "platform/services/recording_audio.h"
#include "platform/services/url_opener.h"
#include "platform/sim/simulation.h"
#include "platform/sqlite/sqlite_prefs.h"
#include "platform/sqlite/write_behind_prefs.h"

namespace sk::app {

AppServices::AppServices() = default;

AppServices::~AppServices() {
    Svc() = Services{};
    // The SDKs and the loader hold callbacks into the network and the store: they go first.
    sdk.reset();
    loader.reset();
    store.reset();
    if (http) http->Shutdown(0);
}

std::filesystem::path DefaultContentRoot() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::filesystem::path c = exe.parent_path() / "content";
    return std::filesystem::is_directory(c, ec) ? c : std::filesystem::path{};
}

bool AppServices::OpenData(const Options& o, std::string& error) {
    if (!o.settingsFile.empty() && !LoadSettingsFile(o.settingsFile, settings, error)) return false;
    std::optional<std::filesystem::path> dir = ResolveDataDir(o.dataDir, error);
    if (!dir) return false;
    dataDir = *dir;
    // Writes leave the main thread; each frame's are durable by the end of the next one.
    auto writer = std::make_unique<WriteBehindPrefs>(std::make_unique<SqlitePrefs>(dataDir / "prefs.sqlite3"));
    prefsWriter = writer.get();
    prefs = std::move(writer);
    return true;
}

bool AppServices::OpenRest(const Options& o, std::unique_ptr<IAudio> frontAudio, sim::IAdPresenter* presenter,
                           std::string& error) {
    sim::SimSettings simSettings;
    if (!sim::ParseSimSettings(settings.sim, simSettings, error)) return false;
    contentRoot = o.contentDir.empty() ? DefaultContentRoot() : std::filesystem::path(o.contentDir);
    std::error_code ec;
    if (contentRoot.empty() || !std::filesystem::is_directory(contentRoot, ec)) {
        error = contentRoot.empty() ? "no content next to the program; give --content DIR"
                                    : "content directory \"" + contentRoot.string() + "\" does not exist";
        return false;
    }
    http = std::make_unique<CurlHttp>();
    AssetStoreOptions so;
    so.contentRoot = contentRoot;
    so.dataDir = dataDir;
    so.contentUrl = settings.contentUrl;
    store = std::make_unique<AssetStore>(so, http.get());
    loader = std::make_unique<AssetLoader>(*store);
    DesktopDeviceOptions dopt;
    dopt.dataDir = dataDir;
    device = std::make_unique<DesktopDevice>(dopt);
    if (!o.lang.empty()) device->SetSystemLanguage(o.lang);
    if (o.headless)
        urlOpener = std::make_unique<RecordingUrlOpener>();
    else
        urlOpener = std::make_unique<DesktopUrlOpener>();
    haptics = std::make_unique<RecordingHaptics>();
    audio = frontAudio ? std::move(frontAudio) : std::make_unique<RecordingAudio>();
    if (presenter)
        sdk = std::make_unique<sim::Simulation>(simSettings, dataDir, o.seed, *presenter);
    else
        sdk = std::make_unique<sim::Simulation>(simSettings, dataDir, o.seed);
    return true;
}

void AppServices::Publish() {
    Services s;
    s.prefs = prefs.get();
    s.http = http.get();
    s.audio = audio.get();
    s.haptics = haptics.get();
    s.device = device.get();
    s.urlOpener = urlOpener.get();
    s.assets = loader.get();
    s.settings = &settings;
    s.sdk = sdk.get();
    s.dataDir = dataDir.string();
    Svc() = s;
}

void AppServices::Shutdown(double seconds) {
    if (http) http->Shutdown(seconds);
}

}  // namespace sk::app
