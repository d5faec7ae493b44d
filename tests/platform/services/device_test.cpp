/*
 * Checks how the desktop device learns its facts and where its data is kept: language from the
 * locale name, maker, model and system version from files, a device id stored on disk, and the
 * choice of data directory. Tests that touch files work in a temporary directory and pass in its
 * paths, so the host's own files don't affect the results. The log sink and the environment
 * variables belong to the whole process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/core/log.h"
#include "platform/services/data_dir.h"
#include "platform/services/desktop_device.h"
#include "temp_dir.h"

namespace sk {
namespace {

// Region, encoding and modifier are cut off. C and POSIX name no language and give English, as
// does an empty name, and C.UTF-8 shows that an encoding must not hide the C.
TEST(DeviceFacts, LanguageComesFromTheLocaleName) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {{"pt_BR.UTF-8", "pt"}, {"zh_TW", "zh"}, {"de", "de"}, {"ja_JP.eucJP@x", "ja"},
                 {"C", "en"},           {"POSIX", "en"}, {"", "en"},   {"C.UTF-8", "en"}};
    for (const Case& c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.code) << c.locale;
}

TEST(DeviceFacts, FactsComeFromDmiAndOsRelease) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "dmi");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // device reads it.
    std::ofstream(dir.Path() / "dmi" / "sys_vendor") << "ACME Computers\n";
    std::ofstream(dir.Path() / "dmi" / "product_name") << "Book Pro 14\n";
    std::ofstream(dir.Path() / "os-release") << "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
                                                "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    // The files end in newlines and quote their values, yet the expected facts have neither.
    // PRETTY_NAME wins over NAME and VERSION_ID.
    DesktopDevice device({dir.Path() / "data", dir.Path() / "dmi", dir.Path() / "os-release", "1.2.3"});
    EXPECT_EQ(device.Brand(), "ACME Computers");
    EXPECT_EQ(device.Model(), "Book Pro 14");
    EXPECT_EQ(device.OsVersion(), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(device.AppVersion(), "1.2.3");
    EXPECT_EQ(device.ProductName(), "Seekling");
    EXPECT_EQ(device.DeviceKind(), "Desktop");
    device.SetScreenSize(1280, 720);
    EXPECT_EQ(device.ScreenWidth(), 1280);
    device.SetSystemLanguage("fr");
    EXPECT_EQ(device.SystemLanguage(), "fr");

    // Without PRETTY_NAME the version is put together from NAME and VERSION_ID, here without
    // quotes.
    std::ofstream(dir.Path() / "os-release2") << "NAME=Alpine\nVERSION_ID=3.19\n";
    EXPECT_EQ(ReadOsVersion(dir.Path() / "os-release2"), "Alpine 3.19");
}

TEST(DeviceFacts, MissingSystemFilesGiveEmptyFacts) {
    test::TempDir dir;
    DesktopDevice device({dir.Path() / "data", dir.Path() / "no_dmi", dir.Path() / "no_os_release"});
    EXPECT_EQ(device.Brand(), "");
    EXPECT_EQ(device.Model(), "");
    EXPECT_EQ(device.OsVersion(), "");
    EXPECT_TRUE(IsUuid(device.DeviceId()));
}

TEST(DeviceId, IsMadeOnceAndKept) {
    test::TempDir dir;
    std::string first = LoadOrCreateDeviceId(dir.Path());
    ASSERT_TRUE(IsUuid(first));
    // In the 8-4-4-4-12 layout index 14 starts the third group and holds the version, and index 19
    // starts the fourth. Its top two bits are 10, hence 8, 9, a or b.
    EXPECT_EQ(first[14], '4');  // version 4
    EXPECT_NE(std::string("89ab").find(first[19]), std::string::npos);
    EXPECT_EQ(LoadOrCreateDeviceId(dir.Path()), first);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(DeviceId, DiffersBetweenInstallations) {
    std::set<std::string> ids;
    // A set drops duplicates, so a size of 50 means that no id came twice.
    for (int i = 0; i < 50; ++i) ids.insert(NewUuidV4());
    EXPECT_EQ(ids.size(), 50u);
}

TEST(DeviceId, AnUnreadableFileIsReplacedWithAnErrorLine) {
    test::TempDir dir;
    std::ofstream(dir.Path() / "device_id") << "garbage";
    std::vector<std::string> errors;
    LogSink previous = SetLogSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    std::string id = LoadOrCreateDeviceId(dir.Path());
    // The sink refers to the local errors, so it is taken out before they go out of scope.
    SetLogSink(previous);
    EXPECT_TRUE(IsUuid(id));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(LoadOrCreateDeviceId(dir.Path()), id);
}

TEST(DataDir, FollowsXdgThenHomeUnlessGiven) {
    test::TempDir dir;
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string error;

    setenv("XDG_DATA_HOME", (dir.Path() / "xdg").c_str(), 1);
    EXPECT_EQ(ResolveDataDir({}, error), dir.Path() / "xdg" / "seekling");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "xdg" / "seekling"));

    setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    setenv("HOME", (dir.Path() / "home").c_str(), 1);
    EXPECT_EQ(ResolveDataDir({}, error), dir.Path() / "home" / ".local" / "share" / "seekling");

    // Both variables are still set here, so this shows that a given path comes first.
    EXPECT_EQ(ResolveDataDir(dir.Path() / "given" / "deep", error), dir.Path() / "given" / "deep");

    // A plain file can't hold a directory, so creating the path fails and must yield an error
    // text.
    std::ofstream(dir.Path() / "file") << "x";
    EXPECT_FALSE(ResolveDataDir(dir.Path() / "file" / "sub", error).has_value());
    EXPECT_FALSE(error.empty());

    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(ResolveDataDir({}, error).has_value());

    // Both variables are unset by now, so one that was missing or empty at the start stays unset.
    if (!oldXdg.empty()) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    if (!oldHome.empty()) setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace sk
