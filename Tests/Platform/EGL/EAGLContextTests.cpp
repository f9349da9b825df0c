/*
 * Checks that an ES 3 and an ES 2 context made in one sharegroup see each other's objects, and
 * that the current context outlives the caller's reference. The test makes a buffer in the first
 * context, switches to the second and looks for it there. It ends with no context current.
 */
#include <GLES2/gl2.h>

#include <cstring>

#include <gtest/gtest.h>

#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Platform/EGL/EAGLContext.h"

namespace
{
// On Mesa's surfaceless display, without any X connection.
TEST(EAGLContext, ES3AndES2ContextsShareThroughTheirGroup)
{
    NSRef<EAGLContext> first = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    ONDREL_EXPECT_GL_CONTEXT(first);
    NSRef<EAGLContext> second = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES2, first->Sharegroup());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Sharegroup(), first->Sharegroup());
    EXPECT_EQ(second->API(), kEAGLRenderingAPIOpenGLES2);
    EXPECT_FALSE(EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES1)) << "ES 1 is not offered";

    // An object made in one context is seen in the other.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(first.Get()));
    EXPECT_EQ(EAGLContext::CurrentContext(), first.Get());
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strncmp(version, "OpenGL ES 3", 11), 0) << version;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // A name from glGenBuffers becomes a buffer object at its first bind; without this glIsBuffer
    // would answer GL_FALSE even in the first context.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Completes the creation before the other context looks for the buffer.
    glFinish();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second.Get()));
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);

    // The current context is kept alive while current.
    EAGLContext* raw = second.Get();
    // Drops the test's own reference, so what keeps the context current now is the reference
    // SetCurrentContext took.
    second.Reset();
    EXPECT_EQ(EAGLContext::CurrentContext(), raw);
    EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
}
} // namespace
