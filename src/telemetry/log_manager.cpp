#include "telemetry/log_manager.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "data/data_manager.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/routine/scheduler.h"
#include "platform/services/device.h"
#include "platform/services/http.h"
#include "platform/services/settings.h"
#include "telemetry/telemetry_hooks.h"

namespace LogManagement {

void ArgDict::Set(const std::string& key, ArgValue value) {
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    entries.emplace_back(key, std::move(value));
}

const ArgValue* ArgDict::Find(const std::string& key) const {
    for (const auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

std::string ToJson(const GameLog& log) {
    using Json = nlohmann::ordered_json;
    Json args = Json::object();
    for (const auto& [k, v] : log.MyGameEvent.ArgDict.entries) {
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
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string UtcTimeString() {
    const sk::DateTime t = sk::GetClock().Utc();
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
        LogHeartbeat();
        co_await sk::Wait(300.0f);
    }
}

std::string LogManager::GetDeviceId() {
    const sk::IDevice* d = sk::Svc().device;
    return d ? d->DeviceId() : std::string();
}

void LogManager::AppendToLog(const std::string& eventType, LogManagement::ArgDict argDict,
                             const std::string& componentPage, const std::string& remark, bool addEventTime) {
    if (addEventTime) argDict.Set("EventTime", LogManagement::UtcTimeString());
    const sk::IDevice* d = sk::Svc().device;
    LogManagement::GameLog log;
    log.EnvFlag = isDebug ? -1 : 1;
    log.GameVersion = d ? d->AppVersion() : std::string();
    log.MyUser.UserId = GetDeviceId();
    log.MyDevice.TheType = d ? d->DeviceKind() : std::string("Unknown");
    log.MyDevice.UniId = GetDeviceId();
    log.Remark = remark;
    log.MyGameEvent.MyEventType = eventType;
    log.MyGameEvent.ComponentPage = componentPage;
    log.MyGameEvent.ArgDict = std::move(argDict);
    Post(LogManagement::ToJson(log));
}

void LogManager::Post(std::string json) {
    if (waiting_.size() >= kMaxWaiting) {
        sk::LogError("LogManager: log server not keeping up; a record was dropped");
        return;
    }
    waiting_.push_back(std::move(json));
    if (!inFlight_) SendNext();
}

void LogManager::SendNext() {
    sk::IHttp* http = sk::Svc().http;
    if (!http) {
        waiting_.clear();
        return;
    }
    if (waiting_.empty()) return;
    std::string body = std::move(waiting_.front());
    waiting_.pop_front();
    inFlight_ = true;
    sk::Ref<LogManager> self(this);
    http->Post(ServerUrl, {{"Content-Type", "application/json"}}, std::move(body), [self](const sk::HttpResponse&) {
        if (LogManager* m = self.get()) {
            m->inFlight_ = false;
            m->SendNext();
        }
    });
}

void LogManager::LogFirstClick() {
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("InnerLevelId", f.currentGroup);
    AppendToLog("GameFirstClick", std::move(a), "", "", true);
}

void LogManager::LogItemClick(bool isValidItem) {
    const LevelFacts f = Facts();
    LogManagement::ArgDict a;
    a.Set("LevelId", f.currentLevel);
    a.Set("InnerLevelId", f.currentGroup);
    a.Set("DragCount", f.dragCount);
    a.Set("LifeCount", f.HP);
    a.Set("ValidItem", std::string(isValidItem ? "11" : "00"));
    AppendToLog("GameItemClick", std::move(a), "", "", true);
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
