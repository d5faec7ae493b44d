// The five event-server records. Members are added in the order the server's tables list
// them; nlohmann::ordered_json keeps that order in the text.
#include <nlohmann/json.hpp>

#include "i18n/localization.h"
#include "platform/core/json_limits.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/services/device.h"
#include "platform/services/outbox.h"
#include "telemetry/level_facts.h"
#include "telemetry/ls_event_manager.h"
#include "telemetry/record_text.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxLoggedRecordBytes = 2048;

// A text the device or the game could not give is sent as null, not as "".
Json TextOrNull(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

// Invalid UTF-8 (typed text, device strings) is replaced rather than failing the record.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json LoginHeader(LSEventManager& hub) {
    hub.RefreshDeviceInfo();
    const DeviceInfo& d = hub.deviceInfo;
    Json j = Json::object();
    j["appPlatform"] = LSEventManager::GetPlatformString();
    j["area"] = d.area;
    j["city"] = d.city;
    j["country"] = d.country;
    j["countryCode"] = d.countryCode;
    j["deviceOs"] = d.deviceOs;
    j["deviceBrand"] = TextOrNull(d.deviceBrand);
    j["deviceModel"] = TextOrNull(d.deviceModel);
    j["deviceNo"] = d.deviceNo;
    j["gameVersion"] = TextOrNull(d.lastVersion);
    j["osVersion"] = TextOrNull(d.osVersion);
    j["resolution"] = TextOrNull(d.resolution);
    return j;
}

Json NormalHeader(LSEventManager& hub) {
    hub.RefreshDeviceInfo();
    Json j = Json::object();
    j["appPlatform"] = LSEventManager::GetPlatformString();
    j["deviceNo"] = hub.deviceInfo.deviceNo;
    j["gameVersion"] = TextOrNull(hub.deviceInfo.lastVersion);
    return j;
}

// A small record as the log shows it: the device's number masked.
std::string MaskedForLog(Json j) {
    if (j.contains("deviceNo")) j["deviceNo"] = "***";
    return Dump(j);
}

// A record's text and the same as the log shows it, made from the record itself: what
// RedactRecordForLog gives for the text, without parsing it again (which cost more than
// building the record).
struct RecordText {
    std::string text, logged;
};
RecordText Texts(Json j) {
    RecordText t;
    t.text = Dump(j);
    t.logged = t.text.size() > kMaxLoggedRecordBytes ? RedactRecordForLog(t.text) : MaskedForLog(std::move(j));
    return t;
}

// Without a level controller the defaults of LevelFacts stand (no level: -1).
LevelFacts Facts() { return LevelFactsSource::Now(); }

}  // namespace

std::string BuildFindObject(const std::vector<LevelItemFact>& items, int group) {
    std::string out;
    for (const LevelItemFact& item : items) {
        if (!item.collected || item.group != group) continue;
        if (!out.empty()) out += ",";
        out += std::to_string(item.indexInGroup);
    }
    return out;
}

std::string RedactRecordForLog(const std::string& json) {
    // A log line holds a small record whole; a larger one (a reply or a record grown from
    // hostile values) only by its size and kind, so the log cannot grow with it.
    if (json.size() > kMaxLoggedRecordBytes) {
        Json j;
        std::string why, kind = "not JSON";
        if (sk::ParseJsonLimited(json, j, why)) kind = j.type_name();
        return "(" + std::to_string(json.size()) + " bytes, " + kind + ")";
    }
    Json j;
    if (std::string why; !sk::ParseJsonLimited(json, j, why) || !j.is_object()) return json;
    return MaskedForLog(std::move(j));
}

std::string LSEventManager::GetSharedMessageLogin() { return Dump(LoginHeader(*this)); }
std::string LSEventManager::GetSharedMessageNormal() { return Dump(NormalHeader(*this)); }

// A record is kept on the device until the event server has taken it.
void LSEventManager::PostRecord(const char* path, Json record, const char* lead) {
    RecordText t = Texts(std::move(record));
    if (lead) sk::LogInfo(lead + t.logged);
    const std::string url = lsserver + path;
    LogPost(url, t.logged);
    if (sk::Outbox* out = sk::OutboxOrReport("LSEventManager"))
        out->Send(url, "application/json;utf-8", std::move(t.text), false, [](bool taken, const std::string& bodyOrError) {
            LogPostOutcome(taken, bodyOrError);
        });
}

void LSEventManager::LogDeviceInfo() {
    Json j = LoginHeader(*this);
    j["loginIp"] = ip;
    j["loginTime"] = GetCurrentTimeString();
    j["loginType"] = 1;
    j["upTime"] = GetCurrentTimeString();
    const std::optional<std::string> language = Localization::LanguageId();
    j["gameLanguage"] = language ? Json(*language) : Json(nullptr);
    PostRecord(kLoginPath, std::move(j));
}

void LSEventManager::LogBout(int level, int group, bool isWin) {
    const LevelFacts facts = Facts();
    Json j = NormalHeader(*this);
    j["chapterName"] = std::to_string(level) + "-" + std::to_string(group);
    j["findObject"] = BuildFindObject(facts.items, group);
    j["gameStarttime"] = TextOrNull(facts.levelStartTime);
    j["gameEndtime"] = GetCurrentTimeString();
    j["healthPoint"] = facts.HP;
    j["isFirst"] = isFirstOpen ? 1 : 0;
    j["levelNumber"] = level;
    j["overType"] = isWin ? 1 : 0;
    j["upTime"] = GetCurrentTimeString();
    j["pictureName"] = TextOrNull(facts.picktureName);
    j["resurgenceCount"] = facts.reviveCount;
    j["useAdCount"] = facts.magUseCount;
    PostRecord(kBoutPath, std::move(j), "LSEventManager: SendCompleteLevelTime:");
}

void LSEventManager::LogMenuEvent(const std::string& menuSource, const std::string& name) {
    const LevelFacts facts = Facts();
    Json j = LoginHeader(*this);
    j["clickTime"] = GetCurrentTimeString();
    j["eventValue"] = std::to_string(facts.currentLevel) + "-" +
                      std::to_string(facts.currentGroup);
    j["menuName"] = name;
    j["menuSource"] = menuSource;
    j["upTime"] = GetCurrentTimeString();
    PostRecord(kMenuEventPath, std::move(j));
}

void LSEventManager::SendRate(int star, const std::string& rateContent) {
    if (rateContent.empty()) return;
    Json j = LoginHeader(*this);
    const sk::IDevice* d = sk::Svc().device;
    j["gameName"] = d ? TextOrNull(d->ProductName()) : Json(nullptr);
    j["ratingStar"] = star;
    j["opinionContent"] = rateContent;
    j["subTime"] = GetCurrentTimeString();
    PostRecord(kRatePath, std::move(j));
}

void LSEventManager::SendFeedback(const std::string& feedback, const std::string& email) {
    if (feedback.empty()) return;
    Json j = LoginHeader(*this);
    j["contactInformation"] = email;
    j["feedbackContent"] = feedback;
    j["feedbackTime"] = GetCurrentTimeString();
    j["upTime"] = GetCurrentTimeString();
    PostRecord(kFeedbackPath, std::move(j));
}
