#pragma once
// The game log: one JSON record per game event (and a heartbeat every 300 s of game time)
// posted to the log server, all in one envelope naming the app, the user and the device.
#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/registry/single_instance.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"

namespace LogManagement {

// An event argument: a JSON integer or a JSON string.
using ArgValue = std::variant<int, std::string>;

// Arguments in insertion order; Set replaces the value of a key already present in place.
struct ArgDict {
    std::vector<std::pair<std::string, ArgValue>> entries;
    void Set(const std::string& key, ArgValue value);
    [[nodiscard]] const ArgValue* Find(const std::string& key) const;
};

struct User {
    std::string UserId;
};

struct Device {
    std::string TheType;  // "Handheld", "Console", "Desktop" or "Unknown"
    std::string UniId;
};

struct GameEvent {
    std::string MyEventType;
    std::string ComponentPage;
    LogManagement::ArgDict ArgDict;
};

struct GameLog {
    int EnvFlag = 1;  // -1 for a test build
    std::string GameVersion;
    std::string DataVersion = "1.0.0";
    User MyUser;
    Device MyDevice;
    std::string Remark;
    GameEvent MyGameEvent;
};

// Compact JSON, members in declaration order.
[[nodiscard]] std::string ToJson(const GameLog& log);
// Current UTC time as "yyyy-MM-dd HH:mm:ss".
[[nodiscard]] std::string UtcTimeString();

}  // namespace LogManagement

class LogManager final : public sk::ComponentT<LogManager>, public sk::SingleInstance<LogManager> {
public:
    std::string ServerUrl;  // settings: logServerUrl
    bool isDebug = false;   // settings: isDebug

    // Adds "EventTime" (UTC) last when asked, wraps the arguments in the envelope and hands it
    // to the outbox, which keeps it until the log server has taken it. `afterPrevious`: the
    // server must see this record after every earlier one.
    void AppendToLog(const std::string& eventType, LogManagement::ArgDict argDict,
                     const std::string& componentPage, const std::string& remark, bool addEventTime,
                     bool afterPrevious = false);

    // A level was set up: its number and how many items it hides.
    void LogGameEnter(int levelId, int mapItemCount);
    // The level facts come from LevelFactsSource (the level controller's current state).
    void LogFirstClick();
    // On a miss that costs the last heart the caller runs the loss first (LogGameFail) and
    // then this, so "GameFail" precedes "GameItemClick" with "LifeCount" 0.
    void LogItemClick(bool isValidItem);
    void LogGameFail();
    void LogGameSuccess();
    void LogRewardedShow();
    void LogGameExit();
    void LogRate(int star, const std::string& rateContent);
    void LogHeartbeat();

    [[nodiscard]] static std::string GetDeviceId();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    sk::Routine Heartbeat();
    void Post(std::string json, bool afterPrevious);
};
