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

// The game keeps what it downloaded and asks whether it is still current.
TEST_F(DevServerContent, AnswersValidatorsWith304AndAChangedFileWithItself) {
    const std::string target = "/content/Assets/Resources_moved/ConfigNew_remote.prefab";
    auto first = Client().Get(target.c_str());
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    const std::string modified = first->get_header_value("Last-Modified");
    ASSERT_FALSE(tag.empty());
    EXPECT_TRUE(tag.front() == '"' && tag.back() == '"') << tag;
    EXPECT_TRUE(modified.ends_with(" GMT")) << modified;
    EXPECT_EQ(first->get_header_value("Cache-Control"), "no-cache");

    struct Ask {
        httplib::Headers headers;
        int status;
    };
    const std::vector<Ask> asks = {
        {{{"If-None-Match", tag}}, 304},
        {{{"If-None-Match", "\"other\", W/" + tag}}, 304},  // one of a list, weak form
        {{{"If-None-Match", "*"}}, 304},
        {{{"If-None-Match", "\"other\""}}, 200},
        {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}}, 200},  // the tag decides
        {{{"If-Modified-Since", modified}}, 304},
        {{{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}}, 200},
        {{{"If-Modified-Since", "yesterday"}}, 200},
    };
    for (const Ask& a : asks) {
        auto res = Client().Get(target.c_str(), a.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, a.status) << a.headers.begin()->second;
        EXPECT_EQ(res->body.empty(), a.status == 304);
        EXPECT_EQ(res->get_header_value("ETag"), tag);
    }

    // A new version has a new tag, and a client holding the old one gets the new file.
    WriteFile(ContentDir() / "Assets/Resources_moved/ConfigNew_remote.prefab", R"({"format":1,"root":{"name":"New"}})");
    auto changed = Client().Get(target.c_str(), httplib::Headers{{"If-None-Match", tag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->get_header_value("ETag"), tag);
    EXPECT_NE(changed->body.find("New"), std::string::npos);
}

TEST_F(DevServerContent, LevelFilesAreImmutableEverythingElseIsRevalidated) {
    WriteFile(ContentDir() / "Assets/Prefabs/Levels/CleanUp/level_cleanup_4.prefab", "{}");
    WriteFile(ContentDir() / "Assets/Prefabs/Levels/CleanUp/level_cleanup_4/picture.jpg", "jpg");
    for (const char* level : {"/content/Assets/Prefabs/Levels/CleanUp/level_cleanup_4.prefab",
                              "/content/Assets/Prefabs/Levels/CleanUp/level_cleanup_4/picture.jpg"}) {
        auto res = Client().Get(level);
        ASSERT_TRUE(res) << level;
        EXPECT_NE(res->get_header_value("Cache-Control").find("immutable"), std::string::npos) << level;
    }
    for (const char* other : {"/content/UI/button.png", "/content/Scenes/Game%20Scene.scene"})
        EXPECT_EQ(Client().Get(other)->get_header_value("Cache-Control"), "no-cache") << other;
}

}  // namespace
}  // namespace sk::devserver::test
