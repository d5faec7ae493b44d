#pragma once
// Opens web pages in the user's browser. Only http:// and https:// addresses are opened;
// anything else is refused with an error line.
#include <string>
#include <string_view>
#include <vector>

namespace sk {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // True when the address was handed on to be opened.
    virtual bool OpenUrl(std::string_view url) = 0;
};

// http:// or https:// (any letter case) followed by a host, with no spaces or control characters.
[[nodiscard]] bool IsOpenableUrl(std::string_view url);

// Runs xdg-open with the address as its one argument (no shell), without waiting for it.
class DesktopUrlOpener final : public IUrlOpener {
public:
    bool OpenUrl(std::string_view url) override;
};

// Records the addresses it was asked to open (headless runs and tests).
class RecordingUrlOpener final : public IUrlOpener {
public:
    bool OpenUrl(std::string_view url) override;
    std::vector<std::string> opened;
};

}  // namespace sk
