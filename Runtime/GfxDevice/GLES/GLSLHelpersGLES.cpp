// The wrapper's shader-object operations: compile, build, link, check and delete, reporting
// failures with the driver's info log.
#include <vector>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

// Compiles without waiting for or reading the result: the caller passes the returned name to
// CheckShader. An out-of-range stage gives 0, which DeleteShader and CreateProgram both skip.
GLuint GLWrapperGLES::CompileShader(int stage, const char* source)
{
    if (stage < 0 || stage >= kGLShaderStageCount)
    {
        ReportOutOfRange("shader stage", stage, kGLShaderStageCount);
        return 0;
    }
    const GLuint shader = gl.glCreateShader(kShaderStageGLES[stage]);
    // The null length array makes GL read the source up to its terminating zero.
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// Status starts as GL_FALSE, so a query that GL rejects, such as one for name 0, counts as a
// failed compile.
bool GLWrapperGLES::CheckShader(GLuint& shader)
{
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        // For a reported length of 100 the buffer has 101 zeroed bytes and GL may write 100, so
        // the text is terminated in every case.
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
        PrintfConsole("%s\n", log.data());
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    DeleteShader(shader);
    return false;
}

void GLWrapperGLES::DeleteShader(GLuint& shader)
{
    if (shader == 0 || shader == 0xFFFFFFFFu)
        return;
    gl.glDeleteShader(shader);
    shader = 0xFFFFFFFFu;
}

// Attaches only; nothing is linked until LinkProgram, which leaves room for settings that take
// effect at link time. Unused stages may be passed as 0 or 0xFFFFFFFF.
GLuint GLWrapperGLES::CreateProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0 && shader != 0xFFFFFFFFu)
            gl.glAttachShader(program, shader);
    return program;
}

GLuint GLWrapperGLES::CreateEmptyProgram()
{
    return gl.glCreateProgram();
}

// Links at once, unlike CreateProgram, so CheckProgram can follow directly. The shader name is not
// filtered and must be a live one.
GLuint GLWrapperGLES::CreateComputeProgram(GLuint compute)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, compute);
    gl.glLinkProgram(program);
    return program;
}

void GLWrapperGLES::LinkProgram(GLuint program)
{
    gl.glLinkProgram(program);
}

bool GLWrapperGLES::CheckProgram(GLuint& program)
{
    GLint status = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        gl.glGetProgramInfoLog(program, length, nullptr, log.data());
        ErrorString(Format("-------- GLSL link error: %s\n\n", log.data()));
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}

void GLWrapperGLES::DetachShaders(GLuint program, GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment)
{
    for (GLuint shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0 && shader != 0xFFFFFFFFu)
            gl.glDetachShader(program, shader);
}

void GLWrapperGLES::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == 0xFFFFFFFFu)
        return;
    // GL only marks a program that is in use for deletion, so it is released first. Clearing the
    // shadow also stops UseProgram from skipping a later program that receives the same name.
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramUsesTessellation = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = 0xFFFFFFFFu;
}
