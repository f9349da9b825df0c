/*
 * Drives the GLES device through small draws and checks what comes out: the GL calls issued, the
 * draw statistics, the logged messages and the pixels. The fixtures replace entries of the GL
 * function table with recorders that append a text such as "glDrawArrays(4,0,6)" to a static list
 * and then forward to the saved real entry, so drawing still happens while it is observed.
 * Starting a fixture must therefore come before anything it is meant to record, and tests clear
 * the list just before the call they measure. Scene tests compare device frames with a golden
 * image and either raw GL or indirect draws, and also change shared graphics capabilities to reach
 * the refusal paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/DrawsGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Tests/Runtime/GfxDevice/GLES/DrawsGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using GfxDeviceGLESTesting::ColorLayout;
using GfxDeviceGLESTesting::ColorVertex;
using GfxDeviceGLESTesting::DrawProgramsGLESMesa;
using GfxDeviceGLESTesting::kColorChannels;
using GfxDeviceGLESTesting::ReadDrawShader;
using ScriptingTestHarness::LogEntryCapture;

// Calls recorded by name and arguments, forwarding to the real entry.
std::vector<std::string>& DrawCalls()
{
    // The recorders are plain functions without a context argument, so the list has to be
    // reachable from static scope. Being static it outlives each test, which is why the fixture
    // empties it on both sides of one.
    static std::vector<std::string> calls;
    return calls;
}
// The entries that were in the table before the recorders went in. Each is null until
// DrawsGLESMesa::Start fills it, so a recorder must not run before that.
decltype(GLEntryPointsGLES::glVertexAttribPointer) g_RealAttribPointer = nullptr;
decltype(GLEntryPointsGLES::glDrawArraysInstanced) g_RealDrawArraysInstanced = nullptr;
decltype(GLEntryPointsGLES::glDrawArrays) g_RealDrawArrays = nullptr;
decltype(GLEntryPointsGLES::glUniform4fv) g_RealUniform4fv = nullptr;
decltype(GLEntryPointsGLES::glUniformMatrix4fv) g_RealUniformMatrix4fv = nullptr;
decltype(GLEntryPointsGLES::glDisableVertexAttribArray) g_RealDisable = nullptr;

// Only index, component count and byte offset go into the text, so a two-component attribute 1 at
// offset 4 reads "attrib(1,2,4)". Type, normalisation and stride are forwarded but cannot be
// checked from the record.
void GL_APIENTRY AttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* offset)
{
    DrawCalls().push_back(GLCallText("attrib", {index, size, static_cast<long long>(reinterpret_cast<uintptr_t>(offset))}));
    g_RealAttribPointer(index, size, type, normalized, stride, offset);
}
void GL_APIENTRY DisableAttrib(GLuint index)
{
    DrawCalls().push_back(GLCallText("disable", {index}));
    g_RealDisable(index);
}
void GL_APIENTRY DrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    DrawCalls().push_back(GLCallText("glDrawArraysInstanced", {mode, first, count, instances}));
    g_RealDrawArraysInstanced(mode, first, count, instances);
}
void GL_APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count)
{
    DrawCalls().push_back(GLCallText("glDrawArrays", {mode, first, count}));
    g_RealDrawArrays(mode, first, count);
}
// The count is recorded because it tells uniforms apart: a matrix passed as four vectors ends in
// ",4)" and a single vector in ",1)". The values themselves are not kept.
void GL_APIENTRY Uniform4fv(GLint location, GLsizei count, const GLfloat* data)
{
    DrawCalls().push_back(GLCallText("glUniform4fv", {location, count}));
    g_RealUniform4fv(location, count, data);
}
void GL_APIENTRY UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* data)
{
    DrawCalls().push_back(GLCallText("glUniformMatrix4fv", {location, count}));
    g_RealUniformMatrix4fv(location, count, transpose, data);
}

// Counts by prefix, so a short prefix gathers several entries: "glUniform" covers the vector and
// the matrix uploads, and "glDrawArrays" also counts glDrawArraysInstanced. Pass the text up to
// the bracket, or the whole call, to be stricter.
size_t CountCalls(const char* prefix)
{
    size_t n = 0;
    // Searching backwards from position 0 can only match at the very start of the text, which
    // makes rfind a starts-with test.
    for (const std::string& call : DrawCalls())
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Adds call recording to the shared program fixture. Tests call Start themselves because they
// choose the renderer, and so the GL level, they need.
class DrawsGLESMesa : public DrawProgramsGLESMesa
{
protected:
    void SetUp() override
    {
        DrawProgramsGLESMesa::SetUp();
        DrawCalls().clear();
    }
    void TearDown() override
    {
        DrawCalls().clear();
        DrawProgramsGLESMesa::TearDown();
    }

    // Returns false without touching the table when the base fixture cannot start. Otherwise each
    // real pointer is saved before its slot is overwritten; the other way round a recorder would
    // forward to itself and recurse without end.
    bool Start(int renderer, int size = 64)
    {
        if (!DrawProgramsGLESMesa::Start(renderer, size))
            return false;
        // The base Start has to succeed first, since the entries saved here are the ones it leaves
        // in the table.
        GLEntryPointsGLES& table = gl();
        g_RealAttribPointer = table.glVertexAttribPointer;
        table.glVertexAttribPointer = &AttribPointer;
        g_RealDisable = table.glDisableVertexAttribArray;
        table.glDisableVertexAttribArray = &DisableAttrib;
        g_RealDrawArraysInstanced = table.glDrawArraysInstanced;
        table.glDrawArraysInstanced = &DrawArraysInstanced;
        g_RealDrawArrays = table.glDrawArrays;
        table.glDrawArrays = &DrawArrays;
        g_RealUniform4fv = table.glUniform4fv;
        table.glUniform4fv = &Uniform4fv;
        g_RealUniformMatrix4fv = table.glUniformMatrix4fv;
        table.glUniformMatrix4fv = &UniformMatrix4fv;
        return true;
    }
};

// A channel's attribute index is its rank among the set bits of the mask, not its channel number:
// mask bits 0, 4 and 5 give indices 0, 1 and 2. The test calls the binding function directly and
// draws nothing.
TEST_F(DrawsGLESMesa, ChannelsBindToConsecutiveAttributes)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES3x));
    GfxBuffer* vertices = QuadVertices();
    VertexStreamSource stream{vertices, 16};
    VertexChannelsLayout layout{};
    // Each channel has its own offset (0, 4 and 12), so a recorded pointer shows which channel it
    // came from. The ranges overlap, which does no harm because no vertex is fetched.
    layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[4] = VertexChannelInfo{0, 4, kVertexFormatFloat, 2};
    layout.channels[5] = VertexChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    struct Case
    {
        uint32_t mask;
        int maxAttributes;
        std::vector<std::string> attributes; // "attrib(index,size,offset)" in order
        int warnings;
    };
    const Case cases[] = {
        {(1u << 0) | (1u << 4) | (1u << 5), 16, {"attrib(0,3,0)", "attrib(1,2,4)", "attrib(2,4,12)"}, 0},
        // Channel 3 is absent from the layout but still takes index 1.
        {(1u << 0) | (1u << 3) | (1u << 4), 16, {"attrib(0,3,0)", "attrib(2,2,4)"}, 0},
        // Six channels on four attributes: indices 4 and 5 are reported.
        {0b111111u, 4, {"attrib(0,3,0)", "attrib(4,2,4)"}, 2},
    };
    for (const Case& c : cases)
    {
        device->GetWrapper().InitState(backBuffer->Framebuffer(), 0); // forget the attribute shadows
        VertexChannelsLayout used = layout;
        // A channel missing from the layout sets no pointer, as the second case shows. Filling
        // channels 1 to 3 makes all six present, so that the attribute limit alone decides how
        // many pointers are set.
        if (c.maxAttributes == 4)
        {
            used.channels[1] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
            used.channels[2] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
            used.channels[3] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        }
        const int savedMax = GetGraphicsCaps().gles.maxVertexAttribs;
        // The limit is process-wide state, so it is lowered for just this one call and put back
        // before the results are examined.
        GetGraphicsCaps().gles.maxVertexAttribs = c.maxAttributes;
        DrawCalls().clear();
        GLConsoleCapture console;
        SetVertexAttributesGLES(device->GetWrapper(), *device, c.mask, used, &stream, 0, 1, 0);
        GetGraphicsCaps().gles.maxVertexAttribs = savedMax;
        std::vector<std::string> attributes;
        for (const std::string& call : DrawCalls())
        {
            // Unused attributes may be disabled during the same call, so the record can mix both
            // kinds of text. Only the pointer calls are compared with the expected list.
            if (call.rfind("attrib", 0) == 0)
                attributes.push_back(call);
            EXPECT_NE(call, "disable(0)") << "attribute 0 is never disabled";
        }
        // Channels 0 to 3 use up indices 0 to 3, which gives four pointers. Channels 4 and 5 would
        // get indices 4 and 5, and each produces its own warning naming the index it asked for.
        if (c.maxAttributes == 4)
        {
            EXPECT_EQ(attributes.size(), 4u);
            EXPECT_NE(GLConsoleCapture::Text().find("OpenGL warning: Trying to bind too many vertex attributes (got 4 max is 4).\n"),
                std::string::npos);
            EXPECT_NE(GLConsoleCapture::Text().find("OpenGL warning: Trying to bind too many vertex attributes (got 5 max is 4).\n"),
                std::string::npos);
        }
        else
        {
            EXPECT_EQ(attributes, c.attributes) << "mask " << c.mask;
            EXPECT_TRUE(GLConsoleCapture::Text().empty());
        }
    }
}

// The statistics are computed from the ranges, so each case can be worked out by hand. Three
// ranges of 3, 3 and 6 triangle indices make 3 calls in 1 batch, with 1 + 1 + 2 = 4 primitives and
// 12 vertices.
TEST_F(DrawsGLESMesa, DrawStatisticsCountRangesPrimitivesAndInstances)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES3x));
    Program(ReadDrawShader("FlatColor300.glsl"));
    GfxBuffer* vertices = QuadVertices();
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    GfxBuffer* indexBuffer = Buffer(kGfxBufferTargetIndex, indices, sizeof(indices), 2);
    VertexStreamSource stream{vertices, 16};
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    // Asking twice for the same layout must give the same pointer, so a declaration can be fetched
    // per draw and compared by address.
    EXPECT_EQ(device->GetVertexDeclaration(ColorLayout()), declaration);
    device->BeginFrame();
    struct Case
    {
        const char* what;
        std::vector<DrawBuffersRange> ranges;
        bool indexed;
        uint32_t calls, batches;
        uint64_t primitives, vertices;
    };
    // Sets the index and the vertex count to the same number, so one range serves both indexed and
    // plain draws. An instance count of 0 stands for a draw that is not instanced.
    const auto range = [](int topology, uint32_t count, uint32_t instances = 0) {
        DrawBuffersRange r;
        r.topology = topology;
        r.indexCount = count;
        r.vertexCount = count;
        r.instanceCount = instances;
        return r;
    };
    // Strips too short for one primitive count 0 and must not wrap below zero: a triangle strip of
    // 1 and a line strip of 0 give 0. Instances multiply both totals, 6 / 3 x 3 = 6 primitives and
    // 6 x 3 = 18 vertices. Five points, five line vertices and a five-vertex line strip give 5 + 2
    // + 4 = 11.
    const Case cases[] = {
        {"three ranges", {range(kPrimitiveTriangles, 3), range(kPrimitiveTriangles, 3), range(kPrimitiveTriangles, 6)}, true, 3, 1, 4, 12},
        {"quads", {range(kPrimitiveQuads, 6)}, false, 1, 1, 2, 6},
        {"short strips", {range(kPrimitiveTriangleStrip, 1), range(kPrimitiveLineStrip, 0)}, false, 2, 1, 0, 1},
        {"instances", {range(kPrimitiveTriangles, 6, 3)}, true, 1, 1, 6, 18},
        {"points and lines", {range(kPrimitivePoints, 5), range(kPrimitiveLines, 5), range(kPrimitiveLineStrip, 5)}, false, 3, 1, 11, 15},
    };
    for (const Case& c : cases)
    {
        // The device adds to these counters in place through the frame, so they are zeroed before
        // each case. The reference is to the live counters, not to a snapshot.
        GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();
        stats = GfxDeviceDrawStats();
        device->DrawBuffers(c.indexed ? indexBuffer : nullptr, 2, &stream, 1, c.ranges.data(), static_cast<int>(c.ranges.size()), declaration,
            kColorChannels);
        EXPECT_EQ(stats.calls, c.calls) << c.what;
        EXPECT_EQ(stats.batches, c.batches) << c.what;
        EXPECT_EQ(stats.primitives, c.primitives) << c.what;
        EXPECT_EQ(stats.primitivesSecondary, c.primitives) << c.what;
        EXPECT_EQ(stats.vertices, c.vertices) << c.what;
    }

    // Stereo instancing doubles the instances (2 for a count of 0) but counts the range's own.
    GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();
    stats = GfxDeviceDrawStats();
    DrawCalls().clear();
    const DrawBuffersRange stereo = range(kPrimitiveTriangles, 6, 0);
    device->DrawBuffersStereo(nullptr, 2, &stream, 1, &stereo, 1, declaration, kColorChannels, true);
    // The text spells out mode 4 (GL_TRIANGLES), first 0, count 6 and 2 instances. The statistics
    // still say 6 / 3 = 2 primitives, so the second eye is not counted.
    EXPECT_EQ(CountCalls("glDrawArraysInstanced(4,0,6,2)"), 1u);
    EXPECT_EQ(stats.primitives, 2u);

    // 32-bit indices on a device without them are skipped with a message.
    GetGraphicsCaps().has32BitIndexBuffer = false;
    stats = GfxDeviceDrawStats();
    LogEntryCapture log;
    const DrawBuffersRange wide = range(kPrimitiveTriangles, 3);
    // The 4 is the index size in bytes. The refusal comes before the counters are touched, so a
    // skipped draw leaves the call count at 0.
    device->DrawBuffers(indexBuffer, 4, &stream, 1, &wide, 1, declaration, kColorChannels);
    EXPECT_EQ(log.Count("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call"), 1u);
    EXPECT_EQ(stats.calls, 0u);

    // Without a declaration nothing happens.
    device->DrawBuffers(nullptr, 2, &stream, 1, &wide, 1, nullptr, kColorChannels);
    EXPECT_EQ(stats.calls, 0u);
    device->EndFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Matrix uploads are driven by the setters: a setter marks its matrix dirty and the next draw
// sends it. A draw with no setter before it sends nothing.
TEST_F(DrawsGLESMesa, BuiltinMatricesAreUploadedOnlyWhenDirty)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES20));
    GpuProgram* program = Program(ReadDrawShader("FlatColor100.glsl"));
    GfxBuffer* vertices = QuadVertices();
    VertexStreamSource stream{vertices, 16};
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    DrawBuffersRange range;
    range.vertexCount = 6;
    Matrix4x4f identity;
    identity.SetIdentity();
    device->BeginFrame();
    device->SetWorldMatrix(identity);
    device->SetViewMatrix(identity);
    device->SetProjectionMatrix(identity);
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    // A lower bound, because other uniforms of the program may go through the same entry on the
    // first draw.
    EXPECT_GE(CountCalls("glUniform4fv"), 2u); // world and view-projection, as four vectors
    EXPECT_EQ(CountCalls("glUniformMatrix4fv"), 0u);
    DrawCalls().clear();
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    // The bare prefix matches both upload entries, so this rules out vectors and matrices alike.
    EXPECT_EQ(CountCalls("glUniform"), 0u);
    DrawCalls().clear();
    // The value is the same identity as before and is still sent again. Dirtiness follows the
    // setter call and not a comparison of values, unlike the property values in the next test.
    device->SetWorldMatrix(identity);
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(CountCalls("glUniform4fv"), 1u); // only the world matrix
    EXPECT_EQ(CountCalls("glDrawArrays"), 1u);
    EXPECT_TRUE(device->IsShaderActive(kGlslStageVertex));
    EXPECT_FALSE(device->IsShaderActive(kGlslStageGeometry));

    // Matrices declared as matrices are uploaded as matrices.
    Program("#ifdef VERTEX\nattribute vec4 in_POSITION0;\nuniform mat4 ondrel_ObjectToWorld;\nvoid main() { gl_Position = "
            "ondrel_ObjectToWorld * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    DrawCalls().clear();
    // No setter has run since the program changed. The new program holds no matrices yet, so
    // taking it into use is enough to cause the upload.
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(CountCalls("glUniformMatrix4fv"), 1u);

    // Destroying the bound program unbinds it.
    Bind(program, nullptr);
    EXPECT_TRUE(device->IsShaderActive(kGlslStageVertex));
    device->DestroyGpuProgram(program);
    ForgetProgram(program);
    // No other program is bound in between, so the stage can only have become inactive through the
    // destruction itself.
    EXPECT_FALSE(device->IsShaderActive(kGlslStageVertex));
    device->EndFrame();
}

// Property values are compared with what the program already holds, so writing an equal value
// again costs no upload. Clearing the record after ApplyShaderProperties shows that the upload is
// made by the draw and not by the apply.
TEST_F(DrawsGLESMesa, AValueWrittenTwiceIsUploadedOnce)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES20));
    GpuProgram* program = Program(ReadDrawShader("Textured100.glsl"));
    GfxBuffer* vertices = QuadVertices();
    VertexStreamSource stream{vertices, 16};
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    DrawBuffersRange range;
    range.vertexCount = 6;
    ShaderPropertySheet sheet(kMemShader);
    const FastPropertyName color = SheetTestName("_Color");
    // Picks out single-vector uploads by the ending ",1)". Matrices go through the same entry with
    // a count of 4 and would otherwise be counted too. The length test keeps size() - 3 from
    // wrapping round.
    const auto vectorUploads = [] {
        size_t n = 0;
        for (const std::string& call : DrawCalls())
            n += call.rfind("glUniform4fv(", 0) == 0 && call.size() > 3 && call.compare(call.size() - 3, 3, ",1)") == 0 ? 1 : 0;
        return n;
    };
    device->BeginFrame();
    // (value written before the draw, single-vector uploads the draw makes)
    const struct
    {
        float red;
        // Red goes 1, 1, 1, 0.5, 0.5, so uploads are expected at the first and fourth steps, where
        // the value differs from the one held.
        size_t uploads;
    } steps[] = {{1.0f, 1}, {1.0f, 0}, {1.0f, 0}, {0.5f, 1}, {0.5f, 0}};
    for (const auto& step : steps)
    {
        sheet.SetVector(color, Vector4f(step.red, 0, 0, 1), 0);
        device->ApplyShaderProperties(sheet);
        DrawCalls().clear();
        device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
        EXPECT_EQ(vectorUploads(), step.uploads) << step.red;
        // Proves that a step with no uploads did draw, and did not just skip the work.
        EXPECT_EQ(CountCalls("glDrawArrays"), 1u);
    }
    // Binding the program again uploads nothing that GL already holds.
    Bind(program, m_Parameters.back());
    // GL keeps uniform values in the program object, so they survive a rebind. The 0.5 written
    // last is still there and need not be sent.
    DrawCalls().clear();
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(vectorUploads(), 0u);
    // A changed value after the rebind must still get through, which shows that the comparison is
    // live and was not switched off by binding.
    sheet.SetVector(color, Vector4f(0, 1, 0, 1), 0);
    device->ApplyShaderProperties(sheet);
    DrawCalls().clear();
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(vectorUploads(), 1u);
    device->EndFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A mismatch between the range's topology and the geometry shader's input is logged but does not
// stop the draw, and repeats of it stay silent.
TEST_F(DrawsGLESMesa, AGeometryTopologyMismatchIsReportedOnceAndDrawn)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES3x));
    if ((GetGraphicsCaps().shaderCaps & kShaderCapsGeometryGLES) == 0)
        GTEST_SKIP() << "this driver has no geometry shaders";
    // The geometry stage accepts triangles and re-emits their three vertices unchanged, so the
    // input topology is its only demand on the draw.
    Program("#ifdef VERTEX\n#version 320 es\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
            "#ifdef GEOMETRY\n#version 320 es\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
            "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }\n#endif\n"
            "#ifdef FRAGMENT\n#version 320 es\nprecision mediump float;\nlayout(location = 0) out vec4 SV_Target0;\n"
            "void main() { SV_Target0 = vec4(1.0); }\n#endif\n");
    ASSERT_TRUE(device->IsShaderActive(kGlslStageGeometry));
    GfxBuffer* vertices = QuadVertices();
    VertexStreamSource stream{vertices, 16};
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    DrawBuffersRange range;
    range.vertexCount = 6;
    LogEntryCapture log;
    device->BeginFrame();
    GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();
    stats = GfxDeviceDrawStats();
    const char* const message = "The given primitive topology does not match with the topology expected by the geometry shader";
    // The range's topology has not been set, and its default is triangles, so this first draw
    // matches the shader and must log nothing.
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(log.Count(message), 0u) << "triangles into a triangle shader";
    // From here the range holds lines, which a shader declared with layout(triangles) cannot take.
    // Two draws follow to show that the second adds no message.
    range.topology = kPrimitiveLines;
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(log.Count(message), 1u);
    EXPECT_EQ(stats.calls, 3u) << "the mismatched draws still go to GL";
    device->EndFrame();
    // GL answers a mismatched draw with an error, so errors are expected here and are drained
    // rather than checked. glGetError hands out one flag per call, hence the loop; what is left
    // would otherwise surface in a later check.
    while (gl().glGetError() != GL_NO_ERROR)
    {
    }
}

// Two separate reasons to skip a draw, tested one after the other with the same range: a program
// that did not build, and a vertex buffer whose storage could not be allocated. Neither may reach
// GL or the statistics.
TEST_F(DrawsGLESMesa, DrawsWithAFailedProgramOrAnUnstoredBufferAreSkipped)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES3x));
    GfxBuffer* vertices = QuadVertices();
    VertexStreamSource stream{vertices, 16};
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    DrawBuffersRange range;
    range.vertexCount = 6;
    device->BeginFrame();
    GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();
    {
        // Scoped to the block so that it takes in the compiler output of the broken shader and
        // nothing after it.
        GLConsoleCapture console; // the compile log
        Program("#ifdef VERTEX\nvoid main() { broken }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n");
    }
    LogEntryCapture log;
    stats = GfxDeviceDrawStats();
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    // The second draw is skipped as well, but without a second message.
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(stats.calls, 0u);
    EXPECT_EQ(log.Count("draws with a shader program that failed to build are skipped"), 1u);
    EXPECT_EQ(CountCalls("glDrawArrays"), 0u);

    // A working program is bound first, so the next skip can only be caused by the buffer.
    Program(ReadDrawShader("FlatColor300.glsl"));
    GfxBufferDesc desc;
    // 2^40 bytes is one tebibyte, a size the driver is expected to refuse. The buffer object then
    // exists with no storage behind it.
    desc.size = 1ull << 40;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* huge = device->CreateBuffer(desc, nullptr, 0);
    m_Buffers.push_back(huge);
    // Forces the allocation attempt now, so that the failure has already happened when the draw
    // looks at the buffer.
    static_cast<BufferGLES*>(huge)->GetDataBuffer()->EnsureStorage(desc.size);
    VertexStreamSource unstored{huge, 16};
    device->DrawBuffers(nullptr, 2, &unstored, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(stats.calls, 0u);
    // The good buffer draws with the same program and range, so the earlier skip blocked only its
    // own draw. The count has not been reset, and 1 is the total of both attempts.
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    EXPECT_EQ(stats.calls, 1u);
    device->EndFrame();
}

// Follows chunks through their life: GetChunk hands out memory, the caller fills it, ReleaseChunk
// states how much was really written, and DrawChunk draws that much. Quads are turned into indexed
// triangles on the way.
TEST_F(DrawsGLESMesa, TheDynamicVBODrawsChunksAndQuadsAsTriangles)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES3x));
    Program(ReadDrawShader("FlatColor300.glsl"));
    DynamicVBO& vbo = device->GetDynamicVBO();
    // The chunk record and its generated index buffer, read below, are details of this
    // implementation, so the test stops if the device uses another.
    ASSERT_NE(dynamic_cast<GenericDynamicVBO*>(&vbo), nullptr);
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    device->BeginFrame();
    device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
    GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();

    // Four quads without indices: 24 triangle indices.
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 16, 2, 0, kPrimitiveQuads, chunk));
    ASSERT_NE(chunk.vertexPointer, nullptr);
    ColorVertex* vertices = static_cast<ColorVertex*>(chunk.vertexPointer);
    // The positions only need to be valid. The test checks counts and indices, not where the quads
    // land.
    for (int i = 0; i < 16; ++i)
        vertices[i] = ColorVertex{float(i % 2), float(i / 2 % 2), 0, 255, 255, 255, 255};
    vbo.ReleaseChunk(chunk, 16, 0);
    const DynamicVBOChunkRecord* record = vbo.GetChunkRecord(chunk, false);
    ASSERT_NE(record, nullptr);
    // The caller asked for quads and gave no indices, yet the record describes an indexed triangle
    // draw: 16 / 4 = 4 quads at 6 indices each make 24.
    EXPECT_EQ(record->renderMode, kPrimitiveTriangles);
    EXPECT_EQ(record->indexCount, 24u);
    DataBufferGLES* indices = static_cast<BufferGLES*>(record->indexBuffer)->GetDataBuffer();
    // 24 indices of 2 bytes are 48 bytes.
    const uint16_t* mapped = static_cast<const uint16_t*>(indices->Map(0, 48, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    // Quad q starts at vertex 4q and is split along the diagonal from its first to its third
    // corner, as 0, 1, 2 and 0, 2, 3. Quad 1 therefore gives 4, 5, 6 and 4, 6, 7.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15};
    EXPECT_EQ(std::vector<uint16_t>(mapped, mapped + 24), expected);
    // Must come before DrawChunk, because GL rejects a draw that reads its indices from a buffer
    // that is still mapped.
    indices->Unmap();
    stats = GfxDeviceDrawStats();
    vbo.DrawChunk(chunk, kColorChannels, kColorChannels, declaration, nullptr, 0);
    EXPECT_EQ(stats.calls, 1u);
    EXPECT_EQ(stats.primitives, 8u);

    // A quad chunk released with 3 vertices has no whole quad and draws nothing.
    DynamicVBOChunkHandle partial;
    ASSERT_TRUE(vbo.GetChunk(16, 6, 2, 0, kPrimitiveQuads, partial));
    // The count given at release decides, not the 6 vertices reserved: 3 / 4 rounds down to no
    // quads.
    vbo.ReleaseChunk(partial, 3, 0);
    stats = GfxDeviceDrawStats();
    vbo.DrawChunk(partial, kColorChannels, kColorChannels, declaration, nullptr, 0);
    EXPECT_EQ(stats.calls, 0u);

    // An empty chunk succeeds without memory; a handle of an earlier frame gets a new id.
    DynamicVBOChunkHandle empty;
    EXPECT_TRUE(vbo.GetChunk(16, 0, 2, 0, kPrimitiveTriangles, empty));
    EXPECT_EQ(empty.vertexPointer, nullptr);
    EXPECT_EQ(empty.indexPointer, nullptr);
    // Ids are given out in order within a frame. The two chunks above took 0 and 1, and an empty
    // chunk uses one up as well.
    EXPECT_EQ(empty.chunkId, 2);
    const uint32_t frame = empty.frame;
    device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
    // The handle still carries the previous frame's number and id. GetChunk overwrites both
    // instead of treating the chunk as known.
    EXPECT_TRUE(vbo.GetChunk(16, 0, 2, 0, kPrimitiveTriangles, empty));
    EXPECT_EQ(empty.frame, frame + 1);
    EXPECT_EQ(empty.chunkId, 0) << "the new frame's first id";
    device->EndFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- the golden scene ----

// Three triangles in a scissor rectangle: red in front, blue behind it (depth-tested), green
// half-transparent over both.
const ColorVertex kSceneVertices[9] = {
    {-0.9f, -0.9f, 0.0f, 255, 0, 0, 255}, {0.5f, -0.9f, 0.0f, 255, 0, 0, 255}, {-0.9f, 0.5f, 0.0f, 255, 0, 0, 255},
    {-0.5f, -0.5f, 0.5f, 0, 0, 255, 255}, {0.9f, -0.5f, 0.5f, 0, 0, 255, 255}, {-0.5f, 0.9f, 0.5f, 0, 0, 255, 255},
    {0.0f, -1.2f, -0.5f, 0, 255, 0, 128}, {1.2f, 0.3f, -0.5f, 0, 255, 0, 128}, {0.0f, 0.3f, -0.5f, 0, 255, 0, 128},
};
// Covers the red and blue triangles only. Green is drawn without indices from vertex 6, so the
// scene uses both kinds of draw.
const uint16_t kSceneIndices[6] = {0, 1, 2, 3, 4, 5};
constexpr int kSceneSize = 128;
// Pixels 8 to 119 on both axes, which leaves a border 8 pixels wide that only the clear may touch.
const RectInt kSceneScissor{8, 8, 112, 112};

// Renders one scene twice, through the device and with bare GL calls, and expects the same bytes.
// A change to the scene's states or ranges must be made in both functions, and the golden image
// and sampled pixels must follow.
class SceneGLESMesa : public DrawsGLESMesa
{
protected:
    std::vector<uint8_t> DeviceScene(const std::string& text)
    {
        GfxBuffer* vertices = Buffer(kGfxBufferTargetVertex, kSceneVertices, sizeof(kSceneVertices), 16);
        GfxBuffer* indices = Buffer(kGfxBufferTargetIndex, kSceneIndices, sizeof(kSceneIndices), 2);
        Program(text);
        void* declaration = device->GetVertexDeclaration(ColorLayout());
        VertexStreamSource stream{vertices, 16};
        Matrix4x4f identity;
        identity.SetIdentity();
        GfxBlendState opaque;
        GfxBlendState alpha;
        alpha.sourceBlend = 5;       // source alpha
        alpha.destinationBlend = 10; // one minus source alpha
        GfxDepthState less;
        // Red lies at depth 0 and is drawn first, blue at 0.5 after it, so with this test blue
        // fails wherever red already is. RawScene uses GL_LESS for the same step.
        less.depthFunction = 2;
        GfxDepthState always;
        // Green is meant to blend over everything, so it passes at any depth and leaves the depth
        // buffer alone.
        always.depthFunction = 8;
        always.depthWrite = 0;
        GfxRasterState noCull;
        noCull.cullMode = 0;

        device->BeginFrame();
        device->SetViewport(RectInt{0, 0, kSceneSize, kSceneSize});
        // GL limits clears to the scissor rectangle, so the test is off until the whole target has
        // been cleared. Otherwise the border would keep old contents.
        device->DisableScissor();
        device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        device->SetScissorRect(kSceneScissor);
        device->SetWorldMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        // Combines the two matrices set just above, so it has to follow both setters.
        device->UpdateViewProjectionMatrix();
        device->SetRasterState(device->CreateRasterState(noCull));
        device->SetBlendState(device->CreateBlendState(opaque));
        device->SetDepthState(device->CreateDepthState(less));
        DrawBuffersRange first;
        first.indexCount = 3;
        first.vertexCount = 3;
        DrawBuffersRange second = first;
        // Offsets are in bytes: skipping three 2-byte indices gives 6, and the draw reads indices
        // 3, 4 and 5, the blue triangle.
        second.firstIndexByte = 6;
        device->DrawBuffers(indices, 2, &stream, 1, &first, 1, declaration, kColorChannels);
        device->DrawBuffers(indices, 2, &stream, 1, &second, 1, declaration, kColorChannels);
        device->SetBlendState(device->CreateBlendState(alpha));
        device->SetDepthState(device->CreateDepthState(always));
        DrawBuffersRange third;
        third.firstVertex = 6;
        third.vertexCount = 3;
        device->DrawBuffers(nullptr, 2, &stream, 1, &third, 1, declaration, kColorChannels);
        device->EndFrame();
        // The pixels returned below are those captured by the last present, so the frame must be
        // ended and presented first.
        device->PresentFrame();
        return backBuffer->LastPresented();
    }

    // The same scene with GL calls only, into the same back buffer.
    std::vector<uint8_t> RawScene(const std::string& text, bool es3)
    {
        GLEntryPointsGLES& g = gl();
        std::string stages[kGlslStageSlotCount];
        // Both paths start from the same shader text. The fragment stage also goes through the
        // engine's own preparation, so a pixel difference points at state or draw calls and not at
        // the shader.
        SplitGlslStagesGLES(text.data(), text.size(), stages);
        const std::string fragmentText = PrepareFragmentTextGLES(stages[kGlslStageFragment], true, GetGraphicsCaps().gles.hasHighpFragmentFloat);
        // Compile status is not checked here: a stage that failed to compile makes the link fail,
        // and the link status is checked.
        const auto compile = [&](GLenum type, const std::string& source) {
            const GLuint shader = g.glCreateShader(type);
            const char* pointer = source.c_str();
            g.glShaderSource(shader, 1, &pointer, nullptr);
            g.glCompileShader(shader);
            return shader;
        };
        const GLuint vertexShader = compile(GL_VERTEX_SHADER, stages[kGlslStageVertex]);
        const GLuint fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentText);
        const GLuint program = g.glCreateProgram();
        g.glAttachShader(program, vertexShader);
        g.glAttachShader(program, fragmentShader);
        // Attribute locations take effect only at link time, so both bindings come before
        // glLinkProgram. They match the pointers set up for attributes 0 and 1 further down.
        g.glBindAttribLocation(program, 0, "in_POSITION0");
        g.glBindAttribLocation(program, 1, "in_COLOR0");
        g.glLinkProgram(program);
        GLint linked = 0;
        g.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        g.glUseProgram(program);
        float matrices[32] = {};
        // Two identity matrices in one array. Index i x 5 walks the diagonal, 0, 5, 10 and 15, and
        // the second matrix repeats it from 16.
        for (int i = 0; i < 4; ++i)
            matrices[i * 5] = matrices[16 + i * 5] = 1.0f;
        GLuint uniformBuffer = 0, vertexArray = 0;
        // The two shader versions take their matrices differently: the ES 3 one from the uniform
        // block VGlobals, the ES 2 one from two arrays of four vectors. The separate vertex array
        // keeps the attribute setup below out of the device's own.
        if (es3)
        {
            g.glGenVertexArrays(1, &vertexArray);
            g.glBindVertexArray(vertexArray);
            g.glGenBuffers(1, &uniformBuffer);
            g.glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer);
            g.glBufferData(GL_UNIFORM_BUFFER, sizeof(matrices), matrices, GL_DYNAMIC_DRAW);
            g.glUniformBlockBinding(program, g.glGetUniformBlockIndex(program, "VGlobals"), 0);
            g.glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniformBuffer);
        }
        else
        {
            g.glUniform4fv(g.glGetUniformLocation(program, "hlslcc_mtx4x4ondrel_ObjectToWorld"), 4, matrices);
            g.glUniform4fv(g.glGetUniformLocation(program, "hlslcc_mtx4x4ondrel_MatrixVP"), 4, matrices + 16);
        }
        GLuint buffers[2];
        g.glGenBuffers(2, buffers);
        g.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        g.glBufferData(GL_ARRAY_BUFFER, sizeof(kSceneVertices), kSceneVertices, GL_STATIC_DRAW);
        // The index buffer binding is stored in the vertex array, so it has to be made after that
        // array is bound.
        g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        g.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kSceneIndices), kSceneIndices, GL_STATIC_DRAW);
        g.glEnableVertexAttribArray(0);
        g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, nullptr);
        g.glEnableVertexAttribArray(1);
        // Colour follows the 12 bytes of position. Normalising turns the byte 128 into 128 / 255,
        // about 0.502, which is the alpha that green blends with.
        g.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, reinterpret_cast<const void*>(12));

        g.glBindFramebuffer(GL_FRAMEBUFFER, backBuffer->Framebuffer());
        g.glViewport(0, 0, kSceneSize, kSceneSize);
        // The device's last draw left scissor, blending and depth writes in its own state. Each
        // one that affects a clear is set again here, because glClear obeys the scissor and the
        // write masks.
        g.glDisable(GL_SCISSOR_TEST);
        g.glDisable(GL_CULL_FACE);
        g.glDisable(GL_BLEND);
        g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        g.glDepthMask(GL_TRUE);
        g.glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        g.glClearDepthf(1.0f);
        g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        g.glEnable(GL_SCISSOR_TEST);
        g.glScissor(kSceneScissor.x, kSceneScissor.y, kSceneScissor.width, kSceneScissor.height);
        g.glEnable(GL_DEPTH_TEST);
        g.glDepthFunc(GL_LESS);
        g.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        g.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(6));
        g.glEnable(GL_BLEND);
        // Alpha is blended with the same factors as colour. Over an opaque pixel that gives 0.502
        // x 0.502 + 0.498 x 1 = 0.75, stored as 191.
        g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        g.glDepthFunc(GL_ALWAYS);
        g.glDepthMask(GL_FALSE);
        g.glDrawArrays(GL_TRIANGLES, 6, 3);
        std::vector<uint8_t> pixels(static_cast<size_t>(kSceneSize) * kSceneSize * 4);
        g.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        g.glReadPixels(0, 0, kSceneSize, kSceneSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

        g.glDeleteBuffers(2, buffers);
        if (es3)
        {
            g.glDeleteBuffers(1, &uniformBuffer);
            g.glBindVertexArray(0);
            g.glDeleteVertexArrays(1, &vertexArray);
        }
        g.glDeleteProgram(program);
        g.glDeleteShader(vertexShader);
        g.glDeleteShader(fragmentShader);
        // These calls changed GL behind the device's back. Without this its remembered state would
        // no longer match GL, and later changes could be dropped as redundant.
        device->InvalidateState();
        return pixels;
    }

    // The device's frame is copied out before RawScene draws into the same back buffer. Golden
    // image, sampled pixels and raw frame are independent checks, so a failure shows whether the
    // device, the reference or the driver moved.
    void CheckScene(int renderer, const char* shader)
    {
        ONDREL_EXPECT_GL_CONTEXT(Start(renderer, kSceneSize));
        const std::string text = ReadDrawShader(shader);
        const std::vector<uint8_t> drawn = DeviceScene(text);
        // Fatal on purpose, since the golden comparison and the pixel lookups index the buffer on
        // the strength of this size.
        ASSERT_EQ(drawn.size(), static_cast<size_t>(kSceneSize) * kSceneSize * 4);
        const GoldenImage::Comparison golden =
            GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/GLES"), "ThreeTriangles", kSceneSize, kSceneSize, drawn.data());
        EXPECT_TRUE(golden.matches) << golden.message;
        const auto pixel = [&](int x, int y) {
            const uint8_t* p = &drawn[(static_cast<size_t>(y) * kSceneSize + x) * 4];
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        // Allows a difference of 1 per channel, since blending and the conversion to bytes may
        // round either way.
        const auto near = [](const std::vector<int>& actual, std::vector<int> expected) {
            for (size_t i = 0; i < 4; ++i)
                if (std::abs(actual[i] - expected[i]) > 1)
                    return false;
            return true;
        };
        // Flat interiors (pixel = (ndc + 1) x 64 - 0.5): background, red in front, blue where red does
        // not cover it, green blended over red, blue and the background, and outside the scissor.
        EXPECT_TRUE(near(pixel(2, 2), {26, 26, 26, 255}));
        EXPECT_TRUE(near(pixel(20, 20), {255, 0, 0, 255}));
        EXPECT_TRUE(near(pixel(44, 95), {0, 0, 255, 255}));
        // At (70, 19) green with alpha 128 lies over red: red keeps 255 x 127 / 255 = 127 and
        // green adds 128. At (115, 76) it lies over the clear colour, so green is 128 + 13 = 141
        // and the other two channels are 13.
        EXPECT_TRUE(near(pixel(70, 19), {127, 128, 0, 191}));
        EXPECT_TRUE(near(pixel(76, 63), {0, 128, 127, 191}));
        EXPECT_TRUE(near(pixel(115, 76), {13, 141, 13, 191}));
        EXPECT_TRUE(near(pixel(4, 64), {26, 26, 26, 255}));
        const std::vector<uint8_t> raw = RawScene(text, renderer != kGfxRendererOpenGLES20);
        // Compared byte for byte with no tolerance, because the same driver drew both frames from
        // the same shader and data.
        EXPECT_TRUE(raw == drawn) << "the device's frame differs from the raw GL frame";
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

TEST_F(SceneGLESMesa, GoldenThreeTrianglesAtLevelOne)
{
    CheckScene(kGfxRendererOpenGLES20, "FlatColor100.glsl");
}

// Uses the same golden image as the level-one test, so the two GL levels must agree with each
// other as well as with their raw frames.
TEST_F(SceneGLESMesa, GoldenThreeTrianglesAtLevelTwo)
{
    CheckScene(kGfxRendererOpenGLES3x, "FlatColor300.glsl");
}
// ---- indirect draws ----

// glMemoryBarrier bits and indirect draws in the order they were issued.
std::vector<std::string>& IndirectCalls()
{
    // Kept apart from DrawCalls because the order between barriers and indirect draws is what
    // matters here, and other calls would only get in the way.
    static std::vector<std::string> calls;
    return calls;
}
decltype(GLEntryPointsGLES::glMemoryBarrier) g_RealBarrier = nullptr;
decltype(GLEntryPointsGLES::glDrawArraysIndirect) g_RealArraysIndirect = nullptr;
decltype(GLEntryPointsGLES::glDrawElementsIndirect) g_RealElementsIndirect = nullptr;
// The bits are written as a decimal number so that a test can parse them back and look for one
// flag. The driver's combination of several flags in one call is kept whole.
void GL_APIENTRY RecordBarrier(GLbitfield bits)
{
    IndirectCalls().push_back(GLCallText("barrier", {static_cast<long long>(bits)}));
    g_RealBarrier(bits);
}
// With an indirect buffer bound, GL reads the pointer argument as a byte offset into it. That
// offset is the only part recorded.
void GL_APIENTRY RecordArraysIndirect(GLenum mode, const void* offset)
{
    IndirectCalls().push_back(GLCallText("arrays", {static_cast<long long>(reinterpret_cast<uintptr_t>(offset))}));
    g_RealArraysIndirect(mode, offset);
}
void GL_APIENTRY RecordElementsIndirect(GLenum mode, GLenum type, const void* offset)
{
    IndirectCalls().push_back(GLCallText("elements", {static_cast<long long>(reinterpret_cast<uintptr_t>(offset))}));
    g_RealElementsIndirect(mode, type, offset);
}

// Derives from the program fixture directly, so the recorders of DrawsGLESMesa are not installed
// and DrawCalls stays unused here.
class IndirectGLESMesa : public DrawProgramsGLESMesa
{
protected:
    static constexpr int kSize = 64;

    void TearDown() override
    {
        // The kernel has to go while the device still exists, so before the base teardown. It is
        // null if StartIndirect gave up early or its creation failed.
        if (m_Kernel != nullptr)
            device->DestroyComputeProgram(m_Kernel);
        IndirectCalls().clear();
        DrawProgramsGLESMesa::TearDown();
    }

    bool StartIndirect()
    {
        // The API is selected before Start, because the device is created for the level chosen at
        // that moment.
        SetSelectedRenderingAPI(4); // level 3: compute and indirect draws
        if (!Start(kGfxRendererOpenGLES3x, kSize))
            return false;
        GLEntryPointsGLES& table = gl();
        g_RealBarrier = table.glMemoryBarrier;
        table.glMemoryBarrier = &RecordBarrier;
        g_RealArraysIndirect = table.glDrawArraysIndirect;
        table.glDrawArraysIndirect = &RecordArraysIndirect;
        g_RealElementsIndirect = table.glDrawElementsIndirect;
        table.glDrawElementsIndirect = &RecordElementsIndirect;
        Program(ReadDrawShader("FlatColor300.glsl"));
        // Two overlapping triangles that leave most of the target clear.
        const ColorVertex vertices[6] = {{-0.8f, -0.8f, 0.5f, 255, 0, 0, 255}, {0.6f, -0.7f, 0.5f, 255, 0, 0, 255},
            {-0.2f, 0.7f, 0.5f, 255, 0, 0, 255}, {0.1f, 0.2f, 0.2f, 0, 255, 0, 255}, {0.9f, 0.1f, 0.2f, 0, 255, 0, 255},
            {0.5f, 0.9f, 0.2f, 0, 255, 0, 255}};
        m_Vertices = Buffer(kGfxBufferTargetVertex, vertices, sizeof(vertices), sizeof(ColorVertex));
        const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
        m_Indices = Buffer(kGfxBufferTargetIndex, indices, sizeof(indices), 2);
        // 36 bytes: the array arguments at 0, the element arguments at 16, written by a kernel.
        GfxBufferDesc desc;
        // Four 4-byte values for an array draw make 16 bytes and five for an element draw make 20,
        // together 36. The second block therefore begins at 16 and ends exactly at the end of the
        // buffer.
        desc.size = 36;
        desc.target = kGfxBufferTargetIndirectArgs | kGfxBufferTargetStructured;
        desc.stride = 4;
        // Created without data, so the arguments a draw finds here can only have come from the
        // kernel.
        m_Arguments = device->CreateBuffer(desc, nullptr, 0);
        m_Buffers.push_back(m_Arguments);
        const std::string kernel = ReadDrawShader("ComputeDrawArguments310.glsl");
        // The size includes the terminating zero of the text.
        m_Kernel = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kernel.c_str()), kernel.size() + 1);
        return m_Kernel != nullptr;
    }

    // Binds the argument buffer as the kernel's writable target at slot 0, then runs one work
    // group. Call it in the same frame as the draw, so that the device has to order the GPU write
    // before the GPU read.
    void WriteArgumentsOnTheGPU()
    {
        const ComputeRandomWriteBinding target{TextureID(), m_Arguments, 0, kNoComputeCounter};
        device->UpdateComputeResources(nullptr, 0, nullptr, 0, nullptr, 0, &target, 1);
        device->DispatchComputeProgram(m_Kernel, 1, 1, 1);
    }

    // One frame drawn by `draw` over a cleared target, read back whole.
    template <typename Draw>
    std::vector<uint8_t> Frame(Draw draw)
    {
        device->BeginFrame();
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        PlainDrawState();
        // The callback runs inside the frame after the clear and the plain state, so it may
        // dispatch compute work as well as draw. The pixels are read only after the frame has
        // ended.
        draw();
        device->EndFrame();
        return Screenshot(0, 0, kSize, kSize);
    }

    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    GfxBuffer* m_Arguments = nullptr;
    ComputeProgramHandle m_Kernel = nullptr;
};

// Takes a direct draw as the reference and checks it against the golden image first. Both indirect
// forms must then give the same bytes, with their arguments written by the GPU in the same frame.
TEST_F(IndirectGLESMesa, ArgumentsWrittenByAKernelDrawWhatTheDirectDrawDraws)
{
    ONDREL_EXPECT_GL_CONTEXT(StartIndirect());
    ASSERT_TRUE(GetGraphicsCaps().gles.hasIndirectDraw);
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    VertexStreamSource stream{m_Vertices, 16};
    const std::vector<uint8_t> direct = Frame([&] {
        DrawBuffersRange range;
        range.vertexCount = 6;
        range.indexCount = 6;
        device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, kColorChannels);
    });
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/GLES"), "IndirectTriangles", kSize, kSize, direct.data());
    EXPECT_TRUE(golden.matches) << golden.message;

    struct Case
    {
        const char* what;
        bool indexed;
        uint32_t offset;
        const char* call;
    };
    const Case cases[] = {{"arrays", false, 0, "arrays(0)"}, {"elements", true, 16, "elements(16)"}};
    for (const Case& c : cases)
    {
        IndirectCalls().clear();
        const std::vector<uint8_t> indirect = Frame([&] {
            WriteArgumentsOnTheGPU();
            device->DrawBuffersIndirect(c.indexed ? m_Indices : nullptr, &stream, 1, declaration, kColorChannels, kPrimitiveTriangles,
                m_Arguments, c.offset);
        });
        EXPECT_TRUE(indirect == direct) << c.what << ": the indirect frame differs from the direct one";
        // The command barrier goes out between the kernel's write and the draw that reads it.
        const auto draw = std::find(IndirectCalls().begin(), IndirectCalls().end(), c.call);
        // Fatal, because the loop below walks up to this entry and would otherwise accept a
        // barrier with no draw after it.
        ASSERT_NE(draw, IndirectCalls().end()) << c.what;
        bool commandBarrier = false;
        // "barrier(" is 8 characters long, so the number starts at position 8 and stoll stops at
        // the closing bracket. Barriers after the draw are left out, since they could not make the
        // arguments visible to it.
        for (auto call = IndirectCalls().begin(); call != draw; ++call)
            commandBarrier = commandBarrier ||
                (call->rfind("barrier(", 0) == 0 && (std::stoll(call->substr(8)) & GL_COMMAND_BARRIER_BIT) != 0);
        EXPECT_TRUE(commandBarrier) << c.what;
    }
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Every refused draw must leave the cleared frame as it was and be reported once, even when it is
// repeated.
TEST_F(IndirectGLESMesa, BadArgumentsAndADeviceWithoutIndirectDrawsDrawNothing)
{
    ONDREL_EXPECT_GL_CONTEXT(StartIndirect());
    // Messages logged once are remembered beyond a single test. The set is emptied so that a
    // report made earlier cannot hide the ones counted here.
    ClearLogMessageOnceSet();
    void* declaration = device->GetVertexDeclaration(ColorLayout());
    VertexStreamSource stream{m_Vertices, 16};
    const std::vector<uint8_t> empty = Frame([] {});
    struct Case
    {
        const char* what;
        GfxBuffer* arguments;
        uint32_t offset;
        bool indexed;
        const char* message;
    };
    // The second case has 20 bytes at offset 20, which would end at 40, past 36. The third would
    // end at 18 and does fit, so it is refused for its offset alone, as 2 is not a multiple of 4.
    const Case cases[] = {
        {"null", nullptr, 0, false, "an indirect draw without an arguments buffer is skipped"},
        {"short", m_Arguments, 20, true, "(20 bytes at byte offset 20) do not fit the 36-byte buffer"},
        {"unaligned", m_Arguments, 2, false, "(16 bytes at byte offset 2) do not fit the 36-byte buffer or are not 4-byte aligned"},
    };
    for (const Case& c : cases)
    {
        LogEntryCapture log;
        IndirectCalls().clear();
        const std::vector<uint8_t> frame = Frame([&] {
            for (int i = 0; i < 2; ++i)
                device->DrawBuffersIndirect(c.indexed ? m_Indices : nullptr, &stream, 1, declaration, kColorChannels, kPrimitiveTriangles,
                    c.arguments, c.offset);
        });
        EXPECT_EQ(log.Count(c.message), 1u) << c.what;
        EXPECT_TRUE(frame == empty) << c.what;
        // A barrier may be issued before the arguments are refused, so the record need not be
        // empty, but it must not end in a draw.
        EXPECT_TRUE(IndirectCalls().empty() || IndirectCalls().back().rfind("barrier", 0) == 0) << c.what;
    }
    {
        LogEntryCapture log;
        // The form without vertex buffers has its own wording for a missing argument buffer, so it
        // is checked separately.
        device->DrawNullGeometryIndirect(kPrimitiveTriangles, nullptr, 0);
        EXPECT_EQ(log.Count("Graphics.DrawProceduralIndirect with invalid buffer"), 1u);
    }

    // Scripted capabilities without indirect draws: one message per form, however many draws.
    GetGraphicsCaps().gles.hasIndirectDraw = false;
    LogEntryCapture log;
    IndirectCalls().clear();
    const std::vector<uint8_t> frame = Frame([&] {
        for (int i = 0; i < 3; ++i)
        {
            // The kernel can still run with the capability switched off. Valid arguments are
            // therefore in place, and the missing capability is the only reason left to refuse the
            // draws.
            WriteArgumentsOnTheGPU();
            device->DrawBuffersIndirect(nullptr, &stream, 1, declaration, kColorChannels, kPrimitiveTriangles, m_Arguments, 0);
            device->DrawNullGeometryIndirect(kPrimitiveTriangles, m_Arguments, 0);
            device->DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, m_Indices, m_Arguments, 16);
        }
    });
    // Three rounds make nine refused draws, yet each of these two messages appears once.
    EXPECT_EQ(log.Count("this device has no indirect draws"), 1u);
    EXPECT_EQ(log.Count("Can't do indirect Graphics.DrawProcedural"), 1u);
    EXPECT_TRUE(frame == empty);
    // The dispatches may leave barriers in the record, but no indirect draw may have reached GL.
    for (const std::string& call : IndirectCalls())
        EXPECT_EQ(call.rfind("barrier", 0), 0u) << call;
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
