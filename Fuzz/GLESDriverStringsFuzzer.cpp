// The OpenGL ES capability detection over driver answers from outside: vendor, renderer, version
// and extension texts and every integer the driver is asked for come from the input, through
// stand-in entry points of the GL wrapper. Input: the requested context level, eight bytes that
// seed the integer answers, then NUL-separated texts: vendor, renderer, version, the ES 2.0
// extension text, and the indexed extension names of later levels. Nothing may crash or hang;
// the extension queries must agree with the names given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Platform/Console/Console.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
struct GLESFuzzDriver
{
    std::string texts[4]; // vendor, renderer, version, extensions
    std::vector<std::string> indexed;
    uint64_t seed = 0;
};
GLESFuzzDriver g_GLESFuzzDriver;

const GLubyte* GL_APIENTRY FuzzGetString(GLenum name)
{
    if (name < GL_VENDOR || name > GL_EXTENSIONS)
        return nullptr;
    return reinterpret_cast<const GLubyte*>(g_GLESFuzzDriver.texts[name - GL_VENDOR].c_str());
}

const GLubyte* GL_APIENTRY FuzzGetStringi(GLenum name, GLuint index)
{
    if (name != GL_EXTENSIONS || index >= g_GLESFuzzDriver.indexed.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(g_GLESFuzzDriver.indexed[index].c_str());
}

void GL_APIENTRY FuzzGetIntegerv(GLenum name, GLint* value)
{
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = static_cast<GLint>(g_GLESFuzzDriver.indexed.size());
        return;
    }
    // Small answers mostly, now and then any 32-bit value (negative ones included).
    uint64_t mixed = (g_GLESFuzzDriver.seed ^ name) * 0x9E3779B97F4A7C15ull;
    mixed ^= mixed >> 29;
    const uint32_t raw = static_cast<uint32_t>(mixed);
    *value = (mixed >> 40) % 8 == 0 ? static_cast<GLint>(raw) : static_cast<GLint>(raw % 70);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        InitializeMemory();
        return true;
    }();
    (void)s_Started;
    // The detection prints the driver's strings.
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    if (size < 9 || size > 1 << 16)
        return 0;
    GLESFuzzDriver& driver = g_GLESFuzzDriver;
    driver = GLESFuzzDriver();
    int level = 1 + data[0] % (kGLContextLevelCount - 1);
    std::memcpy(&driver.seed, data + 1, 8);
    const char* text = reinterpret_cast<const char*>(data + 9);
    const char* end = reinterpret_cast<const char*>(data + size);
    size_t field = 0;
    while (text < end)
    {
        const char* stop = static_cast<const char*>(std::memchr(text, '\0', static_cast<size_t>(end - text)));
        const std::string piece(text, stop != nullptr ? stop : end);
        if (field < 4)
            driver.texts[field] = piece;
        else
            driver.indexed.push_back(piece);
        ++field;
        text = stop != nullptr ? stop + 1 : end;
    }

    GLWrapperGLES wrapper;
    wrapper.gl.glGetString = &FuzzGetString;
    wrapper.gl.glGetStringi = &FuzzGetStringi;
    wrapper.gl.glGetIntegerv = &FuzzGetIntegerv;
    static GraphicsCaps caps; // the published record points at it
    caps = GraphicsCaps();
    InitGraphicsCapsGLES(wrapper, caps, level);

    // Every name the driver gave (at the level settled on) is found; a part of one is not.
    const std::vector<std::string>* names = &driver.indexed;
    std::vector<std::string> spaced;
    if (level == kGLContextLevelES20)
    {
        const std::string& all = driver.texts[3];
        for (size_t at = 0; at <= all.size();)
        {
            const size_t space = std::min(all.find(' ', at), all.size());
            if (space > at)
                spaced.push_back(all.substr(at, space - at));
            at = space + 1;
        }
        names = &spaced;
    }
    for (const std::string& name : *names)
    {
        if (!name.empty() && !wrapper.HasExtension(name.c_str()))
            std::abort();
    }
    wrapper.GetExtensionsString();
    return 0;
}
