/*
 * Drives GLWrapperGLES against a scripted driver that records GL calls as text, and checks which
 * calls are sent and which are filtered out. A test calls Start, makes wrapper calls, then
 * compares driver.Take() with a list built by Call; Take empties the record, so a comparison
 * covers what happened since the previous one. Two tests call Init themselves to watch the wrapper
 * before InitState turns caching on. The tests change the driver's integers or the caps between
 * calls to steer the wrapper down other paths.
 */
#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
using Calls = std::vector<std::string>;

// Gives the text form the recorder uses, so calls compare as plain strings. Floats appear in
// thousandths: a clear colour of 0.5 is expected as 500.
std::string Call(const char* name, std::initializer_list<long long> arguments)
{
    return GLCallText(name, arguments);
}

// An all-ones GLuint widened to long long without a sign; writing -1 here would be a different
// number.
constexpr long long kNoNameArg = 0xFFFFFFFFll;

// The wrapper reads caps while it runs, as the draw test shows by changing a capability after
// Start, so caps has to outlive it. Members are destroyed in reverse order, which takes the
// wrapper down before caps and driver.
class GLWrapperStateGLESScripted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousHook = GetConsolePrintHook();
        SetConsolePrintHook([](int, const char*, va_list) { return 0; });
        driver.ExportRecorders();
        // A small ES 3.0 device: two texture units, two uniform-buffer bindings, two attributes.
        driver.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}, {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 2},
            {GL_MAX_UNIFORM_BUFFER_BINDINGS, 2}, {GL_MAX_VERTEX_ATTRIBS, 2}, {GL_MAX_SAMPLES, 4}, {GL_MAX_COLOR_ATTACHMENTS, 4}};
    }
    void TearDown() override { SetConsolePrintHook(m_PreviousHook); }

    // Leaves 7 as the draw and 0 as the read framebuffer, the bindings later tests expect to be
    // skipped or restored. The last Take discards the setup calls.
    void Start(int level = kGLContextLevelES30)
    {
        wrapper.Init(caps, level);
        wrapper.InitState(7, 0);
        driver.Take();
    }

    ScriptedGLDriver driver;
    GraphicsCaps caps;
    GLWrapperGLES wrapper;
    ConsolePrintHook m_PreviousHook = nullptr;
};

TEST_F(GLWrapperStateGLESScripted, InitStateIssuesTheDefaultStateInOrderThenCaches)
{
    wrapper.Init(caps, kGLContextLevelES30);
    driver.Take();
    EXPECT_FALSE(wrapper.IsCaching());
    wrapper.InitState(7, 0);
    // The driver's limits set the counts: two samplers, uniform bindings, texture units and
    // attributes. Texture units run downwards, so unit 0 ends up active and a later bind on it
    // needs no glActiveTexture.
    const Calls expected = {
        Call("glDisable", {GL_DEPTH_TEST}),
        Call("glDisable", {GL_BLEND}),
        Call("glDisable", {GL_SAMPLE_ALPHA_TO_COVERAGE}),
        Call("glDisable", {GL_STENCIL_TEST}),
        Call("glDisable", {GL_POLYGON_OFFSET_FILL}),
        Call("glDisable", {GL_SCISSOR_TEST}),
        Call("glEnable", {GL_DITHER}),
        Call("glDepthMask", {GL_FALSE}),
        Call("glEnable", {GL_DEPTH_TEST}),
        Call("glDepthFunc", {GL_ALWAYS}),
        Call("glColorMask", {1, 1, 1, 1}),
        Call("glBlendFuncSeparate", {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}),
        Call("glBlendEquationSeparate", {GL_FUNC_ADD, GL_FUNC_ADD}),
        Call("glStencilFuncSeparate", {GL_FRONT, GL_ALWAYS, 0, 0xFF}),
        Call("glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP}),
        Call("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 0, 0xFF}),
        Call("glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP}),
        Call("glStencilMask", {0xFF}),
        Call("glCullFace", {GL_BACK}),
        Call("glEnable", {GL_CULL_FACE}),
        Call("glFrontFace", {GL_CW}),
        Call("glBindSampler", {0, 0}),
        Call("glBindSampler", {1, 0}),
        Call("glBindBuffer", {GL_ARRAY_BUFFER, 0}),
        Call("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}),
        Call("glBindBuffer", {GL_COPY_READ_BUFFER, 0}),
        Call("glBindBuffer", {GL_COPY_WRITE_BUFFER, 0}),
        Call("glBindBufferBase", {GL_UNIFORM_BUFFER, 0, 0}),
        Call("glBindBufferBase", {GL_UNIFORM_BUFFER, 1, 0}),
        Call("glUseProgram", {0}),
        Call("glActiveTexture", {GL_TEXTURE1}),
        Call("glBindTexture", {GL_TEXTURE_2D, 0}),
        Call("glActiveTexture", {GL_TEXTURE0}),
        Call("glBindTexture", {GL_TEXTURE_2D, 0}),
        Call("glPixelStorei", {GL_UNPACK_ROW_LENGTH, 0}),
        Call("glPixelStorei", {GL_PACK_ALIGNMENT, 1}),
        Call("glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}),
        Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 7}),
        Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}),
        Call("glDisableVertexAttribArray", {0}),
        Call("glDisableVertexAttribArray", {1}),
    };
    EXPECT_EQ(driver.Take(), expected);
    EXPECT_TRUE(wrapper.IsCaching());

    // Run again (a context made current anew), nothing is skipped.
    wrapper.InitState(7, 0);
    EXPECT_EQ(driver.Take(), expected);
}

TEST_F(GLWrapperStateGLESScripted, RepeatedCallsMakeNoGLCallWhileCaching)
{
    Start();
    // The shadow holds a name per unit and ignores the target, so the cube-map bind of 5 is
    // dropped. Unit 1 has its own entry and needs both the switch and the bind; it is then active,
    // which makes the 3D bind a repeat too.
    wrapper.BindTexture(0, 5, GL_TEXTURE_2D);
    wrapper.BindTexture(0, 5, GL_TEXTURE_CUBE_MAP); // the same name under another target
    wrapper.BindTexture(1, 5, GL_TEXTURE_2D);
    wrapper.BindTextureOnActiveUnit(5, GL_TEXTURE_3D);
    EXPECT_EQ(driver.Take(), (Calls{Call("glBindTexture", {GL_TEXTURE_2D, 5}), Call("glActiveTexture", {GL_TEXTURE1}),
                                 Call("glBindTexture", {GL_TEXTURE_2D, 5})}));

    wrapper.UseProgram(3, false);
    wrapper.UseProgram(3, true); // the tessellation flag stays off
    // The repeated bind of program 3 was dropped together with its flag, so the mode is
    // GL_TRIANGLES; a stored flag would give GL_PATCHES.
    wrapper.DrawArrays(0, 0, 3, 1);
    EXPECT_EQ(driver.Take(), (Calls{Call("glUseProgram", {3}), Call("glDrawArrays", {GL_TRIANGLES, 0, 3})}));

    wrapper.SetCullMode(3); // stored only
    wrapper.SetCullMode(3);
    EXPECT_TRUE(driver.Take().empty());
    wrapper.SetCullMode(0);
    wrapper.SetCullMode(1);
    EXPECT_EQ(driver.Take(), (Calls{Call("glDisable", {GL_CULL_FACE}), Call("glCullFace", {GL_FRONT}), Call("glEnable", {GL_CULL_FACE})}));

    // Apart from the first blend enable, these calls ask for what is already set: program 3 was
    // bound above, and InitState left the scissor off, the bindings at 0 and the framebuffers at 7
    // and 0.
    wrapper.Enable(kGLCapBlend);
    wrapper.Enable(kGLCapBlend);
    wrapper.Disable(kGLCapScissorTest);
    wrapper.BindSampler(0, 0);
    wrapper.BindUniformBuffer(1, 0);
    wrapper.BindElementArrayBuffer(0);
    wrapper.UseProgram(3, false);
    wrapper.BindFramebuffer(0, {7, wrapper.GetCurrentContext()});
    wrapper.BindFramebuffer(1, {0, kGLContextNone}); // name 0 on both sides
    EXPECT_EQ(driver.Take(), (Calls{Call("glEnable", {GL_BLEND})}));
    EXPECT_FALSE(wrapper.IsVertexInputDirty());
    // Binding 0 over 0 left the vertex input unmarked, while a changed buffer marks it dirty. This
    // bind follows the Take, so it heads the list checked after the clear.
    wrapper.BindElementArrayBuffer(4);
    EXPECT_TRUE(wrapper.IsVertexInputDirty());

    // An alpha-only clear leaves every channel writable.
    const float color[4] = {0.5f, 0.25f, 0, 1};
    // The true flag narrows the colour mask to alpha for the clear. If the mask were not put back
    // to all ones, later draws would write alpha alone. Clearing with mask 0 sends nothing.
    wrapper.Clear(GL_COLOR_BUFFER_BIT, color, true, 0, 1.0f);
    wrapper.Clear(0, color, true, 0, 1.0f);
    EXPECT_EQ(driver.Take(), (Calls{Call("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 4}), Call("glColorMask", {0, 0, 0, 1}),
                                 Call("glClearColor", {500, 250, 0, 1000}), Call("glClear", {GL_COLOR_BUFFER_BIT}),
                                 Call("glColorMask", {1, 1, 1, 1})}));
}

TEST_F(GLWrapperStateGLESScripted, FramebufferAndStencilBindsSkipEvenBeforeCaching)
{
    wrapper.Init(caps, kGLContextLevelES30);
    driver.Take();
    ASSERT_FALSE(wrapper.IsCaching());
    const GLContextHandle context = wrapper.GetCurrentContext();
    wrapper.BindFramebuffer(0, {3, context});
    wrapper.BindFramebuffer(0, {3, context});
    GfxStencilState stencil;
    // Distinct indices expose swapped arguments. glStencilOpSeparate takes fail, depth fail and
    // pass in that order, so failFront 1, zFailFront 7 and passFront 2 must come out as table
    // entries 1, 7, 2. The back face keeps its defaults but shares the reference 5.
    stencil.stencilEnable = 1;
    stencil.functionFront = 3;
    stencil.passFront = 2;
    stencil.failFront = 1;
    stencil.zFailFront = 7;
    wrapper.SetStencilState(&stencil, 5);
    wrapper.SetStencilState(&stencil, 5);
    wrapper.SetStencilState(nullptr, 5); // refused with an error
    EXPECT_EQ(driver.Take(),
        (Calls{Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 3}), Call("glEnable", {GL_STENCIL_TEST}),
            Call("glStencilFuncSeparate", {GL_FRONT, kCompareFuncGLES[3], 5, 0xFF}),
            Call("glStencilOpSeparate", {GL_FRONT, kStencilOpGLES[1], kStencilOpGLES[7], kStencilOpGLES[2]}),
            Call("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 5, 0xFF}), Call("glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP}),
            Call("glStencilMask", {0xFF})}));

    // Other shadowed state is not filtered before caching is on.
    wrapper.UseProgram(2, false);
    wrapper.UseProgram(2, false);
    EXPECT_EQ(driver.Take().size(), 2u);

    // Another context's framebuffer binds as -1, and deleting it never names it.
    GLContextObjectGLES foreign{9, context + 1};
    // Framebuffer objects are not shared between contexts, so name 9 could mean another object
    // here. GL gets an all-ones name while the shadow keeps the real handle, which the getter
    // returns.
    wrapper.BindFramebuffer(0, foreign);
    EXPECT_EQ(wrapper.GetFramebufferBinding(0), foreign);
    // The framebuffer is still bound for drawing, so the fallback {0, context} is bound before the
    // delete. The caller's handle is reset as well, and deleting it again then does nothing.
    wrapper.DeleteFramebuffer(foreign, {0, context});
    EXPECT_EQ(driver.Take(), (Calls{Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, kNoNameArg}), Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0}),
                                 Call("glDeleteFramebuffers", {1, kNoNameArg})}));
    EXPECT_EQ(foreign.name, 0xFFFFFFFFu);
    EXPECT_EQ(foreign.context, kGLContextNone);
    wrapper.DeleteFramebuffer(foreign, {0, context}); // already deleted: nothing
    GLuint renderbuffer = 0;
    wrapper.DeleteRenderbuffer(renderbuffer);
    EXPECT_TRUE(driver.Take().empty());
}

TEST_F(GLWrapperStateGLESScripted, BlitsPickTheirFilterAndStepsFromSizesAndSamples)
{
    Start();
    const GLContextHandle context = wrapper.GetCurrentContext();
    const GLContextObjectGLES source{2, context}, destination{3, context}, resolve{4, context};
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there first to learn
    // whether it is multisampled. That is the draw bind of 2 in the lists below.
    driver.integers[GL_SAMPLES] = 4;
    driver.integers[GL_READ_BUFFER] = GL_COLOR_ATTACHMENT0;

    // Equal sizes use the nearest texel even from a multisampled source.
    wrapper.BlitFramebufferSameSize(source, 1, destination, 8, 4, 0);
    EXPECT_EQ(driver.Take(), (Calls{Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 2}), Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 2}),
                                 Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 3}),
                                 Call("glBlitFramebuffer", {0, 0, 8, 4, 0, 0, 8, 4, GL_COLOR_BUFFER_BIT, GL_NEAREST}),
                                 Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}), Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 7})}));

    // Scaling a multisampled source without scaled blits resolves first.
    const int from[4] = {0, 0, 8, 8};
    const int to[4] = {0, 0, 4, 4};
    // A multisampled blit cannot scale in ES 3.0, so the work is split: 2 to 4 at 8x8 with
    // GL_NEAREST, then 4 to 3 from 8x8 down to 4x4 with GL_LINEAR. The argument 4 after the source
    // leads to a read from GL_COLOR_ATTACHMENT1.
    wrapper.BlitFramebuffer(source, 4, destination, resolve, from, to, 0);
    EXPECT_EQ(driver.Take(), (Calls{Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 2}), Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 2}),
                                 Call("glReadBuffer", {GL_COLOR_ATTACHMENT1}), Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 4}),
                                 Call("glBlitFramebuffer", {0, 0, 8, 8, 0, 0, 8, 8, GL_COLOR_BUFFER_BIT, GL_NEAREST}),
                                 Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 4}), Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 3}),
                                 Call("glBlitFramebuffer", {0, 0, 8, 8, 0, 0, 4, 4, GL_COLOR_BUFFER_BIT, GL_LINEAR}),
                                 Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}), Call("glReadBuffer", {GL_COLOR_ATTACHMENT0}),
                                 Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 7})}));

    // Single-sampled scaling filters linearly; depth never does (GL refuses it).
    driver.integers[GL_SAMPLES] = 0;
    // A blit kind with the mask and filter it must give. Kind 3 copies colour and depth together,
    // so depth forces GL_NEAREST on the colour too.
    struct Row
    {
        int kind;
        long long mask;
        long long filter;
    };
    for (const Row& row : {Row{0, GL_COLOR_BUFFER_BIT, GL_LINEAR}, Row{1, GL_DEPTH_BUFFER_BIT, GL_NEAREST},
             Row{3, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST}})
    {
        wrapper.BlitFramebuffer(source, 1, destination, resolve, from, to, row.kind);
        const Calls calls = driver.Take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), Call("glBlitFramebuffer", {0, 0, 8, 8, 0, 0, 4, 4, row.mask, row.filter})), calls.end())
            << "kind " << row.kind;
    }
}

TEST_F(GLWrapperStateGLESScripted, DrawsFollowTheCapabilities)
{
    Start();
    // The arguments are topology, byte offset, index count, base vertex, instances and index size.
    // Base vertex 5 reaches GL once hasDrawBaseVertex is set below; index size 2 gives
    // GL_UNSIGNED_SHORT and 4 gives GL_UNSIGNED_INT.
    wrapper.DrawElements(0, 12, 6, 5, 1, 2); // no base-vertex draws: drawn from vertex 0
    wrapper.DrawElements(1, 0, 6, 0, 3, 4);  // instancing needs uniform buffers, which ES 3.0 has
    caps.gles.hasDrawBaseVertex = true;
    wrapper.DrawElements(0, 12, 6, 5, 1, 2);
    wrapper.UseProgram(8, true);
    wrapper.DrawArrays(3, 0, 3, 1);
    EXPECT_EQ(driver.Take(), (Calls{Call("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12}),
                                 Call("glDrawElementsInstanced", {GL_TRIANGLE_STRIP, 6, GL_UNSIGNED_INT, 0, 3}),
                                 Call("glDrawElementsBaseVertex", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12, 5}), Call("glUseProgram", {8}),
                                 Call("glDrawArrays", {GL_PATCHES, 0, 3})}));

    // 32-bit indices where the device has none: a warning and no draw.
    caps.has32BitIndexBuffer = false;
    wrapper.DrawElements(0, 0, 6, 0, 1, 4);
    EXPECT_TRUE(driver.Take().empty());

    // Buffers go through the copy-write target except on Mali.
    EXPECT_EQ(wrapper.BindBuffer(11, kGLBufferArray), static_cast<GLenum>(GL_COPY_WRITE_BUFFER));
    // BindBuffer returns the target it really used, so a caller must pass that one to later buffer
    // calls. The capability is read at call time and changes the answer for the same request.
    caps.gles.isMaliCopy = true;
    EXPECT_EQ(wrapper.BindBuffer(11, kGLBufferArray), static_cast<GLenum>(GL_ARRAY_BUFFER));
    EXPECT_EQ(driver.Take(), (Calls{Call("glBindBuffer", {GL_COPY_WRITE_BUFFER, 11}), Call("glBindBuffer", {GL_ARRAY_BUFFER, 11})}));
}

TEST_F(GLWrapperStateGLESScripted, VertexAttributesStreamOrReadTheirConstant)
{
    Start();
    // Format 0 is float; integer formats use the integer pointer.
    wrapper.SetVertexAttribute(0, 6, 0, 3, 12, 0);
    wrapper.SetVertexAttribute(0, 6, 0, 3, 12, 0);
    EXPECT_EQ(driver.Take(), (Calls{Call("glEnableVertexAttribArray", {0}), Call("glBindBuffer", {GL_ARRAY_BUFFER, 6}),
                                 Call("glVertexAttribPointer", {0, 3, GL_FLOAT, 0, 12, 0})}));
    // With stride 0 nothing is streamed, and the byte offset picks an entry from a table of
    // constants. Entries span 16 bytes in format 0 and 4 bytes in format 2, so offset 16 in the
    // first and offset 4 in the second both mean entry 1. Values are in thousandths: -1000 is
    // -1.0.
    struct Row
    {
        int format;
        uint64_t offset;
        std::initializer_list<long long> constant;
    };
    const Row rows[] = {{0, 0, {0, 0, -1000, 0}}, {0, 16, {1000, 0, 0, -1000}}, {2, 0, {0, 0, 0, 1000}}, {2, 4, {1000, 0, 0, 0}},
        {2, 8, {1000, 1000, 1000, 1000}}, {2, 12, {0, 0, 0, 0}}};
    for (const Row& row : rows)
    {
        wrapper.SetVertexAttribute(1, 6, row.format, 4, 0, row.offset);
        const Calls calls = driver.Take();
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // sent. Calls before the last one are not checked.
        ASSERT_FALSE(calls.empty());
        std::string expected = "glVertexAttrib4fv(1";
        for (long long value : row.constant)
            expected += "," + std::to_string(value);
        EXPECT_EQ(calls.back(), expected + ")") << "format " << row.format << " offset " << row.offset;
    }
    // Attribute 0 still streams from the first step, so one disable is sent and the repeat is
    // filtered.
    wrapper.DisableVertexAttribute(0);
    wrapper.DisableVertexAttribute(0);
    EXPECT_EQ(driver.Take(), (Calls{Call("glDisableVertexAttribArray", {0})}));
}
} // namespace
