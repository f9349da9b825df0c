// What the benchmarks that draw with the baker folder's shaders share: a shader baked from its
// file, and the raw GL ES program of a level-1 program text with its two stages selected as the
// baker selects them (for the raw baselines beside the engine's draws).
#pragma once

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Tests/Support/BakerFolderShader.h"
#include "Tests/Support/SourceDirectory.h"

namespace BakerShaderPrograms
{
// The baker folder's `file` baked into a shader; null, with the reason on stderr, when it does not
// bake.
inline ::Shader* Bake(const char* file)
{
    BakedShader baked;
    std::string error;
    if (!TestShaders::BakeBakerFolderFile(file, baked, error))
    {
        std::fprintf(stderr, "%s does not bake: %s\n", file, error.c_str());
        return nullptr;
    }
    return TestShaders::ShaderFromBaked(baked);
}

// The linked program of the baker folder's level-1 text `file` ("#define VERTEX" and
// "#define FRAGMENT" in front of it), with `attributes` bound to their locations; 0 when the file
// cannot be read or the program does not link.
inline GLuint RawProgram(GLEntryPointsGLES& gl, const char* file, std::initializer_list<std::pair<GLuint, const char*>> attributes)
{
    std::ifstream in(TestSupport::SourcePath(std::string("Tools/OndrelAssetBaker/Shaders/") + file));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
        return 0;
    const GLuint program = gl.glCreateProgram();
    for (const auto& [kind, define] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, "#define VERTEX\n"}, {GL_FRAGMENT_SHADER, "#define FRAGMENT\n"}})
    {
        const std::string stageText = define + text;
        const char* source = stageText.c_str();
        const GLuint stage = gl.glCreateShader(kind);
        gl.glShaderSource(stage, 1, &source, nullptr);
        gl.glCompileShader(stage);
        gl.glAttachShader(program, stage);
    }
    for (const auto& [location, name] : attributes)
        gl.glBindAttribLocation(program, location, name);
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0 ? program : 0;
}
} // namespace BakerShaderPrograms
