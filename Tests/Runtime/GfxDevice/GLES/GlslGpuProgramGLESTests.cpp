/*
 * Checks how GLSL ES shader text becomes a usable program, from plain string work up to uniform
 * uploads. The text tests need no GL: they split a source into stages, insert a fragment precision
 * and pick attribute locations. The fixture tests then build programs on a real Mesa context and
 * look at linking, reported failures, reflected parameters and instancing variants. Several of
 * them change global capabilities or swap GL entry points for a single step, and put the old
 * values back before going on. The last test drives the uniform cache against recorded GL calls
 * instead of a context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/DrawsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using GfxDeviceGLESTesting::ExpectTextsValidateStageByStage;
using GfxDeviceGLESTesting::GfxDeviceGLESMesa;
using GfxDeviceGLESTesting::HasGlslValidator;
using ScriptingTestHarness::LogEntryCapture;
const auto& ReadShaderText = GfxDeviceGLESTesting::ReadGLESTestText;

// ---- text preparation (no GL) ----

TEST(GlslTextGLES, StagesAreTheCommonTextAndTheirSections)
{
    struct Case
    {
        const char* text;
        const char* vertex;
        const char* fragment;
    };
    // In the first case the version line stands outside both sections, so it opens both stage
    // texts, while the newline before each #endif is dropped. A section name has to match in full,
    // which is why VERTEXLIKE yields nothing.
    const Case cases[] = {
        {"#version 300 es\n#ifdef VERTEX\nvoid main(){}\n#endif\n#ifdef FRAGMENT\nvoid f(){}\n#endif\n", "#version 300 es\n\nvoid main(){}",
            "#version 300 es\n\nvoid f(){}"},
        {"no sections at all", "", ""},
        {"#ifdef VERTEX\n\n#endif\n#ifdef FRAGMENT\nabc\n#endif\n", "", "abc"}, // 2 characters or fewer: empty
        {"#ifdef VERTEX\nvoid main(){}\n", "", ""},                               // unbalanced: nothing taken
        {"#ifdef VERTEXLIKE\nx\n#endif\n", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string stages[kGlslStageSlotCount];
        SplitGlslStagesGLES(c.text, std::strlen(c.text), stages);
        EXPECT_EQ(stages[kGlslStageVertex], c.vertex) << c.text;
        EXPECT_EQ(stages[kGlslStageFragment], c.fragment) << c.text;
        EXPECT_TRUE(stages[kGlslStageGeometry].empty());
    }
    // The text's length bounds the read, and a zero byte ends it.
    const char unterminated[] = {'#', 'i', 'f', 'd', 'e', 'f', ' ', 'V', 'E', 'R', 'T', 'E', 'X', '\n', 'a', 'b', 'c', 'd'};
    // The array holds 18 characters and no terminator, so sizeof is the exact length. The section
    // also lacks its #endif, and so the vertex stage stays empty.
    std::string stages[kGlslStageSlotCount];
    SplitGlslStagesGLES(unterminated, sizeof(unterminated), stages);
    EXPECT_TRUE(stages[kGlslStageVertex].empty());
    // The length passed below drops just the literal's own terminator and still spans the second
    // section. The fragment stage comes out empty because the embedded zero stops the scan, not
    // because the length does.
    const char withZero[] = "#ifdef VERTEX\nabcd\n#endif\0#ifdef FRAGMENT\nefgh\n#endif\n";
    SplitGlslStagesGLES(withZero, sizeof(withZero) - 1, stages);
    EXPECT_EQ(stages[kGlslStageVertex], "abcd");
    EXPECT_TRUE(stages[kGlslStageFragment].empty());
}

TEST(GlslTextGLES, FragmentPrecisionGoesAfterThePreamble)
{
    struct Case
    {
        const char* text;
        bool es;
        bool highp;
        const char* expected;
    };
    // The statement lands after the version, extension and comment lines, since GLSL wants
    // #version first and #extension before other code. In the comment case it goes in right after
    // the block comment, ahead of the uniform on the same line. A text that already opens with a
    // precision statement, or is not ES, comes back unchanged.
    const Case cases[] = {
        {"#version 300 es\n#extension GL_EXT_x : enable\nvoid main(){}", true, true,
            "#version 300 es\n#extension GL_EXT_x : enable\nprecision highp float;\nvoid main(){}"},
        {"// note\n/* block\n */ uniform float a;", true, false, "// note\n/* block\n */ precision mediump float;\nuniform float a;"},
        {"precision mediump float;\nvoid main(){}", true, true, "precision mediump float;\nvoid main(){}"},
        {"void main(){}", false, true, "void main(){}"},
        {"#version 100", true, true, "#version 100precision highp float;\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrepareFragmentTextGLES(c.text, c.es, c.highp), c.expected) << c.text;
}

TEST(GlslTextGLES, AttributesTakeLocationsInTableOrder)
{
    // The normal is declared first, yet the position takes location 0, because the order comes
    // from the table and not from the text. The second mention of _glesVertex does not add another
    // entry, so the count is 2.
    GlslAttributeBindingsGLES both = FindVertexAttributesGLES("attribute vec4 _glesNormal; attribute vec4 _glesVertex; _glesVertex", 16);
    ASSERT_EQ(both.count, 2);
    EXPECT_STREQ(both.names[0], "_glesVertex");
    EXPECT_STREQ(both.names[1], "_glesNormal");
    EXPECT_EQ(both.channelMask, 0b11u);
    GlslAttributeBindingsGLES uv = FindVertexAttributesGLES("in vec4 in_TEXCOORD0;", 16);
    ASSERT_EQ(uv.count, 1);
    // The mask bit stands for the channel and not for the location: this attribute is the first
    // and sole entry, at index 0, but sets bit 3.
    EXPECT_EQ(uv.channelMask, 1u << 3);
    EXPECT_TRUE(FindVertexAttributesGLES("in_POSITION0 in_COLOR0", 1).tooMany);
    // The numbers at the end of the names are combined, 1 and 4 giving 5; a name with no number
    // after it adds nothing.
    EXPECT_EQ(ParseClipDistanceMaskGLES("HLSLcc_ClipDistances_1 x HLSLcc_ClipDistances_4 HLSLcc_ClipDistances_"), 5u);
    // The directive goes but its newline stays, so the lines below keep their numbers in compiler
    // messages.
    EXPECT_EQ(RemoveExternalImageExtensionGLES("#version 100\n#extension GL_OES_EGL_image_external : require\nvoid main(){}"),
        "#version 100\n\nvoid main(){}");
}

// Every test text, split into its stages, and the fragment texts after precision insertion are
// valid GLSL ES for the reference compiler.
TEST(GlslTextGLES, TestTextsValidateStageByStage)
{
    if (!HasGlslValidator())
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    ExpectTextsValidateStageByStage(
        {"FlatColor100.glsl", "FlatColor300.glsl", "Textured100.glsl", "Reflection300.glsl", "Instanced300.glsl", "BadMatrix300.glsl"});
}

// ---- programs on Mesa ----

class GlslProgramGLESMesa : public GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    // Programs and their parameters go back through the device, so this has to happen before the
    // base class tears the device down.
    void TearDown() override
    {
        for (GlslGpuProgramGLES* program : m_Programs)
            device->DestroyGpuProgram(program);
        for (GpuProgramParameters* parameters : m_Parameters)
            device->DestroyGpuProgramParameters(parameters);
        // The lists must end up empty because a test may call TearDown itself and go on. gtest
        // calls it once more at the end, and leftover pointers would then be destroyed twice.
        m_Programs.clear();
        m_Parameters.clear();
        GfxDeviceGLESMesa::TearDown();
    }

    // Builds a program from the text and hands its ownership to the fixture, so a test never
    // deletes the result. Parameters from earlier calls also live until TearDown, and references
    // to them survive further calls.
    GlslGpuProgramGLES* Make(const std::string& text, const char* shaderName = nullptr)
    {
        GpuProgramCreateInfo info;
        info.shaderName = shaderName;
        GlslGpuProgramGLES* program = ONDREL_NEW(GlslGpuProgramGLES, kMemShader)(text.data(), text.size(), info);
        m_Programs.push_back(program);
        if (info.resultParameters != nullptr)
            m_Parameters.push_back(info.resultParameters);
        // Overwritten on each call, also with null when no parameters were produced, so tests
        // assert on it before reading it.
        lastParameters = info.resultParameters;
        lastChannelMask = info.reportedValue;
        return program;
    }

    GpuProgramParameters* lastParameters = nullptr;
    int lastChannelMask = 0;

private:
    std::vector<GlslGpuProgramGLES*> m_Programs;
    std::vector<GpuProgramParameters*> m_Parameters;
};

TEST_F(GlslProgramGLESMesa, SectionedTextsLinkAtLevelsOneAndTwo)
{
    for (int renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
    {
        ONDREL_EXPECT_GL_CONTEXT(StartDevice(renderer, 64, 64));
        const char* name = renderer == kGfxRendererOpenGLES20 ? "FlatColor100.glsl" : "FlatColor300.glsl";
        GlslGpuProgramGLES* program = Make(ReadShaderText(name), name);
        EXPECT_TRUE(program->IsSupported()) << name;
        ASSERT_TRUE(program->HasVariant()) << name;
        EXPECT_NE(program->GetProgramName(), 0u);
        EXPECT_TRUE(program->HasStage(kGlslStageVertex));
        EXPECT_TRUE(program->HasStage(kGlslStageFragment));
        EXPECT_FALSE(program->HasStage(kGlslStageGeometry));
        // The mask has bits 0 and 2 set, but the locations are packed without gaps. Colour, the
        // second attribute present, is therefore expected at location 1 below.
        EXPECT_EQ(lastChannelMask, 0b101); // position and colour
        GLint location = -1;
        location = gl().glGetAttribLocation(program->GetProgramName(), "in_COLOR0");
        EXPECT_EQ(location, 1);
        // Each renderer level needs a fresh device, so the fixture is cycled by hand. The closing
        // SetUp leaves it in the state gtest's own TearDown expects.
        TearDown();
        SetUp();
    }
}

TEST_F(GlslProgramGLESMesa, FailuresAreReportedAndLeaveNoVariant)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    const std::string good = ReadShaderText("FlatColor300.glsl");
    {
        GLConsoleCapture console;
        std::string broken = good;
        // 22 is the length of the replaced statement, semicolon included. The rest of the shader
        // stays valid, so the unknown identifier is the one error the compiler has to name.
        broken.replace(broken.find("vs_COLOR0 = in_COLOR0;"), 22, "vs_COLOR0 = undefined_thing;");
        GlslGpuProgramGLES* program = Make(broken, "Broken/Shader");
        EXPECT_FALSE(program->HasVariant());
        EXPECT_FALSE(program->IsSupported());
        EXPECT_NE(GLConsoleCapture::Text().find("undefined_thing"), std::string::npos) << GLConsoleCapture::Text();
        EXPECT_NE(GLConsoleCapture::Text().find("Note: Creation of internal variant of shader 'Broken/Shader' failed.\n"), std::string::npos);
    }
    {
        // Stages the context cannot run, vertex textures, too many attributes: each fails its variant.
        struct Case
        {
            const char* what;
            std::string text;
            // Takes away one capability for the length of a single build. The lambdas capture
            // nothing, which lets them convert to this plain function pointer.
            void (*adjust)(GraphicsCaps&);
            // Null means the reason is expected in the log and not in the console text.
            const char* message;
        };
        // The extra stage is appended to a shader that otherwise links, and its body is empty, so
        // what is tested is the stage itself and not its contents.
        const std::string hull = good.substr(0, good.size()) + "#ifdef HULL\nvoid main(){}\n#endif\n";
        const std::string geometry = good + "#ifdef GEOMETRY\nvoid main(){}\n#endif\n";
        std::string vertexTexture = ReadShaderText("FlatColor100.glsl");
        vertexTexture.replace(vertexTexture.find("vs_COLOR0 = in_COLOR0;"), 22, "vs_COLOR0 = texture2D(t, vec2(0.0));");
        const Case cases[] = {
            {"hull", hull, [](GraphicsCaps& caps) { caps.shaderCaps &= ~kShaderCapsTessellationGLES; }, "<unknown>"},
            {"geometry", geometry, [](GraphicsCaps& caps) { caps.shaderCaps &= ~kShaderCapsGeometryGLES; }, "<unknown>"},
            {"vertex texture", vertexTexture, [](GraphicsCaps& caps) { caps.gles.hasVertexTextures = false; },
                "GLES20: vprog textures are used, but not supported.\n"},
            {"attributes", good, [](GraphicsCaps& caps) { caps.gles.maxVertexAttribs = 1; }, nullptr},
        };
        for (const Case& c : cases)
        {
            // The whole capability set is global, so it is copied here and restored straight after
            // the build. Otherwise one case's limit would carry over into the next.
            const GraphicsCaps saved = GetGraphicsCaps();
            c.adjust(GetGraphicsCaps());
            GLConsoleCapture console;
            LogEntryCapture log;
            // No shader name is passed, which is why the notes below speak of '<unknown>'.
            GlslGpuProgramGLES* program = Make(c.text);
            GetGraphicsCaps() = saved;
            EXPECT_FALSE(program->HasVariant()) << c.what;
            EXPECT_NE(GLConsoleCapture::Text().find("Note: Creation of internal variant of shader '<unknown>' failed.\n"), std::string::npos)
                << c.what;
            if (c.message != nullptr)
                EXPECT_NE(GLConsoleCapture::Text().find(c.message), std::string::npos) << c.what;
            else
                EXPECT_EQ(log.Count("Shader uses too many vertex attributes for this platform (max is 1)"), 1u);
        }
    }
    {
        // Too many textures: the program works but is not supported.
        const GraphicsCaps saved = GetGraphicsCaps();
        // The reflection shader uses three textures, one more than this limit. Unlike the cases
        // above, the variant is kept and just the supported flag drops.
        GetGraphicsCaps().maxTexUnits = 2;
        GLConsoleCapture console;
        GlslGpuProgramGLES* program = Make(ReadShaderText("Reflection300.glsl"), "Many/Textures");
        GetGraphicsCaps() = saved;
        EXPECT_TRUE(program->HasVariant());
        EXPECT_FALSE(program->IsSupported());
        EXPECT_NE(GLConsoleCapture::Text().find("Warning: Shader 'Many/Textures' exceeds the number of texture image units, marking as unsupported.\n"),
            std::string::npos);
    }
    {
        // Link failure: a varying the vertex stage does not write.
        LogEntryCapture log;
        // Only the fragment side is renamed, in both the declaration and its use. Each stage still
        // compiles alone, and the mismatch with the vertex output surfaces when they are linked.
        std::string unlinked = good;
        unlinked.replace(unlinked.find("in mediump vec4 vs_COLOR0;"), 26, "in mediump vec4 vs_OTHER;");
        unlinked.replace(unlinked.find("SV_Target0 = vs_COLOR0;"), 23, "SV_Target0 = vs_OTHER;");
        GlslGpuProgramGLES* program = Make(unlinked);
        EXPECT_FALSE(program->HasVariant());
        EXPECT_EQ(log.Count("-------- GLSL link error: "), 1u);
    }
}

// Mesa always has an info log for a failure; these hide it, as some drivers do.
decltype(GLEntryPointsGLES::glGetShaderiv) g_RealGetShaderiv = nullptr;
decltype(GLEntryPointsGLES::glGetProgramiv) g_RealGetProgramiv = nullptr;
// Answers 0 for the log length and forwards other queries, so the compile status is still the
// driver's real one. GL entry points are plain function pointers with no room for state, hence the
// globals holding the real functions.
void GL_APIENTRY GetShaderivWithoutLog(GLuint shader, GLenum name, GLint* value)
{
    if (name == GL_INFO_LOG_LENGTH)
        *value = 0;
    else
        g_RealGetShaderiv(shader, name, value);
}
void GL_APIENTRY GetProgramivWithoutLog(GLuint program, GLenum name, GLint* value)
{
    if (name == GL_INFO_LOG_LENGTH)
        *value = 0;
    else
        g_RealGetProgramiv(program, name, value);
}

TEST_F(GlslProgramGLESMesa, CompileAndLinkHelpersReportAndDelete)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    GLWrapperGLES& wrapper = device->GetWrapper();
    GLConsoleCapture console;
    // The first argument is the stage: 0 is used for vertex shaders here and 4 for fragment
    // shaders, matching their positions in CreateProgram.
    GLuint shader = wrapper.CompileShader(0, "#version 300 es\nvoid main()\n{\n    gl_Position = vec4(undefined_thing);\n}\n");
    EXPECT_FALSE(wrapper.CheckShader(shader));
    // A failed check also overwrites the caller's handle with this value, so the deleted shader's
    // name cannot be used again by mistake.
    EXPECT_EQ(shader, 0xFFFFFFFFu);
    EXPECT_NE(GLConsoleCapture::Text().find("error"), std::string::npos);
    EXPECT_EQ(GLConsoleCapture::Text().back(), '\n');
    {
        // Failures without an info log: a fixed message each, the shader still deleted.
        LogEntryCapture log;
        // The real pointers have to be saved before the swap, because the replacements forward to
        // them.
        g_RealGetShaderiv = gl().glGetShaderiv;
        g_RealGetProgramiv = gl().glGetProgramiv;
        gl().glGetShaderiv = &GetShaderivWithoutLog;
        gl().glGetProgramiv = &GetProgramivWithoutLog;
        GLuint silent = wrapper.CompileShader(0, "#version 300 es\nvoid main() { broken }\n");
        // The outcome is kept in a variable and checked after the real entry points are back, so
        // the swap covers just the wrapper calls.
        const bool compiled = wrapper.CheckShader(silent);
        GLuint lone = wrapper.CompileShader(0, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
        GLuint vertexOnly = wrapper.CreateProgram(lone, 0, 0, 0, 0); // no fragment stage: ES refuses to link it
        wrapper.LinkProgram(vertexOnly);
        const bool linked = wrapper.CheckProgram(vertexOnly);
        gl().glGetShaderiv = g_RealGetShaderiv;
        gl().glGetProgramiv = g_RealGetProgramiv;
        EXPECT_FALSE(compiled);
        EXPECT_EQ(silent, 0xFFFFFFFFu);
        EXPECT_EQ(log.Count("GLSL compilation failed, no infolog provided"), 1u);
        EXPECT_FALSE(linked);
        EXPECT_EQ(log.Count("-------- GLSL link failed, no info log provided."), 1u);
        // The ordinary link error heading must not appear as well: with no log there is one fixed
        // message and nothing else.
        EXPECT_EQ(log.Count("-------- GLSL link error"), 0u);
        wrapper.DeleteProgram(vertexOnly);
        wrapper.DeleteShader(lone);
    }

    // Deleting the current program leaves 0 bound.
    GLuint vertex = wrapper.CompileShader(0, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
    GLuint fragment = wrapper.CompileShader(4, "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    ASSERT_TRUE(wrapper.CheckShader(vertex));
    ASSERT_TRUE(wrapper.CheckShader(fragment));
    GLuint program = wrapper.CreateProgram(vertex, 0, 0, 0, fragment);
    wrapper.LinkProgram(program);
    ASSERT_TRUE(wrapper.CheckProgram(program));
    // GL does not really delete a program while it is current, it merely flags it. The program is
    // made current here so that the delete has to unbind it first.
    wrapper.UseProgram(program, false);
    wrapper.DeleteProgram(program);
    EXPECT_EQ(program, 0xFFFFFFFFu);
    EXPECT_EQ(wrapper.GetBoundProgram(), 0u);
    // The wrapper's own record and the driver's state are checked separately, since a stale record
    // could make a later UseProgram skip a bind it needs.
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    wrapper.DeleteShader(vertex);
    wrapper.DeleteShader(fragment);
}

decltype(GLEntryPointsGLES::glGetActiveUniform) g_RealGetActiveUniform = nullptr;
// Forwards to the driver and then cuts the suffix from one uniform, _Offsets, leaving other names
// as they are.
void GL_APIENTRY GetActiveUniformWithoutArraySuffix(GLuint program, GLuint index, GLsizei capacity, GLsizei* length, GLint* size,
    GLenum* type, GLchar* name)
{
    // A local length is used because callers may pass null for theirs, and the cut below needs the
    // number in any case.
    GLsizei written = 0;
    g_RealGetActiveUniform(program, index, capacity, &written, size, type, name);
    if (std::strcmp(name, "_Offsets[0]") == 0)
    {
        // "_Offsets[0]" has 11 characters; taking off 3 leaves the 8 of "_Offsets", and the
        // returned length agrees with the shortened name.
        written -= 3;
        name[written] = '\0';
    }
    if (length != nullptr)
        *length = written;
}

TEST_F(GlslProgramGLESMesa, ReflectionFollowsTheCrossCompilerNaming)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    // Captures for the whole test. The counts further down are running totals, which is why the
    // first program has to log nothing under "GLSL:".
    LogEntryCapture log;
    GlslGpuProgramGLES* program = Make(ReadShaderText("Reflection300.glsl"));
    ASSERT_TRUE(program->HasVariant());
    ASSERT_NE(lastParameters, nullptr);
    const GpuProgramParameters& parameters = *lastParameters;
    // Looks a parameter up by its property index instead of comparing strings: Init gives equal
    // names the same index. Returns null when the name was not reflected, which the later checks
    // rely on.
    const auto findValue = [](const dynamic_array<GpuValueParameter>& list, const char* name) -> const GpuValueParameter* {
        FastPropertyName id;
        id.Init(name);
        for (const GpuValueParameter& parameter : list)
            if (parameter.name.index == id.index)
                return &parameter;
        return nullptr;
    };
    // Vectorised matrices: 4 vec4 are one matrix (the built-in slot), 8 are an array of 2.
    EXPECT_GE(parameters.GetBuiltinMatrixParam(kBuiltinMatrixObjectToWorld).index, 0);
    EXPECT_EQ(parameters.GetBuiltinMatrixParam(kBuiltinMatrixObjectToWorld).vectorized, 1);
    const GpuValueParameter* bones = findValue(parameters.GetValueParams(), "_Bones");
    ASSERT_NE(bones, nullptr);
    // 8 vec4 at 4 per matrix make 2 matrices, so the size counts matrices and not the uniform's
    // own elements.
    EXPECT_EQ(bones->arraySize, 2);
    EXPECT_EQ(bones->rowCount, 4);
    EXPECT_EQ(bones->columnCount, 4);
    EXPECT_NE(bones->flags & kGpuParamFlagVectorizedMatrix, 0);
    // "[0]" arrays keep their size; scalars and int vectors are plain.
    const GpuValueParameter* offsets = findValue(parameters.GetValueParams(), "_Offsets");
    ASSERT_NE(offsets, nullptr);
    EXPECT_EQ(offsets->arraySize, 8);
    const GpuValueParameter* scale = findValue(parameters.GetValueParams(), "_Scale");
    ASSERT_NE(scale, nullptr);
    // A uniform that is not an array reports 0, not 1.
    EXPECT_EQ(scale->arraySize, 0);
    const GpuValueParameter* steps = findValue(parameters.GetValueParams(), "_Steps");
    ASSERT_NE(steps, nullptr);
    // Type 1 marks integer data; the upload test at the end sends such a parameter through
    // glUniform2iv.
    EXPECT_EQ(steps->dataType, 1);
    EXPECT_EQ(steps->columnCount, 2);
    // Samplers on consecutive units; the comparison prefix is cut.
    ASSERT_EQ(parameters.GetTextureParams().size(), 3u);
    FastPropertyName shadow;
    shadow.Init("_ShadowMap");
    bool foundShadow = false;
    // The shadow map may sit at any position in the list, so the search does not assume an order.
    // Three textures on consecutive units give indices 0 to 2.
    for (const GpuTextureParameter& texture : parameters.GetTextureParams())
    {
        EXPECT_GE(texture.index, 0);
        EXPECT_LE(texture.index, 2);
        foundShadow = foundShadow || texture.name.index == shadow.index;
    }
    EXPECT_TRUE(foundShadow);
    EXPECT_EQ(parameters.GetTextureParams()[2].index, 2);
    // Blocks: the ordinary one with its struct array, and the instancing one.
    ASSERT_EQ(parameters.GetConstantBuffers().size(), 2u);
    const GpuConstantBuffer* globals = nullptr;
    const GpuConstantBuffer* instancing = nullptr;
    // Sorts the buffers by kind. As there are exactly two, finding both pointers set afterwards
    // proves there is one of each kind.
    for (const GpuConstantBuffer& buffer : parameters.GetConstantBuffers())
        (buffer.kind == kConstantBufferInstancing ? instancing : globals) = &buffer;
    ASSERT_NE(globals, nullptr);
    ASSERT_NE(instancing, nullptr);
    // The lights start at byte 16 and take 2 * 32 = 64 bytes, ending at 80; another 64 bring the
    // block to 144.
    EXPECT_EQ(globals->size, 16 + 64 + 64);
    ASSERT_EQ(globals->structParams.size(), 1u);
    const GpuStructParameter& lights = globals->structParams[0];
    EXPECT_EQ(lights.arraySize, 2);
    EXPECT_EQ(lights.structSize, 32);
    EXPECT_EQ(lights.index, 16);
    EXPECT_EQ(lights.members.size(), 2u);
    // A size above zero shows that the view matrix was found inside a block and not as a loose
    // uniform.
    EXPECT_GT(parameters.GetBuiltinMatrixParam(kBuiltinMatrixView).constantBufferSize, 0);
    EXPECT_EQ(findValue(instancing->valueParams, "_InstanceColor")->arraySize, 4);
    EXPECT_EQ(log.Count("GLSL:"), 0u);

    // Digits outside 2 to 4 are refused; the rest of the program is reflected.
    Make(ReadShaderText("BadMatrix300.glsl"));
    // The new program has its own parameters, so the next checks read lastParameters again and not
    // the reference taken above.
    EXPECT_EQ(log.Count("GLSL: Invalid matrix dimensions in shader!"), 1u);
    ASSERT_NE(lastParameters, nullptr);
    EXPECT_NE(findValue(lastParameters->GetValueParams(), "_Plain"), nullptr);

    // A driver that names an array without "[0]": the array is refused, the rest reflected.
    g_RealGetActiveUniform = gl().glGetActiveUniform;
    // In place for this one build, as reflection happens while the program is created.
    gl().glGetActiveUniform = &GetActiveUniformWithoutArraySuffix;
    Make(ReadShaderText("Reflection300.glsl"));
    gl().glGetActiveUniform = g_RealGetActiveUniform;
    EXPECT_EQ(log.Count("GLSL: unsupported array parameter '_Offsets'"), 1u);
    ASSERT_NE(lastParameters, nullptr);
    EXPECT_EQ(findValue(lastParameters->GetValueParams(), "_Offsets"), nullptr);
    EXPECT_NE(findValue(lastParameters->GetValueParams(), "_Scale"), nullptr);
}

TEST_F(GlslProgramGLESMesa, InstancingVariantsAreCompiledOnceAndKeptSorted)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    GetGraphicsCaps().gles.hasClipDistance = true;
    GlslGpuProgramGLES* program = Make(ReadShaderText("Instanced300.glsl"));
    ASSERT_TRUE(program->HasVariant());
    EXPECT_TRUE(program->KeepsStageSources());
    EXPECT_EQ(program->GetClipDistanceMask(), 1u);
    // The result tells whether the selection changed, not whether the size is available. Asking
    // for 4 again returns false, and going from 2 back to 4 returns true though nothing new is
    // built.
    EXPECT_TRUE(program->SelectInstancingVariant(4));
    EXPECT_FALSE(program->SelectInstancingVariant(4));
    EXPECT_TRUE(program->SelectInstancingVariant(2));
    EXPECT_TRUE(program->SelectInstancingVariant(4)); // found, not compiled again
    // These are the initial variant of size 0 and the ones for 2 and 4.
    EXPECT_EQ(program->GetVariantCount(), 3u);
    EXPECT_TRUE(program->SelectInstancingVariant(3));
    // Size 3 goes in between 2 and 4, which moves the variant for 4 from index 2 to index 3. An
    // index is therefore not a lasting handle to a variant.
    ASSERT_EQ(program->GetVariantCount(), 4u);
    const int sizes[] = {0, 2, 3, 4};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(program->GetVariant(i).instancingArraySize, sizes[i]);
    // The define went in at the marker: the array has the variant's size.
    GLint size = 0;
    GLenum type = 0;
    char name[64];
    // Index 3 now holds the variant for 4 instances, so its array should report 4 elements.
    const GLuint variant = program->GetVariant(3).program;
    GLint count = 0;
    gl().glGetProgramiv(variant, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        gl().glGetActiveUniform(variant, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        if (std::strcmp(name, "_Positions[0]") == 0)
        {
            EXPECT_EQ(size, 4);
        }
    }
    EXPECT_GE(program->GetVariant(3).builtinLocations[kBuiltinMatrixViewProjection], 0);

    // Without the marker there is one variant whatever is asked.
    GlslGpuProgramGLES* plain = Make(ReadShaderText("FlatColor300.glsl"));
    // False here means the selection stays on the sole variant, so a caller has nothing to rebind.
    EXPECT_FALSE(plain->SelectInstancingVariant(8));
    EXPECT_EQ(plain->GetVariantCount(), 1u);
}

TEST(UniformCacheGLES, StartsAsNaNAndUploadsOnlyChangedEntries)
{
    // Three shapes cover the layout rules: a float vector at location 3, an array of 3 matrices
    // sent as vec4 rows at location 7, and a two-component integer vector at location 9.
    GpuValueParameter parameters[3];
    parameters[0].rowCount = 1;
    parameters[0].columnCount = 4; // a vector
    parameters[0].index = 3;
    parameters[1].rowCount = 4;
    parameters[1].columnCount = 4;
    parameters[1].arraySize = 3;
    parameters[1].flags = kGpuParamFlagMatrix | kGpuParamFlagVectorizedMatrix;
    parameters[1].index = 7;
    parameters[2].rowCount = 1;
    parameters[2].columnCount = 2;
    parameters[2].dataType = 1;
    parameters[2].index = 9;
    UniformCacheGLES cache;
    dynamic_array<int> locations;
    BuildUniformCache(cache, parameters, 3, locations);
    // The array needs 3 * 16 = 48 values. The two vectors leave their array size unset and count
    // as one element each, with 4 and 2 values.
    ASSERT_EQ(cache.store.size(), 4u + 48u + 2u);
    for (float value : cache.store)
    {
        uint32_t bits;
        // The bits are compared because a NaN is not equal even to itself, so comparing the floats
        // would fail.
        std::memcpy(&bits, &value, 4);
        EXPECT_EQ(bits, 0x7FC00000u);
    }
    for (const UniformCacheGLES::Entry& entry : cache.entries)
        EXPECT_EQ(entry.serial, 0);
    EXPECT_EQ(cache.entries[1].offset, 4);
    // Entries are packed in parameter order, so the third starts at 4 + 48 = 52.
    EXPECT_EQ(cache.entries[2].offset, 52);
    EXPECT_EQ(std::vector<int>(locations.begin(), locations.end()), std::vector<int>({3, 7, 9}));

    // Static so that the lambdas below can reach it without a capture, which would stop them
    // converting to GL function pointers. It outlives the test, hence the clear before use.
    static std::vector<std::string> calls;
    calls.clear();
    ScriptedGLDriver driver;
    GraphicsCaps caps;
    GLWrapperGLES wrapper;
    wrapper.Init(caps, kGLContextLevelES30);
    wrapper.gl.glUniform4fv = [](GLint location, GLsizei count, const GLfloat*) { calls.push_back(GLCallText("glUniform4fv", {location, count})); };
    wrapper.gl.glUniform2iv = [](GLint location, GLsizei count, const GLint*) { calls.push_back(GLCallText("glUniform2iv", {location, count})); };
    // The third entry keeps serial 0, which sets the three apart: 5, 6 and 0.
    cache.entries[0].serial = 5;
    cache.entries[1].serial = 6;
    // An entry is sent when its serial is at least the one given. With 6 that leaves the matrices,
    // whose count is 3 * 4 = 12 vec4.
    UploadChangedUniforms(wrapper, cache, 6, parameters, 3, locations.data());
    EXPECT_EQ(calls, std::vector<std::string>({GLCallText("glUniform4fv", {7, 12})}));
    calls.clear();
    // A serial of 0 is reached by all three entries, including the one never changed, so this
    // forces a full upload in parameter order.
    UploadChangedUniforms(wrapper, cache, 0, parameters, 3, locations.data());
    EXPECT_EQ(calls, std::vector<std::string>({GLCallText("glUniform4fv", {3, 1}), GLCallText("glUniform4fv", {7, 12}),
                         GLCallText("glUniform2iv", {9, 1})}));
}
} // namespace
