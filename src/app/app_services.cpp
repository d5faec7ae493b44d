#include "app/app_services.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "data/config_manager.h"
#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/curl/curl_http.h"
#include "platform/registry/services.h"
#include "platform/services/audio.h"
#include "platform/services/data_dir.h"
#include "platform/services/desktop_device.h"
#include "platform/services/haptics.h"
#include "platform/services/outbox.h"
#include "platform/services/recording_audio.h"
#include "platform/services/url_opener.h"
#include "platform/sim/simulation.h"
#include "platform/services/memory_prefs.h"
#include "platform/sqlite/sqlite_outbox.h"
#include "platform/sqlite/sqlite_prefs.h"
#include "platform/sqlite/write_behind_prefs.h"

namespace sk::app {

AppServices::AppServices() = default;

AppServices::~AppServices() {
    Svc() = Services{};
    // The SDKs and the loader hold callbacks into the network and the store: they go first.
    sdk.reset();
    outbox.reset();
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
    const std::filesystem::path file = dataDir / "prefs.sqlite3";
    if (o.dumpPrefs) {
        // Only reads: a damaged store is reported, never moved aside or replaced. No store
        // yet is an empty one.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            prefs = std::make_unique<MemoryPrefs>();
            return true;
        }
        auto inspected = std::make_unique<SqlitePrefs>(file, PrefsOpenMode::Inspect);
        if (!inspected->OpenProblem().empty()) {
            error = "cannot read the preference store " + file.string() + ": " + inspected->OpenProblem();
            return false;
        }
        prefs = std::move(inspected);
        return true;
    }
    // A second game on the same data would interleave its progress with this one's.
    if (!lock.Acquire(dataDir, error)) return false;
    // Reads come from memory and writes go to the disk on a thread of their own: no frame
    // waits for a sync.
    auto store = std::make_unique<WriteBehindPrefs>(std::make_unique<SqlitePrefs>(file));
    writeBehind = store.get();
    prefs = std::move(store);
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
    outboxStore = std::make_unique<SqliteOutboxStore>(dataDir / "outbox.sqlite3");
    outbox = std::make_unique<Outbox>(*outboxStore, http.get());
    AssetStoreOptions so;
    so.contentRoot = contentRoot;
    so.dataDir = dataDir;
    so.contentUrl = settings.contentUrl;
    so.cacheBudgetBytes = static_cast<uint64_t>(settings.contentCacheMiB) << 20;
    // The catalogue is the one bundled file the server replaces: its point is to change the
    // list of levels without an app update.
    so.revalidate = {ConfigManager::kRemoteAddress};
    // Headless runs step simulated time as fast as the machine allows; a worker would fall
    // behind. Reading in-thread keeps a bundled load to the next frame, as in a real game at
    // speed. Downloads still go over the network and complete when they come.
    so.inThread = o.headless;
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
    s.outbox = outbox.get();
    s.settings = &settings;
    s.sdk = sdk.get();
    s.dataDir = dataDir.string();
    Svc() = s;
}

void AppServices::Shutdown(double seconds) {
    if (outbox && http) {
        // Records go on out for `seconds` (backoff stands still: one that failed waits for the
        // next start); then none starts, and those in flight get up to `seconds` to be answered,
        // so that a record the server took is not sent again at the next start.
        using Clock = std::chrono::steady_clock;
        const auto sending = Clock::now() + std::chrono::duration<double>(seconds);
        const auto answering = sending + std::chrono::duration<double>(seconds);
        while (outbox->inFlight() > 0 || (outbox->pending() > 0 && Clock::now() < sending)) {
            if (Clock::now() >= sending) outbox->Stop();
            if (Clock::now() >= answering) break;
            http->Pump();
            outbox->Pump(0);
            if (outbox->inFlight() == 0) break;  // what is left waits for a retry: next start
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        outbox->Stop();
    }
    if (http) http->Shutdown(seconds);
}

}  // namespace sk::app
