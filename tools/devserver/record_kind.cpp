#include "record_kind.h"

#include <array>
#include <utility>

namespace sk::devserver {

namespace {

struct EventRecord {
    std::string_view kind;
    std::string_view path;  // below kEventBase
};

constexpr std::array<EventRecord, 5> kEventRecords{{
    {"login", "/kavrol/BrivelloquandemyLoginLog/BrivelloquandemyLoginLogAdd"},
    {"bout", "/kavrol/BrivelloquandemyBoutLog/BrivelloquandemyBoutLogAdd"},
    {"menu", "/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd"},
    {"rating", "/morvint/ColGameOpinion/Opinionadd"},
    {"feedback", "/kavrol/BrivelloquandemyFeedbackInfo/BrivelloquandemyFeedbackInfoAdd"},
}};

}  // namespace

std::string KindOfPath(std::string_view path) {
    if (path == kLogPath) return "log";
    if (path.substr(0, kEventBase.size()) == kEventBase) {
        const std::string_view rest = path.substr(kEventBase.size());
        for (const auto& record : kEventRecords) {
            if (rest == record.path) return std::string(record.kind);
        }
    }
    return std::string(kUnknownKind);
}

const std::vector<std::string>& AllKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> out;
        for (const auto& record : kEventRecords) out.emplace_back(record.kind);
        out.emplace_back("log");
        out.emplace_back(kUnknownKind);
        return out;
    }();
    return kinds;
}

std::string PathOfKind(std::string_view kind) {
    if (kind == "log") return std::string(kLogPath);
    for (const auto& record : kEventRecords) {
        if (kind == record.kind) return std::string(kEventBase) + std::string(record.path);
    }
    return {};
}

}  // namespace sk::devserver
