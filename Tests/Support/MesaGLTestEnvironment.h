// GL tests on Mesa's software rasteriser: the environment Mesa reads before the first context,
// and the rule for machines without GL (skip, unless ONDREL_REQUIRE_GL asks for a failure).
// Called from the test thread before a context is created.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace MesaGLTestEnvironment
{
/// Software rendering, with the shader cache in the test's working folder (the build tree).
inline void Prepare()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::error_code error;
    const std::string cache = (std::filesystem::current_path(error) / "mesa-shader-cache").string();
    setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 0);
}

inline bool GLRequired()
{
    const char* required = std::getenv("ONDREL_REQUIRE_GL");
    return required != nullptr && required[0] != '\0' && required[0] != '0';
}
} // namespace MesaGLTestEnvironment

/// Skips the test when no context could be made, or fails it where GL is required.
#define ONDREL_EXPECT_GL_CONTEXT(condition)                                            \
    do                                                                                 \
    {                                                                                  \
        if (!(condition))                                                              \
        {                                                                              \
            if (MesaGLTestEnvironment::GLRequired())                                   \
                FAIL() << "no OpenGL ES context, and ONDREL_REQUIRE_GL is set";        \
            GTEST_SKIP() << "no OpenGL ES context on this machine (no EGL display)";   \
        }                                                                              \
    } while (0)
