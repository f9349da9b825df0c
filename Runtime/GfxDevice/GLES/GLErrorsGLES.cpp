// GL error reporting and object labels of the GL ES wrapper.
#include <GLES3/gl32.h>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace GLErrorsGLESLocal
{
// Errors reported by one check before it stops (the rest stay queued in GL).
constexpr int kMaxReportedErrors = 10;
} // namespace GLErrorsGLESLocal

// Maps a glGetError code to fixed text that CheckErrors passes to ReportGLError. The strings are
// literals, so the caller never frees them, and an unlisted code yields "Unknown error" rather
// than null.
const char* GetGLErrorText(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case 0x503: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case 0x504: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}

// Joins the optional message and the error text into one assert-mode log entry: "Draw" with
// GL_INVALID_OPERATION gives "Draw: GL_INVALID_OPERATION: Operation illegal in current state". A
// null message drops the prefix too, and a null text or file becomes an empty string.
void ReportGLError(const char* message, const char* errorText, const char* file, int line)
{
    core::string text;
    if (message != nullptr)
    {
        text = message;
        text += ": ";
    }
    text += errorText != nullptr ? errorText : "";
    ReportLogMessage(text.c_str(), 0, file != nullptr ? file : "", line, kLogModeAssert);
}

// Returns true only when no error was waiting. Reading an error also clears it in GL, so a second
// call does not report it again.
bool GLWrapperGLES::CheckErrors(const char* message, const char* file, int line)
{
    // Without the entry point nothing can be queried, which counts as no error.
    if (gl.glGetError == nullptr)
        return true;
    int reported = 0;
    for (;;)
    {
        const GLenum error = gl.glGetError();
        if (error == GL_NO_ERROR)
            return reported == 0;
        ReportGLError(message, GetGLErrorText(error), file, line);
        // The count is raised before the comparison, so with a limit of 10 the eleventh error is
        // still logged and then the loop ends, even if GL keeps returning errors.
        if (++reported > GLErrorsGLESLocal::kMaxReportedErrors)
        {
            ConsoleWrite(0, "GLES: error count exceeds %i, stop reporting errors\n", GLErrorsGLESLocal::kMaxReportedErrors);
            return false;
        }
    }
}

void GLWrapperGLES::SetObjectLabel(int kind, GLuint name, const char* label)
{
    if (!Caps().gles.hasDebugLabel || gl.glLabelObjectEXT == nullptr || label == nullptr)
        return;
    const GLenum type = m_TranslationTables->GetObjectLabelType(kind);
    // A zero type means the kind has no label type, so the object stays unlabelled.
    if (type == 0)
        return;
    // Length 0 tells GL that the label is null-terminated.
    gl.glLabelObjectEXT(type, name, 0, label);
}

void GLWrapperGLES::GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer)
{
    // The outputs are cleared before the early returns, so a caller reads an empty label when
    // labels are unsupported or the kind has no type.
    if (length != nullptr)
        *length = 0;
    if (bufferSize > 0 && buffer != nullptr)
        buffer[0] = '\0';
    if (!Caps().gles.hasDebugLabel || gl.glGetObjectLabelEXT == nullptr || buffer == nullptr || bufferSize <= 0)
        return;
    const GLenum type = m_TranslationTables->GetObjectLabelType(kind);
    if (type == 0)
        return;
    gl.glGetObjectLabelEXT(type, name, bufferSize, length, buffer);
}
