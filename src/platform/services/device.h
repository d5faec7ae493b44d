#pragma once
// Facts about the device and the system the game runs on.
#include <string>

namespace sk {

class IDevice {
public:
    virtual ~IDevice() = default;
    // Empty when the system does not tell.
    [[nodiscard]] virtual std::string Brand() const = 0;
    [[nodiscard]] virtual std::string Model() const = 0;
    [[nodiscard]] virtual std::string OsVersion() const = 0;
    // ISO 639-1 code of the system language ("en", "zh", ...).
    [[nodiscard]] virtual std::string SystemLanguage() const = 0;
    virtual void SetSystemLanguage(std::string code) = 0;  // --lang
    // Pixels; set by the front end when the window opens or is resized.
    [[nodiscard]] virtual int ScreenWidth() const = 0;
    [[nodiscard]] virtual int ScreenHeight() const = 0;
    virtual void SetScreenSize(int width, int height) = 0;
    [[nodiscard]] virtual std::string AppVersion() const = 0;
    [[nodiscard]] virtual std::string ProductName() const = 0;  // "Seekling"
    // "Handheld", "Console", "Desktop" or "Unknown".
    [[nodiscard]] virtual std::string DeviceKind() const = 0;
    // A random UUID made once per installation and kept from then on.
    [[nodiscard]] virtual std::string DeviceId() const = 0;
};

}  // namespace sk
