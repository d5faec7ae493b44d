/*
 * Keeps the install facts, identifies the device and its coarse location, and carries the hub's
 * HTTP requests. Half a second after Start, StartAfter loads or creates the stored install facts,
 * then asks for the location, then starts the SDKs. The location reply fills deviceInfo before the
 * login record is sent, and the SDK check ends in OnAnalyticsInitFinished, which measures time
 * from installTime and so needs the install facts settled first. Times are whole seconds of local
 * time counted from the start of 2022, and what must outlive a run goes through the preference
 * helpers.
 */
#include "telemetry/ls_event_manager.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "data/data_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/registry/services.h"
#include "platform/routine/scheduler.h"
#include "platform/services/device.h"
#include "platform/services/prefs.h"
#include "platform/services/sdk.h"
#include "platform/services/settings.h"
#include "telemetry/record_text.h"
#include "platform/core/json_limits.h"

namespace {

// Milliseconds from 1970-01-01 to 2022-01-01 00:00, the origin of every stored time.
constexpr int64_t kEpoch2022Ms = 1'640'995'200'000;
// Milliseconds from 0001-01-01 to 1970-01-01 (the origin of the device number's ticks).
constexpr int64_t kTicksOriginMs = 62'135'596'800'000;

int64_t LocalMs() {
    const sk::Clock& c = sk::GetClock();
    // The offset is added to the Unix time so that ToDateTime yields local calendar fields. The
    // result is not a real Unix time: going from UTC+0 to UTC+2 moves it 7200 s ahead.
    return c.NowUnixMs() + static_cast<int64_t>(c.UtcOffsetMinutes()) * 60'000;
}

sk::DateTime LocalNow() { return sk::ToDateTime(LocalMs()); }

// Integer division truncates towards zero, so negative values are lowered by 999 first to round
// down: -1 ms gives -1 and -1000 ms gives -1, while 1999 ms gives 1.
int FloorSeconds(int64_t ms) { return static_cast<int>((ms >= 0 ? ms : ms - 999) / 1000); }

sk::IPrefs* Prefs() { return sk::Svc().prefs; }
// Without a preference store reads give the default and writes do nothing, so each start then
// looks like the first.
int PrefInt(const char* key, int def) { return Prefs() ? Prefs()->GetInt(key, def) : def; }
void SetPrefInt(const char* key, int v) {
    if (Prefs()) (void)Prefs()->SetInt(key, v);
}
std::string PrefString(const char* key) { return Prefs() ? Prefs()->GetString(key, "") : std::string(); }
void SetPrefString(const char* key, const std::string& v) {
    if (Prefs()) (void)Prefs()->SetString(key, v);
}

// Longest geolocation value kept, stored and sent with every record (bytes; real names
// and addresses are far shorter). A longer one is cut at a character boundary.
constexpr size_t kMaxGeoFieldBytes = 128;

std::string CapGeoField(std::string v) {
    if (v.size() <= kMaxGeoFieldBytes) return v;
    // v[n] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut would
    // split a character, so n steps back to that character's lead byte: a two-byte character at
    // bytes 127 and 128 is dropped whole and 127 bytes remain.
    size_t n = kMaxGeoFieldBytes;
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
    v.resize(n);
    return v;
}

// A member of the geolocation reply as text; absent or not text gives empty text.
std::string Member(const nlohmann::json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? CapGeoField(it->get<std::string>()) : std::string();
}

// Stored by an older version, which kept the reply's values whole.
std::string GeoPref(const char* key) { return CapGeoField(PrefString(key)); }

}  // namespace

void LSEventManager::Awake() {
    RegisterInstance();
    if (const sk::Settings* s = sk::Svc().settings) {
        ipURL = s->geolocationUrl;
        lsserver = s->eventServerUrl;
    }
}

void LSEventManager::OnDestroy() {
    ReleaseInstance();
}

void LSEventManager::Start() {
    sk::DelayedCall(this, 0.5f, [this] { StartAfter(); });
}

void LSEventManager::StartAfter() {
    sk::LogInfo("LSEventManager:StartAfter()");
    // A missing value reads as 1, which makes this the first start; the 0 written below makes
    // later starts ordinary ones.
    const int firstOpen = PrefInt("isFirstOpen", 1);
    isFirstOpen = firstOpen > 0;
    if (firstOpen > 0) SetPrefInt("isFirstOpen", 0);
    sk::LogInfo(std::string("LSEventManager: isFirstOpen = ") + (isFirstOpen ? "true" : "false"));

    installTime = PrefInt("installTime", 0);
    // Zero or less counts as not recorded, so an install time taken with the clock set before 2022
    // is taken anew at the next start. The day below is renewed only when it is exactly 0.
    if (installTime <= 0) {
        installTime = GetCurrentTime();
        SetPrefInt("installTime", installTime);
    }
    firstOpenDayTime = PrefInt("firstOpenDayTime", 0);
    if (firstOpenDayTime == 0) {
        firstOpenDayTime = GetTodayTime();
        SetPrefInt("firstOpenDayTime", firstOpenDayTime);
    }

    GetIp();

    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    // Without an SDK there is nothing to wait for, so the final step runs at once.
    if (!sdk) {
        OnAnalyticsInitFinished();
        return;
    }
    sdk->Social().Initialize();
    sk::Ref<LSEventManager> self(this);
    sdk->AnalyticsSdk().CheckAndFixDependenciesAsync([self](sk::sdk::DependencyStatus status) {
        // The check may answer after the hub is gone; the reference then gives null and the answer
        // is dropped.
        LSEventManager* hub = self.get();
        if (!hub) return;
        // A failed check leaves analyticsApp empty, but start-up still finishes below.
        if (status != sk::sdk::DependencyStatus::Available) {
            sk::LogError("LSEventManager: could not resolve all analytics dependencies: " +
                         std::string(sk::sdk::ToString(status)));
        } else if (sk::sdk::ISdk* s = sk::Svc().sdk) {
            hub->analyticsApp = s->AnalyticsSdk().DefaultApp();
        }
        hub->OnAnalyticsInitFinished();
    });
}

void LSEventManager::OnAnalyticsInitFinished() {
    const int d = GetCurrentTime() - installTime;
    // Later than 24 hours and up to 72 hours after the install, both in whole seconds: d = 86400
    // is too early, 86401 and 259200 count, 259201 is too late. The stored flag limits the event
    // to one per install.
    if (d >= 86401 && d < 259201 && PrefInt("hasSended24To72", 0) <= 0) {
        SetPrefInt("hasSended24To72", 1);
        LogAnalyticsEvent("open_between_24_and_72");
    }
    sk::LogInfo(std::string("LSEventManager: within 24 hours = ") + (d < 86401 ? "true" : "false") +
                ", within 72 hours = " + (d < 259201 ? "true" : "false"));
}

// --- geolocation -------------------------------------------------------------------------

void LSEventManager::GetIp() {
    // The bare this is enough because DoGet runs the callback only while the hub exists. OnIpReply
    // goes first so that the login record carries the location it has just set.
    DoGet(ipURL, [this](const sk::HttpResponse& r) {
        OnIpReply(r);
        LogDeviceInfo();
    });
}

void LSEventManager::OnIpReply(const sk::HttpResponse& response) {
    // Only a failed request falls back to the location stored by an earlier run. A reply that is
    // no JSON object, or whose status is not "success", leaves deviceInfo and the stored values as
    // they are.
    if (!response.Ok()) {
        deviceInfo.area = GeoPref("area");
        deviceInfo.city = GeoPref("city");
        deviceInfo.country = GeoPref("country");
        deviceInfo.countryCode = GeoPref("countryCode");
        return;
    }
    nlohmann::json j;
    if (std::string why; !sk::ParseJsonLimited(response.body, j, why) || !j.is_object()) {
        sk::LogInfo("LSEventManager: get Parse failed: reply is not a JSON object");
        return;
    }
    if (Member(j, "status") != "success") {
        sk::LogInfo("LSEventManager: get ip city faild");
        return;
    }
    // The address is kept in memory only, so after a failed request it is empty even when the
    // stored location is known.
    ip = Member(j, "query");
    deviceInfo.country = Member(j, "country");
    deviceInfo.area = Member(j, "regionName");
    deviceInfo.city = Member(j, "city");
    deviceInfo.countryCode = Member(j, "countryCode");
    SetPrefString("area", deviceInfo.area);
    SetPrefString("city", deviceInfo.city);
    SetPrefString("country", deviceInfo.country);
    SetPrefString("countryCode", deviceInfo.countryCode);
}

// --- device ------------------------------------------------------------------------------

std::string LSEventManager::getBrand() const {
    const sk::IDevice* d = sk::Svc().device;
    return d ? d->Brand() : std::string();
}
std::string LSEventManager::getDeviceModel() const {
    const sk::IDevice* d = sk::Svc().device;
    return d ? d->Model() : std::string();
}
std::string LSEventManager::getOSVersion() const {
    const sk::IDevice* d = sk::Svc().device;
    return d ? d->OsVersion() : std::string();
}

std::string LSEventManager::getDeviceNo() {
    std::string stored = PrefString("device_no");
    // Once stored, the number is returned unchanged, even if the model text differs later.
    if (!stored.empty()) return stored;
    // Ticks are 100 ns units since year 1, 10,000 to a millisecond. Local midnight of 2022-01-01
    // gives (1640995200000 + 62135596800000) * 10000 = 637765920000000000, well within 64 bits.
    const int64_t ticks = (LocalMs() + kTicksOriginMs) * 10'000;
    std::string no = deviceInfo.deviceModel + "_" + std::to_string(ticks) + "_" +
                     std::to_string(sk::Rand().Range(1, 99999));
    for (char& c : no)
        if (c == ' ') c = '_';
    SetPrefString("device_no", no);
    return no;
}

std::string LSEventManager::GetPlatformString() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return "iOS";
#else
    return "OSX";
#endif
}

void LSEventManager::RefreshDeviceInfo() {
    deviceInfo.deviceBrand = getBrand();
    // Must precede getDeviceNo, which builds a new number from deviceInfo.deviceModel; otherwise
    // the stored number would start with an empty model.
    deviceInfo.deviceModel = getDeviceModel();
    deviceInfo.deviceOs = getDeviceOs();
    deviceInfo.deviceNo = getDeviceNo();
    deviceInfo.lastIp = ip;
    deviceInfo.lastTime = GetCurrentTimeString();
    const sk::IDevice* d = sk::Svc().device;
    deviceInfo.lastVersion = d ? d->AppVersion() : std::string();
    deviceInfo.osVersion = getOSVersion();
    deviceInfo.resolution =
        d ? std::to_string(d->ScreenWidth()) + "*" + std::to_string(d->ScreenHeight()) : std::string();
}

// --- time --------------------------------------------------------------------------------

int LSEventManager::GetCurrentTime() { return FloorSeconds(LocalMs() - kEpoch2022Ms); }

int LSEventManager::GetTodayTime() {
    const sk::DateTime now = LocalNow();
    // Only the date is passed on, so the time of day falls away: at any hour of 2022-01-02 the
    // result is 86400.
    return FloorSeconds(sk::ToUnixMs({now.year, now.month, now.day}) - kEpoch2022Ms);
}

std::string LSEventManager::GetCurrentTimeString() {
    const sk::DateTime t = LocalNow();
    // Without padding the texts do not sort by time: "9:5:0" compares greater than "10:0:0".
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
           std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

// These numbers compare in date order, but their differences are not days: 20221101 - 20221031 is
// 70.
int LSEventManager::ConverToDayNumber(const sk::DateTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

int64_t LSEventManager::ConverToDayNumberSeconds(const sk::DateTime& t) {
    // The widening comes before the multiplication, because 20221110 * 1,000,000 does not fit in
    // an int.
    return static_cast<int64_t>(ConverToDayNumber(t)) * 1'000'000 + t.hour * 10000 + t.minute * 100 + t.second;
}

int LSEventManager::GetTodyDayNumber() { return ConverToDayNumber(LocalNow()); }

// The day is added before the split into calendar fields, so month and year ends roll over:
// 20221231 is followed by 20230101.
int LSEventManager::GetTomorrowDayNumber() { return ConverToDayNumber(sk::ToDateTime(LocalMs() + 86'400'000)); }

// True up to the end of 2022-11-09 local time, false from the 10th on.
bool LSEventManager::isWansheng() { return GetTodyDayNumber() < 20221110; }

bool LSEventManager::IsSecondDay() {
    const int saved = PrefInt("savedSecondDay", 0);
    // A first call on 20221110 stores 20221111, and the answer is true only on that date. The
    // stored day is not moved on, so from 20221112 the answer stays false.
    if (saved > 0) return saved == GetTodyDayNumber();
    SetPrefInt("savedSecondDay", GetTomorrowDayNumber());
    return false;
}

bool LSEventManager::IsInXHours(int hours) const {
    // Computed in 64 bits so that a large hours value cannot overflow. The limit itself counts as
    // inside, which for whole seconds matches the fixed checks below: 12 hours allows 43200, as
    // does < 43201. All of them need the installTime that StartAfter sets.
    return static_cast<int64_t>(GetCurrentTime()) - installTime <= static_cast<int64_t>(hours) * 3600;
}
bool LSEventManager::IsIn12Hours() const { return GetCurrentTime() - installTime < 43201; }
bool LSEventManager::IsIn24Hours() const { return GetCurrentTime() - installTime < 86401; }
bool LSEventManager::IsIn72Hours() const { return GetCurrentTime() - installTime < 259201; }

// --- transport ---------------------------------------------------------------------------

void LSEventManager::DoGet(const std::string& url, std::function<void(const sk::HttpResponse&)> callFunc) {
    sk::IHttp* http = sk::Svc().http;
    if (!http) {
        // With no HTTP service the callback gets this made-up failure before DoGet returns, so
        // callers must be ready for it to run inside the call.
        sk::HttpResponse none;
        none.error = "no connection: no HTTP service";
        if (callFunc) callFunc(none);
        return;
    }
    sk::Ref<LSEventManager> self(this);
    http->Get(url, {}, [self, cb = std::move(callFunc)](const sk::HttpResponse& r) {
        if (self && cb) cb(r);
    });
}

void LSEventManager::LogPost(const std::string& url, const std::string& logged) {
    sk::LogInfo("LSEventManager: DoPost:url=" + url + ", json=" + logged);
}

void LSEventManager::LogPostOutcome(bool ok, const std::string& bodyOrError) {
    // A reply body is masked before it is logged; an error text is logged as it is.
    sk::LogInfo(ok ? "DoPost:success :" + RedactRecordForLog(bodyOrError) : "DoPost:failed with error:" + bodyOrError);
}

void LSEventManager::DoPost(const std::string& url, const std::string& json,
                            std::function<void(const std::string&)> callFunc) {
    LogPost(url, RedactRecordForLog(json));
    // Used by both the missing-service path and the real reply, so that each is logged before the
    // callback sees it.
    auto finish = [](const sk::HttpResponse& r, const std::function<void(const std::string&)>& cb) {
        LogPostOutcome(r.Ok(), r.Ok() ? r.body : r.error);
        if (cb) cb(r.Ok() ? r.body : r.error);
    };
    sk::IHttp* http = sk::Svc().http;
    if (!http) {
        sk::HttpResponse none;
        none.error = "no connection: no HTTP service";
        finish(none, callFunc);
        return;
    }
    sk::Ref<LSEventManager> self(this);
    http->Post(url, {{"Content-Type", "application/json;utf-8"}}, json,
               [self, finish, cb = std::move(callFunc)](const sk::HttpResponse& r) {
                   // If the hub is gone, the outcome is neither logged nor passed on.
                   if (self) finish(r, cb);
               });
}
