#pragma once
// The tests that draw screens in every language: the built content's fonts measure and draw
// the labels, an offscreen software renderer takes the pictures (kept under
// <build>/i18n_shots/ for people to look at), and the tables load from the built content.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "i18n/localization.h"
#include "platform/scene/text_metrics.h"
#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"

class LanguageScreens : public ::testing::Test {
protected:
    void SetUp() override {
        built = std::filesystem::path(SK_BINARY_DIR) / "content";
        if (!std::filesystem::exists(built / "Scenes/GameScene.scene")) GTEST_SKIP() << "content not built";
        text_ = std::make_unique<sk::sdl::TextRenderer>(built.string());
        ASSERT_TRUE(text_->ok());
        sk::SetTextMetrics(text_.get());
        off = sk::sdl::OffscreenRenderer::Create(1080, 1920, text_.get());
        ASSERT_NE(off, nullptr);
        sk::SetTextureSink(&off->renderer());
        Localization::SetLoader({});
        Localization::SetContentRoot(built);
        Localization::Reset();
    }
    void TearDown() override {
        Localization::Reset();
        sk::SetTextureSink(nullptr);
        sk::SetTextMetrics(nullptr);
    }
    // The folder the pictures go to (made if missing).
    [[nodiscard]] static std::filesystem::path ShotsDir(const std::filesystem::path& sub = {}) {
        const std::filesystem::path dir = std::filesystem::path(SK_BINARY_DIR) / "i18n_shots" / sub;
        std::filesystem::create_directories(dir);
        return dir;
    }
    [[nodiscard]] sk::sdl::TextRenderer& Text() { return *text_; }

    std::filesystem::path built;
    std::unique_ptr<sk::sdl::OffscreenRenderer> off;

private:
    std::unique_ptr<sk::sdl::TextRenderer> text_;
};

// The code points of a UTF-8 text (the labels the checks read are valid UTF-8).
inline std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}
