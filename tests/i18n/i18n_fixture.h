#pragma once
// A game-side world for the localization tests: an in-memory preference store and device,
// string tables served from memory, a live scene, and the log lines written meanwhile.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/scene/graphics.h"
#include "platform/services/fixed_device.h"
#include "platform/services/memory_prefs.h"

struct I18nWorld : ::testing::Test {
    sk::MemoryPrefs prefs;
    sk::FixedDevice device;
    sk::Services savedServices;
    sk::Engine engine;
    sk::Scene* scene = engine.scenes.CreateScene("Test");
    // Table text by language name ("English" ...); a language absent here has no table.
    std::map<std::string, std::string> tables;
    std::vector<std::string> errors;
    sk::LogSink savedSink;

    void SetUp() override {
        savedServices = sk::Svc();
        sk::Svc().prefs = &prefs;
        sk::Svc().device = &device;
        Localization::Reset();
        Localization::SetLoader([this](const std::string& address) -> std::optional<std::string> {
            for (auto& [name, text] : tables)
                if (address == "Resources/Localization/" + name + ".json") return text;
            return std::nullopt;
        });
        savedSink = sk::SetLogSink([this](sk::LogLevel level, std::string_view line) {
            if (level == sk::LogLevel::Error) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        sk::SetLogSink(savedSink);
        Localization::SetLoader({});
        Localization::Reset();
        sk::Svc() = savedServices;
    }

    void Choose(LanguageCode code) { DataManager::SetSelectedLanguage(static_cast<int>(code)); }
    void Frame() { engine.Step(0.016f, {}); }

    // A labelled object under parent: a Text showing `authored`, bound to `key`.
    sk::Node* Label(sk::Node* parent, const std::string& name, const std::string& key,
                    const std::string& authored = "authored");
};
