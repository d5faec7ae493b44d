/*
 * Builds one JSON record per game event and hands it to the outbox for the log server. The event
 * methods gather their arguments in an ArgDict, the level ones from the level facts as they stand
 * at the call, and pass it to AppendToLog, which adds the envelope, serialises the whole and posts
 * it. Awake must have copied the server address and the debug flag from the settings before the
 * first record. Start then launches the heartbeat routine, whose records take the same path.
 */
#include "telemetry/log_manager.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "data/data_manager.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/routine/scheduler.h"
#include "platform/services/device.h"
#include "platform/services/outbox.h"
#include "platform/services/settings.h"
#include "telemetry/level_facts.h"

namespace LogManagement {

void ArgDict::Set(const std::string& key, ArgValue value) {
    // A linear scan over a vector keeps the arguments in the order they were first set, which is
    // also their order in the JSON.
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    entries.emplace_back(key, std::move(value));
}

// The pointer refers into entries, so a later Set that appends a key can invalidate it; an absent
// key gives null.
const ArgValue* ArgDict::Find(const std::string& key) const {
    for (const auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

std::string ToJson(const GameLog& log) {
    using Json = nlohmann::ordered_json;
    // Starting from an explicit object makes a record without arguments, such as the heartbeat,
    // carry {} instead of null.
    Json args = Json::object();
    for (const auto& [k, v] : log.MyGameEvent.ArgDict.entries) {
        // ArgValue has two alternatives, so what is not an int must be a string; with a third one
        // added, std::get below would throw.
        if (const int* i = std::get_if<int>(&v))
            args[k] = *i;
        else
            args[k] = std::get<std::string>(v);
    }
    Json j = Json::object();
    j["EnvFlag"] = log.EnvFlag;
    j["GameVersion"] = log.GameVersion;
    j["DataVersion"] = log.DataVersion;
    j["MyUser"] = Json{{"UserId", log.MyUser.UserId}};
    j["MyDevice"] = Json{{"TheType", log.MyDevice.TheType}, {"UniId", log.MyDevice.UniId}};
    j["Remark"] = log.Remark;
    Json ev = Json::object();
    ev["MyEventType"] = log.MyGameEvent.MyEventType;
    ev["ComponentPage"] = log.MyGameEvent.ComponentPage;
    ev["ArgDict"] = std::move(args);
    j["MyGameEvent"] = std::move(ev);
    // An indent of -1 puts everything on one line, and false leaves non-ASCII text as UTF-8. The
    // replace handler matters for free text such as LogRate's content: invalid UTF-8 becomes
    // U+FFFD, where the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string UtcTimeString() {
    const sk::DateTime t = sk::GetClock().Utc();
    // "2022-11-10 09:05:00" takes 19 characters and the terminator; snprintf cuts anything that
    // would exceed the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace LogManagement

namespace {

LevelFacts Facts() { return LevelFactsSource::Now(); }

}  // namespace

void LogManager::Awake() {
    RegisterInstance();
    // Without settings the address stays empty and isDebug stays false.
    if (const sk::Settings* s = sk::Svc().settings) {
        ServerUrl = s->logServerUrl;
        isDebug = s->isDebug;
    }
}

void LogManager::OnDestroy() {
    ReleaseInstance();
}

void LogManager::Start() { sk::StartRoutine(this, Heartbeat()); }

sk::Routine LogManager::Heartbeat() {
    for (;;) {
        // The record comes before the wait, so the first heartbeat does not lag the routine's
        // start by 300 s.
        LogHeartbeat();
        co_await sk::Wait(300.0f);
    }
}

std::string LogManager::GetDeviceId() {
    const sk::IDevice* d = sk::Svc().device;
    return d ? d->DeviceId() : std::string();
}

void LogManager::AppendToLog(const std::string& eventType, LogManagement::ArgDict argDict,
                             const std::string& componentPage, const std::string& remark, bool addEventTime,
                             bool afterPrevious) {
    // argDict is this method's own copy. Set puts the time last, unless the caller already
    // supplied "EventTime", whose value is then overwritten where it stands.
    if (addEventTime) argDict.Set("EventTime", LogManagement::UtcTimeString());
    const sk::IDevice* d = sk::Svc().device;
    LogManagement::GameLog log;
    log.EnvFlag = isDebug ? -1 : 1;
    log.GameVersion = d ? d->AppVersion() : std::string();
    // UserId and UniId both hold the device id, so the records tell devices apart, not accounts.
    log.MyUser.UserId = GetDeviceId();
    log.MyDevice.TheType = d ? d->DeviceKind() : std::string("Unknown");
    log.MyDevice.UniId = GetDeviceId();
    log.Remark = remark;
    log.MyGameEvent.MyEventType = eventType;
    log.MyGameEvent.ComponentPage = componentPage;
    log.MyGameEvent.ArgDict = std::move(argDict);
    std::string json = LogManagement::ToJson(log);
    // Its kind and size: the body holds identifiers, and can be large.
    sk::LogInfo("LogManager: " + eventType + " record, " + std::to_string(json.size()) + " bytes");
    // The text is moved away here, so its size has to be read for the log line above first.
    Post(std::move(json), afterPrevious);
}

void LogManager::Post(std::string json, bool afterPrevious) {
    if (sk::Outbox* out = sk::OutboxOrReport("LogManager")) out->Send(ServerUrl, "application/json", std::move(json), afterPrevious);
}

void LogManager::LogGameEnter(int levelId, int mapItemCount) {
    LogManagement::ArgDict a;
    a.Set("LevelId", levelId);
    a.Set("MapItemCount", mapItemCount);
    AppendToLog("GameEnter", std::move(a), "", "", true);
}

void LogManager::LogFirstClick() {
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("InnerLevelId", f.currentGroup);
    AppendToLog("GameFirstClick", std::move(a), "", "", true);
}

void LogManager::LogItemClick(bool isValidItem) {
    // With no level loaded the defaults are sent: both level ids -1 and LifeCount 0, and zero
    // hearts also ask for delivery after the earlier records.
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("InnerLevelId", f.currentGroup);
    a.Set("DragCount", f.dragCount);
    a.Set("LifeCount", f.HP);
    // A string, so the JSON holds "11" or "00" in quotes and not a number or a boolean.
    a.Set("ValidItem", std::string(isValidItem ? "11" : "00"));
    // The tap that cost the last heart comes after its level's "GameFail" record.
    AppendToLog("GameItemClick", std::move(a), "", "", true, f.HP <= 0);
}

void LogManager::LogGameFail() {
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("InnerLevelId", f.currentGroup);
    a.Set("CoinCount", DataManager::GetCoin());
    AppendToLog("GameFail", std::move(a), "", "", true);
}

void LogManager::LogGameSuccess() {
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("CoinCount", DataManager::GetCoin());
    AppendToLog("GameSuccess", std::move(a), "", "", true);
}

void LogManager::LogRewardedShow() {
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("InnerLevelId", f.currentGroup);
    AppendToLog("GameAdInsertEnd", std::move(a), "", "", true);
}

void LogManager::LogGameExit() {
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("InnerLevelId", f.currentGroup);
    AppendToLog("GameExit", std::move(a), "", "", true);
}

void LogManager::LogRate(int star, const std::string& rateContent) {
    LogManagement::ArgDict a;
    a.Set("EvaScore", star);
    a.Set("EvaContent", rateContent);
    AppendToLog("GameEva", std::move(a), "", "", true);
}

void LogManager::LogHeartbeat() { AppendToLog("Heartbeat", {}, "", "", false); }
