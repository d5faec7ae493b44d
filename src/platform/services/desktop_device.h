#pragma once
// Device facts of a desktop Linux system: DMI for brand and model, os-release for the
// OS version, the locale environment for the language, and a device identifier kept
// in <dataDir>/device_id.
#include <filesystem>
#include <string_view>

#include "platform/services/device.h"

namespace sk {

struct DesktopDeviceOptions {
    std::filesystem::path dataDir;                         // where device_id is kept
    std::filesystem::path dmiDir = "/sys/class/dmi/id";
    std::filesystem::path osReleasePath = "/etc/os-release";
    std::string appVersion = "0.1.0";
};

class DesktopDevice final : public IDevice {
public:
    // Reads the facts and loads or creates the device identifier at once.
    explicit DesktopDevice(DesktopDeviceOptions options);

    [[nodiscard]] std::string Brand() const override { return brand_; }
    [[nodiscard]] std::string Model() const override { return model_; }
    [[nodiscard]] std::string OsVersion() const override { return osVersion_; }
    [[nodiscard]] std::string SystemLanguage() const override { return language_; }
    void SetSystemLanguage(std::string code) override { language_ = std::move(code); }
    [[nodiscard]] int ScreenWidth() const override { return width_; }
    [[nodiscard]] int ScreenHeight() const override { return height_; }
    void SetScreenSize(int width, int height) override {
        width_ = width;
        height_ = height;
    }
    [[nodiscard]] std::string AppVersion() const override { return appVersion_; }
    [[nodiscard]] std::string ProductName() const override { return "Seekling"; }
    [[nodiscard]] std::string DeviceKind() const override { return "Desktop"; }
    [[nodiscard]] std::string DeviceId() const override { return deviceId_; }

private:
    std::string brand_, model_, osVersion_, language_, appVersion_, deviceId_;
    int width_ = 0, height_ = 0;
};

// The language part of a locale name ("pt_BR.UTF-8" -> "pt"); "en" for "C", "POSIX",
// empty or malformed names.
[[nodiscard]] std::string LanguageFromLocale(std::string_view locale);
// The language of the environment: LC_ALL, then LC_MESSAGES, then LANG (the first set one).
[[nodiscard]] std::string SystemLanguageFromEnvironment();
// "PRETTY_NAME" of an os-release file, else "NAME VERSION_ID"; empty when unreadable.
[[nodiscard]] std::string ReadOsVersion(const std::filesystem::path& osRelease);
// A random (version 4) UUID in lower-case 8-4-4-4-12 form.
[[nodiscard]] std::string NewUuidV4();
[[nodiscard]] bool IsUuid(std::string_view text);
// The identifier kept in <dataDir>/device_id, created (written atomically) when missing
// or unreadable. When it cannot be stored, a fresh one is returned and an error logged.
[[nodiscard]] std::string LoadOrCreateDeviceId(const std::filesystem::path& dataDir);

}  // namespace sk
