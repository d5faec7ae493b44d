/*
 * Serves device facts from plain fields in place of the real system, so that a test decides what
 * the code under test sees. Getters read the fields at each call, so a change shows at once.
 */
#pragma once
// Device facts given by the caller, for tests.
#include "platform/services/device.h"

namespace sk {

class FixedDevice final : public IDevice {
public:
    // Public on purpose: a test assigns these directly, including those that have no setter in the
    // interface.
    std::string brand = "TestBrand", model = "Test Model", osVersion = "TestOS 1", language = "en";
    std::string appVersion = "0.1.0", deviceKind = "Desktop";
    // Constant, so runs repeat; it has the version 4 form and passes IsUuid.
    std::string deviceId = "00000000-0000-4000-8000-000000000000";
    int width = 1080, height = 1920;

    [[nodiscard]] std::string Brand() const override { return brand; }
    [[nodiscard]] std::string Model() const override { return model; }
    [[nodiscard]] std::string OsVersion() const override { return osVersion; }
    [[nodiscard]] std::string SystemLanguage() const override { return language; }
    void SetSystemLanguage(std::string code) override { language = std::move(code); }
    [[nodiscard]] int ScreenWidth() const override { return width; }
    [[nodiscard]] int ScreenHeight() const override { return height; }
    void SetScreenSize(int w, int h) override {
        width = w;
        height = h;
    }
    [[nodiscard]] std::string AppVersion() const override { return appVersion; }
    // The one fact without a field, so a test cannot change it.
    [[nodiscard]] std::string ProductName() const override { return "Seekling"; }
    [[nodiscard]] std::string DeviceKind() const override { return deviceKind; }
    [[nodiscard]] std::string DeviceId() const override { return deviceId; }
};

}  // namespace sk
