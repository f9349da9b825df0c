/*
 * Checks the one master context: how it is created and reported as a handle, and how it passes
 * from thread to thread. The second test draws on a worker thread and reads the pixels back on the
 * main thread, with each side releasing the context before the other takes it. Both tests finish
 * by clearing the current context and then releasing the display state, so the next one creates
 * its own.
 */
#include <GLES3/gl3.h>

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/MasterContext.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace
{
TEST(MasterContext, ReportsTheCurrentContextAndNoneAsTheMarker)
{
    MesaGLTestEnvironment::Prepare();
    EXPECT_FALSE(CreateMasterGraphicsContext(1));
    EXPECT_FALSE(CreateMasterGraphicsContext(4));
    ONDREL_EXPECT_GL_CONTEXT(CreateMasterGraphicsContext(kEAGLRenderingAPIOpenGLES3));
    const GLContextHandle master = GetCurrentGLContext();
    // The handle is the context object's address as an integer, so it can be compared across
    // threads.
    EXPECT_EQ(master, static_cast<GLContextHandle>(reinterpret_cast<uintptr_t>(EAGLContext::CurrentContext())));
    EXPECT_NE(master, kGLContextNone);
    EXPECT_EQ(EAGLContext::CurrentContext()->API(), kEAGLRenderingAPIOpenGLES3);
    // Asking again takes the same context.
    EXPECT_TRUE(CreateMasterGraphicsContext(kEAGLRenderingAPIOpenGLES3));
    EXPECT_EQ(GetCurrentGLContext(), master);

    EXPECT_TRUE(IsGLContextValid());
    // Starts as true so that a query which succeeds without writing its result fails the next
    // check.
    bool lost = true;
    EXPECT_TRUE(QueryGLContextLost(lost));
    EXPECT_FALSE(lost);

    ClearCurrentContext();
    EXPECT_EQ(GetCurrentGLContext(), kGLContextNone);
    ReleaseGLDisplayState();
}

TEST(MasterContext, MovesBetweenThreadsWithItsObjects)
{
    MesaGLTestEnvironment::Prepare();
    ONDREL_EXPECT_GL_CONTEXT(CreateMasterGraphicsContext(kEAGLRenderingAPIOpenGLES3));
    const GLContextHandle master = GetCurrentGLContext();
    // EGL lets a context be current on one thread at a time, so the worker could not take it while
    // this thread held it.
    ClearCurrentContext();

    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    bool renderedOnWorker = false;
    GLContextHandle onWorker = kGLContextNone;
    std::thread worker([&] {
        renderedOnWorker = MakeMasterContextCurrent();
        onWorker = GetCurrentGLContext();
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        // Released here, before the thread ends, so that the main thread can make it current
        // again.
        ClearCurrentContext();
    });
    worker.join();
    EXPECT_TRUE(renderedOnWorker);
    EXPECT_EQ(onWorker, master);

    ASSERT_TRUE(MakeMasterContextCurrent());
    EXPECT_EQ(GetCurrentGLContext(), master);
    // Framebuffer objects are not shared between contexts, even in one share group. The worker's
    // framebuffer is usable here because the very same context moved over.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    uint8_t pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The clear colour 1, 0, 1 is stored in RGBA8 as 255, 0, 255.
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    ClearCurrentContext();
    ReleaseGLDisplayState();
}
} // namespace
