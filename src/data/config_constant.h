#pragma once
// Page addresses opened by the settings screen; fixed at build time, held in the settings.
#include <string>

class Constant {
public:
    Constant() = delete;
    [[nodiscard]] static std::string url_privacy();
    [[nodiscard]] static std::string url_terms();
};
