#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace
{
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
    std::ifstream header("/usr/include/GLES3/gl3.h");
    ASSERT_TRUE(header.good());
    const std::regex prototype(R"(GL_APIENTRY (gl\w+) \()");
    int checked = 0;
    for (std::string line; std::getline(header, line);)
    {
        std::smatch match;
        if (!std::regex_search(line, match, prototype))
            continue;
        auto slot = slots.find(match[1].str());
        if (slot == slots.end())
            continue;
        EXPECT_NE(slot->second, nullptr) << slot->first;
        ++checked;
    }
    EXPECT_GT(checked, 150);

    // Desktop-only names stay empty; names of advertised extensions come from the context.
    EXPECT_EQ(wrapper.gl.glPolygonMode, nullptr);
    EXPECT_EQ(wrapper.gl.glClearDepth, nullptr);
    EXPECT_EQ(wrapper.gl.glDrawBuffer, nullptr);
    EXPECT_TRUE(wrapper.HasExtension("GL_KHR_debug"));
    EXPECT_NE(wrapper.gl.glDebugMessageCallback, nullptr);
    EXPECT_TRUE(wrapper.HasExtension("GL_OES_mapbuffer"));
    EXPECT_NE(wrapper.gl.glMapBufferOES, nullptr);
    EXPECT_FALSE(wrapper.HasExtension("GL_OES_map_buffer"));
    EXPECT_FALSE(wrapper.HasExtension("GL_BogusNameXYZ"));
    EXPECT_EQ(wrapper.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(std::strncmp(wrapper.GetDriverString(1), "llvmpipe", 8), 0) << wrapper.GetDriverString(1);
    EXPECT_EQ(std::strncmp(wrapper.GetDriverString(2), "OpenGL ES 3", 11), 0) << wrapper.GetDriverString(2);
    const core::string extensions = wrapper.GetExtensionsString();
    EXPECT_EQ(std::strncmp(extensions.c_str(), " GL_", 4), 0);
    EXPECT_NE(std::strstr(extensions.c_str(), " GL_KHR_debug"), nullptr);
    ClearCurrentContext();
    ReleaseGLDisplayState();
}
} // namespace
