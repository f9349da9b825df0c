/*
 * Installs a fake GL implementation behind the wrapper's two lookups and turns the calls that
 * reach it into text a test can compare. GL entry points are plain functions with no user pointer,
 * so the ones that need state reach the installed driver through the global g_Driver, which the
 * constructor sets and the destructor clears. A lookup by name goes to ExportedLookup, which reads
 * the driver's map, or to ContextLookup, which hands out one stub for every name. The constructor
 * exports only the queries, glFlush and glFinish; the recorders appear once ExportRecorders has
 * run, and what they log is collected with Take. Console capture is separate and works without a
 * driver.
 */
#include "Tests/Support/ScriptedGLDriver.h"

#include <cstdint>
#include <cstdio>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/Utilities/CommandLine.h"

namespace ScriptedGLDriverLocal
{
// The driver that the entry points below answer for. They dereference it unchecked, so none that
// uses it may be called before a driver is constructed or after it is destroyed.
ScriptedGLDriver* g_Driver = nullptr;
// The next object name GenNames hands out. It starts at 1 because GL reserves 0 for "no object",
// and it is not reset between drivers, so tests should compare against the names they received and
// not against fixed numbers.
GLuint g_NextName = 1;

// The arguments are widened to long long, which holds every GLenum, GLuint and GLint value
// exactly. An unsigned mask of 0xFFFFFFFF is therefore logged as 4294967295, while a GLint of -1
// stays -1.
void Record(const char* name, std::initializer_list<long long> arguments)
{
    g_Driver->calls.push_back(GLCallText(name, arguments));
}

// The cast truncates toward zero: 0.5 becomes 500, 1.0 becomes 1000, and anything smaller in size
// than 0.001 is logged as 0.
long long Bits(GLfloat value)
{
    // Floats are logged scaled by 1000, enough for the values tests pass.
    return static_cast<long long>(value * 1000.0f);
}

// With a buffer bound, GL passes a byte offset in the pointer parameter. Logging it as an integer
// gives 48 for an offset of 48, and 0 for null.
long long Offset(const void* pointer)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(pointer));
}

// The returned pointer aims into the driver's own string, so it holds only until the test changes
// that string or the driver goes away.
const GLubyte* GL_APIENTRY GetString(GLenum name)
{
    ScriptedGLDriver& d = *g_Driver;
    // Comes before the switch, so it also overrides strings that the test has set.
    if (d.nullStrings)
        return nullptr;
    const std::string* text = nullptr;
    switch (name)
    {
        case GL_VENDOR: text = &d.vendor; break;
        case GL_RENDERER: text = &d.renderer; break;
        case GL_VERSION: text = &d.version; break;
        case GL_EXTENSIONS: text = &d.extensionText; break;
        default: return nullptr;
    }
    // Only the extension list turns empty into null; an empty vendor, renderer or version is
    // returned as an empty string.
    if (name == GL_EXTENSIONS && text->empty())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

void GL_APIENTRY GetIntegerv(GLenum name, GLint* value)
{
    ScriptedGLDriver& d = *g_Driver;
    // Logged ahead of the branch below, so queries for GL_NUM_EXTENSIONS show up in integersAsked
    // too.
    d.integersAsked.push_back(name);
    // The count comes from the same vector GetStringi indexes, so the two cannot disagree; an
    // entry for this name in `integers` is ignored.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = static_cast<GLint>(d.extensions.size());
        return;
    }
    // Uses find, not operator[], so asking for an unknown name does not add an entry to the test's
    // map.
    auto found = d.integers.find(name);
    *value = found != d.integers.end() ? found->second : 0;
}

const GLubyte* GL_APIENTRY GetStringi(GLenum name, GLuint index)
{
    // Valid indices run from 0 to size - 1. With two extensions, index 1 answers the second one
    // and index 2 answers null.
    if (name != GL_EXTENSIONS || index >= g_Driver->extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(g_Driver->extensions[index].c_str());
}

// The shader type and precision type are ignored: each combination gets the driver's highFloat
// values, so a test cannot give vertex and fragment shaders different answers here.
void GL_APIENTRY GetShaderPrecisionFormat(GLenum, GLenum, GLint* range, GLint* precision)
{
    range[0] = g_Driver->highFloatRange[0];
    range[1] = g_Driver->highFloatRange[1];
    *precision = g_Driver->highFloatPrecision;
}

// Flushes and finishes are counted, not logged, so they do not appear among the calls Take
// returns.
void GL_APIENTRY Flush() { ++g_Driver->flushes; }
void GL_APIENTRY Finish() { ++g_Driver->finishes; }

// Null means the program does not export the name. The map is read at each lookup, so a test can
// add, replace or erase entries up to the moment a name is resolved.
void* ExportedLookup(const char* name)
{
    auto found = g_Driver->exported.find(name);
    return found != g_Driver->exported.end() ? found->second : nullptr;
}

// Never answers null, so a non-null result says nothing about support. The name is stored first,
// which is what Asked searches later.
void* ContextLookup(const char* name)
{
    g_Driver->contextAsked.push_back(name);
    return reinterpret_cast<void*>(&ScriptedGLStub);
}

// Recorders.
void GL_APIENTRY Enable(GLenum cap) { Record("glEnable", {cap}); }
void GL_APIENTRY Disable(GLenum cap) { Record("glDisable", {cap}); }
void GL_APIENTRY DepthMask(GLboolean flag) { Record("glDepthMask", {flag}); }
void GL_APIENTRY DepthFunc(GLenum func) { Record("glDepthFunc", {func}); }
void GL_APIENTRY ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) { Record("glColorMask", {r, g, b, a}); }
void GL_APIENTRY BlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d) { Record("glBlendFuncSeparate", {a, b, c, d}); }
void GL_APIENTRY BlendEquationSeparate(GLenum a, GLenum b) { Record("glBlendEquationSeparate", {a, b}); }
void GL_APIENTRY StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) { Record("glStencilFuncSeparate", {face, func, ref, mask}); }
void GL_APIENTRY StencilOpSeparate(GLenum face, GLenum a, GLenum b, GLenum c) { Record("glStencilOpSeparate", {face, a, b, c}); }
// The mask is logged as unsigned decimal: all 32 bits set reads "glStencilMask(4294967295)".
void GL_APIENTRY StencilMask(GLuint mask) { Record("glStencilMask", {mask}); }
void GL_APIENTRY CullFace(GLenum mode) { Record("glCullFace", {mode}); }
void GL_APIENTRY FrontFace(GLenum mode) { Record("glFrontFace", {mode}); }
void GL_APIENTRY BindSampler(GLuint unit, GLuint sampler) { Record("glBindSampler", {unit, sampler}); }
void GL_APIENTRY BindBuffer(GLenum target, GLuint name) { Record("glBindBuffer", {target, name}); }
void GL_APIENTRY BindBufferBase(GLenum target, GLuint index, GLuint name) { Record("glBindBufferBase", {target, index, name}); }
void GL_APIENTRY UseProgram(GLuint program) { Record("glUseProgram", {program}); }
void GL_APIENTRY ActiveTexture(GLenum unit) { Record("glActiveTexture", {unit}); }
void GL_APIENTRY BindTexture(GLenum target, GLuint name) { Record("glBindTexture", {target, name}); }
void GL_APIENTRY PixelStorei(GLenum name, GLint value) { Record("glPixelStorei", {name, value}); }
void GL_APIENTRY BindFramebuffer(GLenum target, GLuint name) { Record("glBindFramebuffer", {target, name}); }
void GL_APIENTRY BindVertexArray(GLuint name) { Record("glBindVertexArray", {name}); }
void GL_APIENTRY EnableVertexAttribArray(GLuint index) { Record("glEnableVertexAttribArray", {index}); }
void GL_APIENTRY DisableVertexAttribArray(GLuint index) { Record("glDisableVertexAttribArray", {index}); }
void GL_APIENTRY Clear(GLbitfield mask) { Record("glClear", {mask}); }
// Components are logged in thousandths: (0.25, 0.5, 1, 1) reads "glClearColor(250,500,1000,1000)".
void GL_APIENTRY ClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Record("glClearColor", {Bits(r), Bits(g), Bits(b), Bits(a)}); }
void GL_APIENTRY ClearDepthf(GLfloat depth) { Record("glClearDepthf", {Bits(depth)}); }
void GL_APIENTRY ClearStencil(GLint value) { Record("glClearStencil", {value}); }
void GL_APIENTRY BlitFramebuffer(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield mask, GLenum filter)
{
    Record("glBlitFramebuffer", {a, b, c, d, e, f, g, h, mask, filter});
}
void GL_APIENTRY ReadBuffer(GLenum source) { Record("glReadBuffer", {source}); }
// Logs the count and the first buffer only, so lists that differ further along give the same text.
// A count of 0 logs 0 for the buffer and does not read the array.
void GL_APIENTRY DrawBuffers(GLsizei count, const GLenum* buffers) { Record("glDrawBuffers", {count, count > 0 ? buffers[0] : 0}); }
void GL_APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) { Record("glDrawArrays", {mode, first, count}); }
void GL_APIENTRY DrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    Record("glDrawArraysInstanced", {mode, first, count, instances});
}
void GL_APIENTRY DrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset)
{
    Record("glDrawElements", {mode, count, type, Offset(offset)});
}
void GL_APIENTRY DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances)
{
    Record("glDrawElementsInstanced", {mode, count, type, Offset(offset), instances});
}
void GL_APIENTRY DrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* offset, GLint base)
{
    Record("glDrawElementsBaseVertex", {mode, count, type, Offset(offset), base});
}
void GL_APIENTRY VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* offset)
{
    Record("glVertexAttribPointer", {index, size, type, normalized, stride, Offset(offset)});
}
void GL_APIENTRY VertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride, const void* offset)
{
    Record("glVertexAttribIPointer", {index, size, type, stride, Offset(offset)});
}
// Reads four floats from v and logs them in thousandths, after the index.
void GL_APIENTRY VertexAttrib4fv(GLuint index, const GLfloat* v) { Record("glVertexAttrib4fv", {index, Bits(v[0]), Bits(v[1]), Bits(v[2]), Bits(v[3])}); }
void GL_APIENTRY PatchParameteri(GLenum name, GLint value) { Record("glPatchParameteri", {name, value}); }
// Exported for framebuffers, vertex arrays and renderbuffers alike. All three draw on one counter,
// so a name stands for one object across the kinds, which keeps logged binds unambiguous. Nothing
// is logged for the generation itself.
void GL_APIENTRY GenNames(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = g_NextName++;
}
// Logs the count and the first name only. The first name is read whatever the count is, so the
// array must hold at least one.
void GL_APIENTRY DeleteFramebuffers(GLsizei count, const GLuint* names) { Record("glDeleteFramebuffers", {count, names[0]}); }
void GL_APIENTRY BindRenderbuffer(GLenum target, GLuint name) { Record("glBindRenderbuffer", {target, name}); }
void GL_APIENTRY RenderbufferStorage(GLenum target, GLenum format, GLsizei w, GLsizei h) { Record("glRenderbufferStorage", {target, format, w, h}); }
void GL_APIENTRY RenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h)
{
    Record("glRenderbufferStorageMultisample", {target, samples, format, w, h});
}
// As with framebuffers, only the first name is logged and the array must hold at least one.
void GL_APIENTRY DeleteRenderbuffers(GLsizei count, const GLuint* names) { Record("glDeleteRenderbuffers", {count, names[0]}); }

// The console print hook while a capture lives. It appends the formatted text and does not call
// the previous hook, which is why nothing is passed on.
int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[16384];
    // vsnprintf limits the write to the buffer and always terminates it, so a single print longer
    // than 16383 characters is cut there.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    GLConsoleCapture::Text() += buffer;
    return 0;
}
} // namespace ScriptedGLDriverLocal

void GL_APIENTRY ScriptedGLStub() {}

// The previous hook is read in the initializer list, before the body replaces it, so that the
// destructor can put it back. Captures must therefore end in reverse order of their creation.
GLConsoleCapture::GLConsoleCapture() : m_Previous(GetConsolePrintHook())
{
    // The text is shared by all captures, so each new one starts by dropping what an earlier one
    // collected.
    Text().clear();
    SetConsolePrintHook(&ScriptedGLDriverLocal::CaptureConsole);
}

// Leaves the text alone: it can still be read after the capture ends, until the next capture
// clears it.
GLConsoleCapture::~GLConsoleCapture()
{
    SetConsolePrintHook(m_Previous);
}

std::string& GLConsoleCapture::Text()
{
    // A function-local static is built on first use, so it exists whenever the hook first appends
    // to it.
    static std::string text;
    return text;
}

// Tests can build their expected text with this same function, so both sides share one format. For
// example, "glDrawArrays" with {4, 0, 3} gives "glDrawArrays(4,0,3)", and an empty list gives
// "name()".
std::string GLCallText(const char* name, std::initializer_list<long long> arguments)
{
    std::string text = name;
    text += '(';
    bool first = true;
    for (long long argument : arguments)
    {
        if (!first)
            text += ',';
        text += std::to_string(argument);
        first = false;
    }
    text += ')';
    return text;
}

ScriptedGLDriver::ScriptedGLDriver()
{
    using namespace ScriptedGLDriverLocal;
    // Set before the lookups are installed, because both of them dereference it.
    g_Driver = this;
    exported = {{"glGetString", reinterpret_cast<void*>(&GetString)}, {"glGetIntegerv", reinterpret_cast<void*>(&GetIntegerv)},
        {"glGetStringi", reinterpret_cast<void*>(&GetStringi)}, {"glFlush", reinterpret_cast<void*>(&Flush)},
        {"glFinish", reinterpret_cast<void*>(&Finish)}, {"glGetShaderPrecisionFormat", reinterpret_cast<void*>(&GetShaderPrecisionFormat)}};
    SetGLProcLookups(&ExportedLookup, &ContextLookup);
}

ScriptedGLDriver::~ScriptedGLDriver()
{
    // The lookups go first, so that no later resolution reaches this driver's map.
    SetGLProcLookups(nullptr, nullptr);
    ParseCommandLine(0, nullptr);
    // A wrapper made under this driver may hold pointers to the functions above, so it must not
    // stay current for the next test.
    if (GetCurrentGLWrapper() != nullptr)
        SetCurrentGLWrapper(nullptr);
    // Cleared last, so the entry points still have a driver during the steps above.
    ScriptedGLDriverLocal::g_Driver = nullptr;
}

// Call this before the wrapper resolves its entry points: a pointer already handed out by a lookup
// does not change when the map does.
void ScriptedGLDriver::ExportRecorders()
{
    using namespace ScriptedGLDriverLocal;
    const std::pair<const char*, void*> recorders[] = {
        {"glEnable", reinterpret_cast<void*>(&Enable)},
        {"glDisable", reinterpret_cast<void*>(&Disable)},
        {"glDepthMask", reinterpret_cast<void*>(&DepthMask)},
        {"glDepthFunc", reinterpret_cast<void*>(&DepthFunc)},
        {"glColorMask", reinterpret_cast<void*>(&ColorMask)},
        {"glBlendFuncSeparate", reinterpret_cast<void*>(&BlendFuncSeparate)},
        {"glBlendEquationSeparate", reinterpret_cast<void*>(&BlendEquationSeparate)},
        {"glStencilFuncSeparate", reinterpret_cast<void*>(&StencilFuncSeparate)},
        {"glStencilOpSeparate", reinterpret_cast<void*>(&StencilOpSeparate)},
        {"glStencilMask", reinterpret_cast<void*>(&StencilMask)},
        {"glCullFace", reinterpret_cast<void*>(&CullFace)},
        {"glFrontFace", reinterpret_cast<void*>(&FrontFace)},
        {"glBindSampler", reinterpret_cast<void*>(&BindSampler)},
        {"glBindBuffer", reinterpret_cast<void*>(&BindBuffer)},
        {"glBindBufferBase", reinterpret_cast<void*>(&BindBufferBase)},
        {"glUseProgram", reinterpret_cast<void*>(&UseProgram)},
        {"glActiveTexture", reinterpret_cast<void*>(&ActiveTexture)},
        {"glBindTexture", reinterpret_cast<void*>(&BindTexture)},
        {"glPixelStorei", reinterpret_cast<void*>(&PixelStorei)},
        {"glBindFramebuffer", reinterpret_cast<void*>(&BindFramebuffer)},
        {"glBindVertexArray", reinterpret_cast<void*>(&BindVertexArray)},
        {"glEnableVertexAttribArray", reinterpret_cast<void*>(&EnableVertexAttribArray)},
        {"glDisableVertexAttribArray", reinterpret_cast<void*>(&DisableVertexAttribArray)},
        {"glClear", reinterpret_cast<void*>(&Clear)},
        {"glClearColor", reinterpret_cast<void*>(&ClearColor)},
        {"glClearDepthf", reinterpret_cast<void*>(&ClearDepthf)},
        {"glClearStencil", reinterpret_cast<void*>(&ClearStencil)},
        {"glBlitFramebuffer", reinterpret_cast<void*>(&BlitFramebuffer)},
        {"glReadBuffer", reinterpret_cast<void*>(&ReadBuffer)},
        {"glDrawBuffers", reinterpret_cast<void*>(&DrawBuffers)},
        {"glDrawArrays", reinterpret_cast<void*>(&DrawArrays)},
        {"glDrawArraysInstanced", reinterpret_cast<void*>(&DrawArraysInstanced)},
        {"glDrawElements", reinterpret_cast<void*>(&DrawElements)},
        {"glDrawElementsInstanced", reinterpret_cast<void*>(&DrawElementsInstanced)},
        {"glDrawElementsBaseVertex", reinterpret_cast<void*>(&DrawElementsBaseVertex)},
        {"glVertexAttribPointer", reinterpret_cast<void*>(&VertexAttribPointer)},
        {"glVertexAttribIPointer", reinterpret_cast<void*>(&VertexAttribIPointer)},
        {"glVertexAttrib4fv", reinterpret_cast<void*>(&VertexAttrib4fv)},
        {"glPatchParameteri", reinterpret_cast<void*>(&PatchParameteri)},
        {"glGenFramebuffers", reinterpret_cast<void*>(&GenNames)},
        {"glGenVertexArrays", reinterpret_cast<void*>(&GenNames)},
        {"glGenRenderbuffers", reinterpret_cast<void*>(&GenNames)},
        {"glDeleteFramebuffers", reinterpret_cast<void*>(&DeleteFramebuffers)},
        {"glBindRenderbuffer", reinterpret_cast<void*>(&BindRenderbuffer)},
        {"glRenderbufferStorage", reinterpret_cast<void*>(&RenderbufferStorage)},
        {"glRenderbufferStorageMultisample", reinterpret_cast<void*>(&RenderbufferStorageMultisample)},
        {"glDeleteRenderbuffers", reinterpret_cast<void*>(&DeleteRenderbuffers)},
    };
    // Replaces an entry of the same name, including one the test has put there. None of these
    // names is among those the constructor exports, so the query functions stay in place.
    for (const auto& [name, function] : recorders)
        exported[name] = function;
}

std::vector<std::string> ScriptedGLDriver::Take()
{
    std::vector<std::string> taken;
    // The swap hands over the log without copying and leaves `calls` empty for the next round.
    taken.swap(calls);
    return taken;
}

// Compares whole names, case-sensitively, over every context lookup since the driver was made;
// Take does not clear this list.
bool ScriptedGLDriver::Asked(const char* name) const
{
    for (const std::string& asked : contextAsked)
        if (asked == name)
            return true;
    return false;
}
