#pragma once
// The telemetry hub: install facts, device identity and coarse location, the transport of
// the event-server records, and the analytics and attribution events. It lives in the main
// scene; gameplay, ads and dialogs call it, it never calls back into them.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/registry/single_instance.h"
#include "platform/scene/component.h"
#include "platform/services/http.h"
#include "platform/services/sdk_ad_types.h"
#include "platform/services/sdk_analytics_types.h"
#include "telemetry/device_info.h"

class LSEventManager final : public sk::ComponentT<LSEventManager>, public sk::SingleInstance<LSEventManager> {
public:
    // Record paths, appended directly to lsserver.
    static constexpr const char* kLoginPath = "/kavrol/BrivelloquandemyLoginLog/BrivelloquandemyLoginLogAdd";
    static constexpr const char* kBoutPath = "/kavrol/BrivelloquandemyBoutLog/BrivelloquandemyBoutLogAdd";
    static constexpr const char* kMenuEventPath = "/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd";
    static constexpr const char* kRatePath = "/morvint/ColGameOpinion/Opinionadd";
    static constexpr const char* kFeedbackPath =
        "/kavrol/BrivelloquandemyFeedbackInfo/BrivelloquandemyFeedbackInfoAdd";

    // The single instance: the most recently created hub still alive, or null.

    bool isFirstOpen = false;
    int firstOpenDayTime = 0;  // seconds from 2022-01-01 00:00 to the first start-up's local midnight
    int installTime = 0;       // seconds from 2022-01-01 00:00 to the first start-up, local time
    std::optional<sk::sdk::AnalyticsApp> analyticsApp;
    std::string ip;            // public address from the geolocation reply; empty when unknown
    std::string ipURL;         // settings: geolocationUrl
    std::string lsserver;      // settings: eventServerUrl
    DeviceInfo deviceInfo;

    // --- start-up -------------------------------------------------------------------------
    // Runs 0.5 s of game time after Start: install facts, geolocation, SDK start-up.
    void StartAfter();
    void OnAnalyticsInitFinished();
    // Geolocation, then the login record whatever the outcome.
    void GetIp();

    // --- device ---------------------------------------------------------------------------
    // Empty text when the device does not tell (records then carry JSON null).
    [[nodiscard]] std::string getBrand() const;
    [[nodiscard]] std::string getDeviceModel() const;
    [[nodiscard]] std::string getOSVersion() const;
    [[nodiscard]] static std::string getDeviceOs() { return "android"; }
    // "{model}_{ticks}_{random}" with spaces as underscores, made once and stored as "device_no".
    [[nodiscard]] std::string getDeviceNo();
    // "iOS", "Android", or "OSX" on every other platform (this desktop build included).
    [[nodiscard]] static std::string GetPlatformString();
    // Brand, model, os, number, last ip, last time, version, os version, resolution, in that order.
    void RefreshDeviceInfo();

    // --- time, all local ------------------------------------------------------------------
    [[nodiscard]] static int GetCurrentTime();  // whole seconds since 2022-01-01 00:00
    [[nodiscard]] static int GetTodayTime();    // seconds from 2022-01-01 00:00 to today's midnight
    // "2022-11-10 9:5:0": no leading zeros anywhere.
    [[nodiscard]] static std::string GetCurrentTimeString();
    [[nodiscard]] static int ConverToDayNumber(const sk::DateTime& dateTime);  // 20221110
    [[nodiscard]] static int64_t ConverToDayNumberSeconds(const sk::DateTime& dateTime);  // 20221110090500
    [[nodiscard]] static int GetTodyDayNumber();
    [[nodiscard]] static int GetTomorrowDayNumber();
    [[nodiscard]] static bool isWansheng();
    // Arms itself on the first call (stores tomorrow's day number); true on exactly that day.
    [[nodiscard]] static bool IsSecondDay();
    [[nodiscard]] bool IsInXHours(int hours) const;
    [[nodiscard]] bool IsIn12Hours() const;
    [[nodiscard]] bool IsIn24Hours() const;
    [[nodiscard]] bool IsIn72Hours() const;

    // --- transport ------------------------------------------------------------------------
    // The completions run on the main thread (the HTTP service's Pump); they are dropped if
    // the hub is gone by then.
    void DoGet(const std::string& url, std::function<void(const sk::HttpResponse&)> callFunc);
    // POST with "Content-Type: application/json;utf-8". callFunc gets the body on success,
    // the error text on failure. Nothing is queued or retried: records go through the outbox
    // (PostRecord) instead.
    void DoPost(const std::string& url, const std::string& json, std::function<void(const std::string&)> callFunc);
    // `logged`: the posted text as the log shows it (RedactRecordForLog's result).
    static void LogPost(const std::string& url, const std::string& logged);
    static void LogPostOutcome(bool ok, const std::string& bodyOrError);

    // --- event-server records ---------------------------------------------------------------
    void LogDeviceInfo();
    void LogBout(int level, int group, bool isWin);
    void LogMenuEvent(const std::string& menuSource, const std::string& name);
    void SendRate(int star, const std::string& rateContent);      // nothing when the content is empty
    void SendFeedback(const std::string& feedback, const std::string& email);  // nothing when empty
    // The JSON text of the two headers (the records start with these members).
    [[nodiscard]] std::string GetSharedMessageLogin();
    [[nodiscard]] std::string GetSharedMessageNormal();

    // --- analytics and attribution ------------------------------------------------------------
    void LogAnalyticsEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName);
    void LogAttributionEvent(const std::string& eventCode);
    void InterstitialShouldShow();
    void InterstitialSuccesfulShow();
    void RewardShouldShow();
    void RewardSuccesfulShow();
    void OnLevelComplete();
    void LogLoadLevelFailed(int realLevel);
    void OnAdRevenuePaid(const std::string& adUnitId, const sk::sdk::AdInfo& adInfo);
    // Adds to the unreported revenue ("TaichiTroasCache", a float) and reports it once it
    // reaches one cent (USD).
    void Taichi(double revenue);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnIpReply(const sk::HttpResponse& response);
    // Logs the record (masked; after `lead` on a line of its own when one is given) and
    // hands it to the outbox.
    void PostRecord(const char* path, nlohmann::ordered_json record, const char* lead = nullptr);
};
