// A GL driver scripted by a test, installed behind the wrapper's entry-point lookup: the names the
// program exports, the strings, limits and extensions it reports, a context lookup that (like
// EGL's) answers every name with a stub, and recorders for the state calls, which log each call
// as text. One driver is installed at a time, on the test's thread.
#pragma once

#include <GLES3/gl32.h>

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

struct ScriptedGLDriver
{
    ScriptedGLDriver();  // installs this driver and its lookups
    ~ScriptedGLDriver(); // restores the real lookups and an empty command line
    ScriptedGLDriver(const ScriptedGLDriver&) = delete;
    ScriptedGLDriver& operator=(const ScriptedGLDriver&) = delete;

    /// Exports the recorders of the state, draw, clear and blit calls (they log into `calls`).
    void ExportRecorders();
    /// The calls logged since the last Take, which are cleared.
    std::vector<std::string> Take();
    /// Whether the context lookup was asked for the name.
    bool Asked(const char* name) const;

    std::map<std::string, void*> exported;
    std::string vendor = "Scripted Vendor";
    std::string renderer = "Scripted Renderer";
    std::string version = "OpenGL ES 3.0 Scripted";
    bool nullStrings = false;              // glGetString answers null for everything
    std::string extensionText;             // glGetString(GL_EXTENSIONS); empty answers null
    std::vector<std::string> extensions;   // glGetStringi
    std::map<GLenum, GLint> integers;      // glGetIntegerv answers (0 for others)
    std::vector<GLenum> integersAsked;     // every glGetIntegerv name, in order
    GLint highFloatRange[2] = {127, 127};  // glGetShaderPrecisionFormat answers
    GLint highFloatPrecision = 23;
    std::vector<std::string> contextAsked; // names the context lookup was asked for
    std::vector<std::string> calls;        // recorded calls
    int flushes = 0;
    int finishes = 0;
};

/// The text a recorder logs for a call: "name(a,b,...)" with the arguments in decimal.
std::string GLCallText(const char* name, std::initializer_list<long long> arguments);

/// Collects what is printed on the console while it lives (nothing reaches the console), for the
/// GL ES start-up lines.
class GLConsoleCapture
{
public:
    GLConsoleCapture();
    ~GLConsoleCapture();
    GLConsoleCapture(const GLConsoleCapture&) = delete;
    GLConsoleCapture& operator=(const GLConsoleCapture&) = delete;
    static std::string& Text();

private:
    int (*m_Previous)(int, const char*, va_list);
};

/// The stub the context lookup answers with.
void GL_APIENTRY ScriptedGLStub();
