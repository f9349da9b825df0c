#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Platform/EGL/EGLDisplayConnection.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace
{
// Each case runs in a fresh process (the display is the process's one), so the display starts
// uninitialised there. Exit codes: 0 as expected, 1 wrong, 2 no EGL display.
enum
{
    kAsExpected = 0,
    kWrong = 1,
    kNoDisplay = 2
};

class EGLDisplayWarmUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        MesaGLTestEnvironment::Prepare();
    }
};

void WarmUpThenInitialise()
{
    BeginEGLDisplayInitialization(nullptr);
    BeginEGLDisplayInitialization(nullptr); // a second start while the first runs changes nothing
    std::string error;
    if (!InitializeEGLDisplay(nullptr, error))
        std::exit(kNoDisplay);
    const bool ready = GetEGLDisplay() != nullptr;
    TerminateEGLDisplay();
    // Ends without the exit handlers: the terminated driver leaves a block of its own behind,
    // which the leak checker of a sanitizer build would report at exit.
    _exit(ready && GetEGLDisplay() == nullptr ? kAsExpected : kWrong);
}

void WarmUpThenLeave()
{
    // Nothing waits for the worker: the process's exit still ends cleanly.
    BeginEGLDisplayInitialization(nullptr);
    std::exit(kAsExpected);
}

void WarmUpThenTerminate()
{
    BeginEGLDisplayInitialization(nullptr);
    TerminateEGLDisplay(); // waits for the worker, then releases what it made
    _exit(GetEGLDisplay() == nullptr ? kAsExpected : kWrong); // as above
}

TEST_F(EGLDisplayWarmUp, TheNextCallerWaitsForTheWorkerAndFindsTheDisplayMade)
{
    // This process's own display only tells whether the machine has one.
    std::string error;
    ONDREL_EXPECT_GL_CONTEXT(InitializeEGLDisplay(nullptr, error));
    EXPECT_EXIT(WarmUpThenInitialise(), ::testing::ExitedWithCode(kAsExpected), "");
    EXPECT_EXIT(WarmUpThenLeave(), ::testing::ExitedWithCode(kAsExpected), "");
    EXPECT_EXIT(WarmUpThenTerminate(), ::testing::ExitedWithCode(kAsExpected), "");
}
} // namespace
