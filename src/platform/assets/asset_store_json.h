#pragma once
// The parsed value of a JSON asset. Kept apart from asset_store.h so that only code
// that reads JSON assets includes nlohmann/json.
#include <nlohmann/json.hpp>

namespace sk {

class AssetJson {
public:
    explicit AssetJson(nlohmann::json value) : value_(std::move(value)) {}
    [[nodiscard]] const nlohmann::json& Value() const { return value_; }

private:
    nlohmann::json value_;
};

}  // namespace sk
