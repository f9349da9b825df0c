/*
 * Runs the wrapper on Mesa contexts to check the entry points it loads and how it treats objects
 * that belong to another context. Both tests prepare the environment, create a master context and
 * finally clear the current context before releasing the display state. The first compares the
 * loaded table with the system's GLES header, and the second moves one wrapper between two
 * contexts of a share group.
 */
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace
{
// Expands the entry point lists into a map from name to pointer, so a name read from the header as
// text can be looked up. Empty slots are kept as null, which tells them apart from names that have
// no slot.
std::map<std::string, const void*> GLWrapperSlots(const GLWrapperGLES& wrapper)
{
    std::map<std::string, const void*> slots;
#define ONDREL_GL_TEST_SLOT(name, type) slots[#name] = reinterpret_cast<const void*>(wrapper.gl.name);
    ONDREL_GL_CORE_ENTRY_POINTS(ONDREL_GL_TEST_SLOT)
    ONDREL_GL_EXTRA_ENTRY_POINTS(ONDREL_GL_TEST_SLOT)
#undef ONDREL_GL_TEST_SLOT
    return slots;
}

TEST(GLWrapperGLESMesa, LoadsTheES3CoreAndAdvertisedExtensionEntryPoints)
{
    MesaGLTestEnvironment::Prepare();
    ONDREL_EXPECT_GL_CONTEXT(CreateMasterGraphicsContext(3));
    GLWrapperGLES wrapper;
    GraphicsCaps caps;
    wrapper.Init(caps, kGLContextLevelES30);
    EXPECT_EQ(wrapper.GetCurrentContext(), GetCurrentGLContext());

    // Every ES 3.0 function the table has a slot for is there.
    const std::map<std::string, const void*> slots = GLWrapperSlots(wrapper);
    // The installed header supplies the names, so the expected list isn't repeated here.
    std::ifstream header("/usr/include/GLES3/gl3.h");
    ASSERT_TRUE(header.good());
    // Captures the function name between GL_APIENTRY and the opening bracket: a line with
    // "GL_APIENTRY glClear (" yields glClear.
    const std::regex prototype(R"(GL_APIENTRY (gl\w+) \()");
    int checked = 0;
    for (std::string line; std::getline(header, line);)
    {
        std::smatch match;
        if (!std::regex_search(line, match, prototype))
            continue;
        // A header function without a slot in the table is passed over; only a slot that exists
        // and is null is a failure.
        auto slot = slots.find(match[1].str());
        if (slot == slots.end())
            continue;
        EXPECT_NE(slot->second, nullptr) << slot->first;
        ++checked;
    }
    // Guards against an empty pass: if the pattern stopped matching the header, the loop would
    // check nothing and still succeed.
    EXPECT_GT(checked, 150);

    // Desktop-only names stay empty; names of advertised extensions come from the context.
    EXPECT_EQ(wrapper.gl.glPolygonMode, nullptr);
    EXPECT_EQ(wrapper.gl.glClearDepth, nullptr);
    EXPECT_EQ(wrapper.gl.glDrawBuffer, nullptr);
    EXPECT_TRUE(wrapper.HasExtension("GL_KHR_debug"));
    EXPECT_NE(wrapper.gl.glDebugMessageCallback, nullptr);
    EXPECT_TRUE(wrapper.HasExtension("GL_OES_mapbuffer"));
    EXPECT_NE(wrapper.gl.glMapBufferOES, nullptr);
    // Differs from the advertised name only by an underscore, so a loose comparison would show up
    // here.
    EXPECT_FALSE(wrapper.HasExtension("GL_OES_map_buffer"));
    EXPECT_FALSE(wrapper.HasExtension("GL_BogusNameXYZ"));
    EXPECT_EQ(wrapper.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(std::strncmp(wrapper.GetDriverString(1), "llvmpipe", 8), 0) << wrapper.GetDriverString(1);
    EXPECT_EQ(std::strncmp(wrapper.GetDriverString(2), "OpenGL ES 3", 11), 0) << wrapper.GetDriverString(2);
    const core::string extensions = wrapper.GetExtensionsString();
    // Each name in the list is preceded by a space, the first one too, so searching for a space
    // plus the name finds only the start of a name.
    EXPECT_EQ(std::strncmp(extensions.c_str(), " GL_", 4), 0);
    EXPECT_NE(std::strstr(extensions.c_str(), " GL_KHR_debug"), nullptr);
    ClearCurrentContext();
    ReleaseGLDisplayState();
}

// Framebuffers and vertex arrays aren't shared between contexts, so a wrapper object carries its
// context along with its name. Binding it elsewhere must not pick up a local object that happens
// to have the same number.
TEST(GLWrapperGLESMesa, ObjectsOfAnotherContextBindAsMinusOne)
{
    MesaGLTestEnvironment::Prepare();
    ONDREL_EXPECT_GL_CONTEXT(CreateMasterGraphicsContext(3));
    const ConsolePrintHook previousHook = GetConsolePrintHook();
    // Silences console output during the test; the previous hook is put back at the end.
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    EAGLContext* const master = EAGLContext::CurrentContext();
    {
        // The inner block makes the wrapper and the second context go out of scope before the
        // current context is cleared and the display state released.
        GLWrapperGLES wrapper;
        GraphicsCaps caps;
        wrapper.Init(caps, kGLContextLevelES31); // the level that draws through vertex arrays
        wrapper.InitState(0, 0);
        const GLEntryPointsGLES& gl = wrapper.gl;

        // A complete framebuffer and a vertex array of the master context.
        GLContextObjectGLES framebuffer = wrapper.GenFramebuffer();
        GLuint renderbuffer = wrapper.CreateRenderbuffer(1, 8, 4, 4);
        wrapper.BindFramebuffer(0, framebuffer);
        gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        const GLContextObjectGLES vertexArray = wrapper.GenVertexArray();
        wrapper.BindVertexArray(vertexArray); // a vertex array exists once bound
        EXPECT_TRUE(wrapper.IsVertexArray(vertexArray));
        EXPECT_EQ(framebuffer.context, GetCurrentGLContext());

        // In a second context of the same share group they bind as -1.
        NSRef<EAGLContext> second = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3, master->Sharegroup());
        ASSERT_NE(second.Get(), nullptr);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(second.Get()));
        // Repeated after each switch of context, so that the wrapper's state matches the context
        // that is now current.
        wrapper.InitState(0, 0);
        EXPECT_NE(wrapper.GetCurrentContext(), framebuffer.context);
        // GLES accepts an unused framebuffer name and creates an empty framebuffer for it. The
        // bind therefore raises no error, but the result has no attachment, is incomplete, and
        // makes the clear fail.
        wrapper.BindFramebuffer(0, framebuffer);
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT));
        gl.glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_INVALID_FRAMEBUFFER_OPERATION));
        // Vertex arrays are stricter: binding a name that glGenVertexArrays didn't return is
        // itself GL_INVALID_OPERATION.
        wrapper.BindVertexArray(vertexArray);
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
        EXPECT_FALSE(wrapper.IsVertexArray(vertexArray));

        // Back in the master context its framebuffer is untouched.
        ASSERT_TRUE(EAGLContext::SetCurrentContext(master));
        wrapper.InitState(0, 0);
        wrapper.BindFramebuffer(0, framebuffer);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_TRUE(wrapper.IsVertexArray(vertexArray));
        // The second argument is the binding that should remain afterwards, here name 0 of the
        // current context, which is read back below.
        wrapper.DeleteFramebuffer(framebuffer, {0, wrapper.GetCurrentContext()});
        wrapper.DeleteRenderbuffer(renderbuffer);
        // The deletion also overwrites the caller's variable with all ones, so the old name can't
        // be used again by accident.
        EXPECT_EQ(renderbuffer, 0xFFFFFFFFu);
        EXPECT_EQ(wrapper.GetFramebufferBinding(0).name, 0u);
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    SetConsolePrintHook(previousHook);
    ClearCurrentContext();
    ReleaseGLDisplayState();
}
} // namespace
