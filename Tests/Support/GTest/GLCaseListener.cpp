// Counts the cases of a test program that ran on a real OpenGL ES context (one was made current
// during the case, or one was still current at its end) and prints the count when the program
// ends, as "[ GL cases ] N": test.sh adds the lines of every program and shard up, so a run that
// lost its GL path shows it even where the cases themselves could only skip. Linked into every
// test program (not the benchmarks); the test thread only.
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <cstdio>

#include "Platform/EGL/EAGLContext.h"

namespace
{
class GLCaseListener : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override { m_ActivationsBefore = EGLContextActivationCount(); }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        if (info.result() == nullptr || info.result()->Skipped())
            return;
        if (EGLContextActivationCount() != m_ActivationsBefore || eglGetCurrentContext() != EGL_NO_CONTEXT)
            ++m_GLCases;
    }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        std::printf("[ GL cases ] %d\n", m_GLCases);
        std::fflush(stdout);
    }

private:
    uint64_t m_ActivationsBefore = 0;
    int m_GLCases = 0;
};

// The listener list takes ownership.
const bool g_GLCaseListenerAdded = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new GLCaseListener());
    return true;
}();
} // namespace
