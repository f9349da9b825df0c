/*
 * Puts a scripted driver behind the wrapper to check where entry points come from, how extension
 * names are matched and what the wrapper records about its context. A test sets the advertised
 * extensions or exported functions on the driver, calls LoadEntryPoints or Init, and then inspects
 * the slots. Changes to the driver's extensions or exports take effect in the wrapper with the
 * next load, so tests load again after each change.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
// This function and the next do nothing; only their addresses matter, as they show which export
// ended up in the slot.
void GL_APIENTRY ScriptedCoreMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
void GL_APIENTRY ScriptedEXTMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}

// The driver is a fixture member, so it exists before a test creates its wrapper and outlives it.
class GLWrapperGLESScripted : public ::testing::Test
{
protected:
    bool Asked(const char* name) const { return driver.Asked(name); }

    ScriptedGLDriver driver;
};

// A context may return a non-null pointer even for functions it doesn't support, so a pointer
// alone proves nothing. The wrapper must see the extension name before it asks the context.
TEST_F(GLWrapperGLESScripted, ExtensionEntryPointsComeFromTheContextOnlyWithTheirExtension)
{
    GLWrapperGLES wrapper;
    wrapper.LoadEntryPoints(kGLContextLevelES30);
    // No extension advertised: the context's stubs never fill a slot, desktop names stay null.
    EXPECT_EQ(wrapper.gl.glDebugMessageCallback, nullptr);
    EXPECT_EQ(wrapper.gl.glRenderbufferStorageMultisample, nullptr);
    EXPECT_EQ(wrapper.gl.glMapBufferOES, nullptr);
    EXPECT_EQ(wrapper.gl.glLabelObjectEXT, nullptr);
    EXPECT_EQ(wrapper.gl.glPolygonMode, nullptr);
    // Not even a lookup was made, which is stronger than finding the slots null.
    EXPECT_TRUE(driver.contextAsked.empty());
    EXPECT_NE(wrapper.gl.glGetString, nullptr);

    // The same wrapper is loaded a second time, so slots that were null after the first load have
    // to be filled now.
    driver.extensions = {"GL_KHR_debug", "GL_OES_mapbuffer", "GL_EXT_debug_label", "GL_EXT_multisampled_render_to_texture"};
    wrapper.LoadEntryPoints(kGLContextLevelES30);
    // Context lookups are answered with this stub, so a slot equal to its address was filled
    // through the context and not from an export.
    const void* stub = reinterpret_cast<void*>(&ScriptedGLStub);
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glDebugMessageCallback), stub);
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glPopDebugGroup), stub);
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glMapBufferOES), stub) << "the extension is GL_OES_mapbuffer";
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glLabelObjectEXT), stub);
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glRenderbufferStorageMultisample), stub);
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glFramebufferTexture2DMultisample), stub);
    EXPECT_EQ(wrapper.gl.glPushGroupMarkerEXT, nullptr) << "GL_EXT_debug_marker is not advertised";
    EXPECT_EQ(wrapper.gl.glTexBuffer, nullptr) << "glTexBufferEXT is looked up at ES 3.1 only";
    EXPECT_FALSE(Asked("glMapBufferRangeEXT"));
}

// The order of precedence is EXT over core, with the other vendor names last. Each load adds one
// more export, so each step shows the effect of a single name.
TEST_F(GLWrapperGLESScripted, ExportedEXTMultisampleReplacesTheCoreEntry)
{
    driver.exported["glRenderbufferStorageMultisample"] = reinterpret_cast<void*>(&ScriptedCoreMultisample);
    GLWrapperGLES wrapper;
    wrapper.LoadEntryPoints(kGLContextLevelES30);
    EXPECT_EQ(wrapper.gl.glRenderbufferStorageMultisample, &ScriptedCoreMultisample);

    driver.exported["glRenderbufferStorageMultisampleEXT"] = reinterpret_cast<void*>(&ScriptedEXTMultisample);
    wrapper.LoadEntryPoints(kGLContextLevelES30);
    EXPECT_EQ(wrapper.gl.glRenderbufferStorageMultisample, &ScriptedEXTMultisample);
    // The IMG, APPLE and NV names fill an empty slot only.
    driver.exported["glRenderbufferStorageMultisampleIMG"] = reinterpret_cast<void*>(&ScriptedCoreMultisample);
    // The IMG export carries the core function's address, so if it had replaced the EXT entry the
    // comparison below would fail.
    wrapper.LoadEntryPoints(kGLContextLevelES30);
    EXPECT_EQ(wrapper.gl.glRenderbufferStorageMultisample, &ScriptedEXTMultisample);
}

// The option makes HasExtension deny names that the driver does advertise. Rows that don't depend
// on an extension still run, so the exported EXT function is found all the same.
TEST_F(GLWrapperGLESScripted, NoExtensionsOptionRefusesEveryNameButExportsStillLoad)
{
    driver.extensions = {"GL_KHR_debug", "GL_OES_mapbuffer"};
    driver.exported["glRenderbufferStorageMultisampleEXT"] = reinterpret_cast<void*>(&ScriptedEXTMultisample);
    const char* argv[] = {"prog", "-no-extensions"};
    // Must come before the load, since the extension names are taken in at that point.
    ParseCommandLine(2, argv);
    GLWrapperGLES wrapper;
    wrapper.LoadEntryPoints(kGLContextLevelES30);
    EXPECT_FALSE(wrapper.HasExtension("GL_KHR_debug"));
    EXPECT_FALSE(wrapper.HasExtension("GL_OES_mapbuffer"));
    EXPECT_EQ(wrapper.gl.glDebugMessageCallback, nullptr);
    EXPECT_EQ(wrapper.gl.glMapBufferOES, nullptr);
    EXPECT_EQ(wrapper.gl.glRenderbufferStorageMultisample, &ScriptedEXTMultisample) << "an unconditional row still runs";
    EXPECT_TRUE(driver.contextAsked.empty());
}

// At ES 2 the extensions are one text separated by spaces, where a plain substring search would
// accept parts of longer names. In the fourth row the first hit lies inside the cube map name, so
// the search has to go on to the second.
TEST_F(GLWrapperGLESScripted, ES2ExtensionTextMatchesWholeNamesOnly)
{
    struct Row
    {
        const char* text;
        const char* name;
        bool expected;
    };
    const Row rows[] = {
        {"GL_OES_depth24 GL_OES_texture_npot", "GL_OES_depth24", true},
        {"GL_OES_depth24 GL_OES_texture_npot", "GL_OES_texture_npot", true},
        {"GL_OES_depth_texture_cube_map", "GL_OES_depth_texture", false},
        {"GL_OES_depth_texture_cube_map GL_OES_depth_texture", "GL_OES_depth_texture", true},
        {"GL_OES_depth_texture GL_OES_depth_texture_cube_map", "GL_OES_depth_texture", true},
        {"GL_XGL_OES_depth24", "GL_OES_depth24", false}, // the end of a longer name
        {"GL_OES_depth24", "", false},
        {"", "GL_OES_depth24", false}, // a null extension string
    };
    GLWrapperGLES wrapper;
    for (const Row& row : rows)
    {
        driver.extensionText = row.text;
        wrapper.LoadEntryPoints(kGLContextLevelES20); // the names are read once per context
        EXPECT_EQ(wrapper.HasExtension(row.name), row.expected) << "'" << row.name << "' in '" << row.text << "'";
    }
    // A null name is answered with false, like the empty name in the table.
    EXPECT_FALSE(wrapper.HasExtension(nullptr));
    driver.extensionText = "GL_A GL_B";
    // No load comes after the text was changed, so the string is fetched from the driver at the
    // time of the call, unlike the names used by HasExtension.
    EXPECT_EQ(wrapper.GetExtensionsString(), "GL_A GL_B");
}

// From ES 3 on, names are read one by one. Both a longer advertised name and a shortened query
// must fail to match, and the listing puts a space before every name, including the first.
TEST_F(GLWrapperGLESScripted, IndexedExtensionsMatchExactlyAndListInDriverOrder)
{
    driver.extensions = {"GL_EXT_texture_storage_more", "GL_OES_mapbuffer"};
    GLWrapperGLES wrapper;
    wrapper.LoadEntryPoints(kGLContextLevelES30);
    EXPECT_FALSE(wrapper.HasExtension("GL_EXT_texture_storage"));
    EXPECT_FALSE(wrapper.HasExtension("GL_OES_map"));
    EXPECT_TRUE(wrapper.HasExtension("GL_OES_mapbuffer"));
    EXPECT_EQ(wrapper.GetExtensionsString(), " GL_EXT_texture_storage_more GL_OES_mapbuffer");
}

// Follows one wrapper from its unloaded state through Init, checking that calls made too early are
// harmless and that out-of-range indexes give null.
TEST_F(GLWrapperGLESScripted, DriverStringsSubmitAndContextRecord)
{
    GLWrapperGLES wrapper;
    EXPECT_EQ(wrapper.GetDriverString(0), nullptr) << "nothing loaded yet";
    wrapper.Submit(0); // no entry points: nothing happens
    GraphicsCaps caps;
    wrapper.Init(caps, kGLContextLevelES30);
    EXPECT_EQ(GetCurrentGLWrapper(), &wrapper);
    EXPECT_EQ(caps.gles3ContextLevel, kGLContextLevelES30);
    EXPECT_STREQ(wrapper.GetDriverString(0), "Scripted Vendor");
    EXPECT_STREQ(wrapper.GetDriverString(1), "Scripted Renderer");
    EXPECT_STREQ(wrapper.GetDriverString(2), "OpenGL ES 3.0 Scripted");
    // Indexes 0 to 2 have strings; the values just above and below that range are refused.
    EXPECT_EQ(wrapper.GetDriverString(3), nullptr);
    EXPECT_EQ(wrapper.GetDriverString(4), nullptr);
    EXPECT_EQ(wrapper.GetDriverString(-1), nullptr);
    wrapper.Submit(0);
    wrapper.Submit(1);
    wrapper.Submit(2);
    // Three Submit calls produce one flush and one finish in total, so no value triggers both on
    // top of another's work, and the early call before loading added nothing.
    EXPECT_EQ(driver.flushes, 1);
    EXPECT_EQ(driver.finishes, 1);

    EXPECT_EQ(wrapper.GetCurrentContext(), GetCurrentGLContext()) << "Init records the current context";
    EXPECT_TRUE(wrapper.SetCurrentContext(0x1234));
    // The empty context is refused and leaves the record alone, so 0x1234 is still there
    // afterwards.
    EXPECT_FALSE(wrapper.SetCurrentContext(kGLContextNone));
    EXPECT_EQ(wrapper.GetCurrentContext(), 0x1234u);
}
} // namespace
