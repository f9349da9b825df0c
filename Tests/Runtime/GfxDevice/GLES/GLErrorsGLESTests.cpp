/*
 * Feeds CheckErrors from a scripted queue in place of the driver and checks what it logs, what it
 * returns and how many errors it reads. The queue and the read counter are globals because a GL
 * entry point is a plain function with no object to carry them. SetUp resets both and installs the
 * function, so the tests don't see each other's errors.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using ScriptingTestHarness::LogEntryCapture;
// Mesa keeps only the first error, so the queue GL would hold is scripted here.
std::deque<GLenum> g_PendingGLErrors;
// Counts reads that find nothing as well, so draining two errors takes three reads.
int g_GLErrorReads = 0;

// Hands out the oldest error and removes it. GL_NO_ERROR on an empty queue is what tells
// CheckErrors to stop.
GLenum GL_APIENTRY ScriptedGetError()
{
    ++g_GLErrorReads;
    if (g_PendingGLErrors.empty())
        return GL_NO_ERROR;
    const GLenum error = g_PendingGLErrors.front();
    g_PendingGLErrors.pop_front();
    return error;
}

// Fills in just the one entry point that the error check is tested with, so no GL context is
// created here.
class GLErrorsGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_PendingGLErrors.clear();
        g_GLErrorReads = 0;
        wrapper.gl.glGetError = &ScriptedGetError;
    }
    void TearDown() override { g_PendingGLErrors.clear(); }

    // Keeps only entries carrying the assert flag, so other log output can't upset the counts.
    std::vector<LogEntryCapture::Entry> AssertEntries()
    {
        std::vector<LogEntryCapture::Entry> entries;
        for (const LogEntryCapture::Entry& e : log.Entries())
            if ((e.mode & kLogModeAssert) != 0)
                entries.push_back(e);
        return entries;
    }

    GLWrapperGLES wrapper;
    LogEntryCapture log;
};

// A quiet check costs a single glGetError call, and a missing entry point counts as success.
TEST_F(GLErrorsGLES, NothingPendingReadsOnceAndSucceeds)
{
    EXPECT_TRUE(wrapper.CheckErrors("Frame", "File.cpp", 7));
    EXPECT_EQ(g_GLErrorReads, 1);
    EXPECT_TRUE(AssertEntries().empty());

    wrapper.gl.glGetError = nullptr; // no entry point: nothing to read
    EXPECT_TRUE(wrapper.CheckErrors("Frame", "File.cpp", 7));
}

TEST_F(GLErrorsGLES, EachPendingErrorIsReportedWithItsTextFileAndLine)
{
    g_PendingGLErrors = {GL_INVALID_ENUM, GL_INVALID_VALUE};
    // The result is false as soon as one error was found, even though the queue has been emptied
    // by then.
    EXPECT_FALSE(wrapper.CheckErrors("Frame", "File.cpp", 7));
    const auto entries = AssertEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Frame: GL_INVALID_ENUM: enum argument out of range");
    EXPECT_EQ(entries[1].message, "Frame: GL_INVALID_VALUE: Numeric argument out of range");
    EXPECT_EQ(entries[0].file, "File.cpp");
    EXPECT_EQ(entries[0].line, 7);
    // Two errors plus the final read that returns GL_NO_ERROR.
    EXPECT_EQ(g_GLErrorReads, 3);
}

// Reporting needs a limit, since a driver that keeps returning errors would otherwise hold the
// loop forever. Of 12 queued errors 11 are read and logged, and one is left.
TEST_F(GLErrorsGLES, ReportingStopsAfterElevenAndTheRestStaysQueued)
{
    g_PendingGLErrors.assign(12, GL_OUT_OF_MEMORY);
    // The notice about stopping is looked for in the console text, while the errors themselves are
    // counted as assert entries.
    GLConsoleCapture console;
    EXPECT_FALSE(wrapper.CheckErrors(nullptr, "File.cpp", 1));
    EXPECT_EQ(AssertEntries().size(), 11u);
    EXPECT_NE(GLConsoleCapture::Text().find("GLES: error count exceeds 10, stop reporting errors\n"), std::string::npos);
    EXPECT_EQ(g_PendingGLErrors.size(), 1u);
}

TEST_F(GLErrorsGLES, TextsOfTheTableAndANullMessage)
{
    struct Row
    {
        GLenum code;
        const char* text;
    };
    // The last row is a code outside the table and must still produce an entry, with the fallback
    // text.
    const Row rows[] = {
        {GL_INVALID_ENUM, "GL_INVALID_ENUM: enum argument out of range"},
        {GL_INVALID_VALUE, "GL_INVALID_VALUE: Numeric argument out of range"},
        {GL_INVALID_OPERATION, "GL_INVALID_OPERATION: Operation illegal in current state"},
        {0x503, "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow"},
        {0x504, "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow"},
        {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY: Not enough memory left to execute command"},
        {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command"},
        {0x1234, "Unknown error"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        // Without this the entries of earlier rows would add up and the size check would fail from
        // the second row on.
        log.Clear();
        g_PendingGLErrors = {row.code};
        EXPECT_FALSE(wrapper.CheckErrors(nullptr, "File.cpp", 1));
        const auto entries = AssertEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, row.text); // no ": " without a message
    }
}
} // namespace
