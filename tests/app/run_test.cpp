/*
 * Runs the whole headless program with a routine that throws, and checks how the run ends. The
 * booted hook builds a small scene, starts the routine on an owner and adds a frame counter. The
 * routine waits one frame and throws, after which the exit status, the text on stderr and the
 * counter are compared. This is done once with a node as owner and once with a component, since
 * the message words the two differently.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/run.h"
#include "platform/engine/engine.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/graphics.h"
#include "platform/services/temp_dir.h"

namespace runtest {
// Has no behaviour and serves only as an owner. It sits in a named namespace because the expected
// message contains its qualified name.
class Breaks : public sk::ComponentT<Breaks> {};
}  // namespace runtest

namespace {

sk::Routine BreaksAfterAFrame() {
    // Puts the throw a frame later, inside the running program and not in the booted hook that
    // starts the routine.
    co_await sk::NextFrame();
    throw std::runtime_error("the picture is gone");
}

// A routine that throws ends the whole program: a clear line naming the routine and its
// owner, a status of its own, and no frame after the one it broke in.
TEST(RunTest, AnExceptionEscapingARoutineEndsTheRunNamingTheRoutineAndItsOwner) {
    struct Case {
        bool componentOwner;
        const char* owner;  // as the message names it
    };
    const Case cases[] = {{false, "of node \"Canvas/Owner\""}, {true, "of runtest::Breaks on node \"Canvas/Owner\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        sk::test::TempDir content, data;
        sk::app::Options o;
        o.headless = true;
        // An upper limit only: a run that survived the exception would go on past the single frame
        // expected below.
        o.frames = 60;
        o.contentDir = content.Path().string();
        o.dataDir = data.Path().string();
        int frames = 0;
        sk::app::RunHooks hooks;
        hooks.booted = [&](sk::Engine& engine) {
            sk::Node* canvas = engine.scenes.CreateScene("Broken")->root().CreateChild("Canvas");
            canvas->AddComponent<sk::Canvas>();
            sk::Node* owner = canvas->CreateChild("Owner");
            if (c.componentOwner)
                engine.routines.Start(owner->AddComponent<runtest::Breaks>(), BreaksAfterAFrame());
            else
                engine.routines.Start(owner, BreaksAfterAFrame());
            engine.AddFrameHook([&frames](float) { ++frames; });
        };
        testing::internal::CaptureStderr();
        int rc = sk::app::Run(o, hooks);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, sk::app::kRoutineFailed);
        // The message holds the routine's full signature, with the unnamed namespace spelled as
        // GCC does, so renaming the function or changing its return type changes this text.
        EXPECT_NE(err.find("seekling: stopped: routine sk::Routine {anonymous}::BreaksAfterAFrame() " +
                           std::string(c.owner) + " failed: the picture is gone"),
                  std::string::npos)
            << err;
        EXPECT_EQ(frames, 1) << "the run ends in the frame the routine broke in";
    }
}

}  // namespace
