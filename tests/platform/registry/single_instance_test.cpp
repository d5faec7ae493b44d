// The single-instance helper: who is registered, and what a missing one says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/registry/single_instance.h"

namespace {

// Registers and releases by explicit calls, so a test picks the moment; constructing one registers
// nothing.
struct Screen : sk::SingleInstance<Screen> {
    void Wake() { RegisterInstance(); }
    void Leave() { ReleaseInstance(); }
};

// Collects error lines while it lives and then restores the former sink. The sink holds this
// object's address, so it must stay where it was built.
struct Errors {
    Errors() {
        previous_ = sk::SetLogSink([this](sk::LogLevel level, std::string_view line) {
            if (level == sk::LogLevel::Error) lines.emplace_back(line);
        });
    }
    ~Errors() { sk::SetLogSink(previous_); }
    std::vector<std::string> lines;

private:
    sk::LogSink previous_;
};

// Gives the loop below a single call site, whose function name must also appear in the message.
Screen* AskFromOneSite() { return Screen::Required(); }

TEST(SingleInstance, TheLastToWakeIsTheInstanceUntilItGoes) {
    EXPECT_EQ(Screen::Instance(), nullptr);
    {
        Screen first;
        EXPECT_EQ(Screen::Instance(), nullptr) << "registered only when it wakes";
        first.Wake();
        EXPECT_EQ(Screen::Instance(), &first);
        {
            Screen copy = first;  // a clone is not the instance
            EXPECT_EQ(Screen::Instance(), &first);
        }
        EXPECT_EQ(Screen::Instance(), &first) << "a clone going away leaves the instance alone";
        Screen second;
        // Waking a second object replaces the first, although the first is still alive.
        second.Wake();
        EXPECT_EQ(Screen::Instance(), &second);
        first.Leave();
        EXPECT_EQ(Screen::Instance(), &second) << "an object that is not the instance releases nothing";
    }
    // Both objects are gone here; releasing the second did not bring the first back.
    EXPECT_EQ(Screen::Instance(), nullptr) << "the destructor releases it";
}

TEST(SingleInstance, AMissingRequiredInstanceIsReportedOncePerSite) {
    Errors errors;
    EXPECT_EQ(Screen::Instance(), nullptr);
    EXPECT_TRUE(errors.lines.empty()) << "the quiet form says nothing";

    // Every call returns null, but only the first writes a line, because reports are counted by
    // call site and not by call.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AskFromOneSite(), nullptr);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("Screen has no instance at"), std::string::npos) << errors.lines[0];
    EXPECT_NE(errors.lines[0].find("single_instance_test.cpp:"), std::string::npos) << errors.lines[0];
    EXPECT_NE(errors.lines[0].find("AskFromOneSite"), std::string::npos) << errors.lines[0];

    EXPECT_EQ(Screen::Required(), nullptr);  // another site
    EXPECT_EQ(errors.lines.size(), 2u);

    Screen s;
    s.Wake();
    EXPECT_EQ(Screen::Required(), &s);
    EXPECT_EQ(errors.lines.size(), 2u) << "a present instance is not reported";
}

}  // namespace
