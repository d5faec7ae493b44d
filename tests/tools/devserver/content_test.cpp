// Content is served by address from the root and from nowhere else.
#include <string>
#include <vector>

#include "server_fixture.h"

namespace sk::devserver::test {
namespace {

constexpr const char* kSecret = "TOP-SECRET-OUTSIDE-THE-ROOT";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
constexpr const char* kCatalogue = R"({"format":1,"root":{"name":"ConfigNew"}})";

class DevServerContent : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const auto root = ContentDir();
        WriteFile(root / "Assets/Resources_moved/ConfigNew_remote.prefab", kCatalogue);
        WriteFile(root / "UI/button.png", kPng);
        WriteFile(root / "Audio/tap.wav", "RIFF....WAVE");
        WriteFile(root / "Scenes/Game Scene.scene", "{}");
        WriteFile(dir.path / "secret.txt", kSecret);
        std::filesystem::create_directories(dir.path / "outside");
        WriteFile(dir.path / "outside/secret.txt", kSecret);
        std::filesystem::create_symlink(dir.path / "secret.txt", root / "link_out.txt");
        std::filesystem::create_symlink("../secret.txt", root / "UI/relative_out.txt");
        std::filesystem::create_directory_symlink(dir.path / "outside", root / "dir_out");
        std::filesystem::create_symlink("UI/button.png", root / "link_in.png");
    }
};

struct ContentCase {
    std::string target;
    int status;
    std::string contentType;  // checked when the status is 200
};

TEST_F(DevServerContent, ServesFilesByAddressWithTheirTypes) {
    const std::vector<ContentCase> cases = {
        {"/content/Assets/Resources_moved/ConfigNew_remote.prefab", 200, "application/json"},
        {"/content/UI/button.png", 200, "image/png"},
        {"/content/Audio/tap.wav", 200, "audio/wav"},
        {"/content/Scenes/Game%20Scene.scene", 200, "application/json"},
        {"/content/link_in.png", 200, "image/png"},  // a link that stays inside is fine
        {"/content/Assets/Prefabs/Levels/CleanUp/level_cleanup_9.prefab", 404, ""},
        {"/content/UI", 404, ""},  // a directory is not content
        {"/content/", 400, ""},
    };
    for (const auto& c : cases) {
        auto res = Client().Get(c.target.c_str());
        ASSERT_TRUE(res) << c.target;
        EXPECT_EQ(res->status, c.status) << c.target;
        if (c.status == 200) {
            EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType) << c.target;
        }
    }
    EXPECT_EQ(Client().Get("/content/UI/button.png")->body, kPng);
    EXPECT_EQ(Client().Get("/content/Assets/Resources_moved/ConfigNew_remote.prefab")->body, kCatalogue);
    EXPECT_EQ(Client().Get("/content/missing.prefab")->body, "404 Not Found\n");
}

TEST_F(DevServerContent, NeverServesAPathOutsideTheRoot) {
    const std::vector<ContentCase> cases = {
        {"/content/../secret.txt", 400, ""},
        {"/content/%2e%2e/secret.txt", 400, ""},
        {"/content/%2E%2E%2Fsecret.txt", 400, ""},
        {"/content/UI/../../secret.txt", 400, ""},
        {"/content/UI/%2e%2e/%2e%2e/secret.txt", 400, ""},
        {"/content/./UI/button.png", 400, ""},
        {"/content/UI//button.png", 400, ""},
        {"/content//etc/passwd", 400, ""},
        {"/content/%2Fetc%2Fpasswd", 400, ""},
        {"/content/" + (dir.path / "secret.txt").string(), 400, ""},  // absolute path as address
        {"/content/UI/button.png%00.txt", 400, ""},
        {"/content/link_out.txt", 404, ""},
        {"/content/UI/relative_out.txt", 404, ""},
        {"/content/dir_out/secret.txt", 404, ""},
    };
    for (const auto& c : cases) {
        auto res = Client().Get(c.target.c_str());
        ASSERT_TRUE(res) << c.target;
        EXPECT_EQ(res->status, c.status) << c.target;
        EXPECT_EQ(res->body.find(kSecret), std::string::npos) << c.target;
        EXPECT_EQ(res->body.find("root:"), std::string::npos) << c.target;
    }
}

}  // namespace
}  // namespace sk::devserver::test
