// A line of rich text from the managed generator's native side, on the built-in font (DejaVu
// Sans), drawn on the OpenGL ES device (Mesa) as a canvas draws it: the generator's vertices and
// the font atlas sampled for alpha, blended over a dark background; read back and compared with
// a golden picture. The atlas is made twice: through the texture's CPU pixels (then uploaded by
// the test) and by the device's sub-rectangle uploads into the engine's own texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
// Each run has the engine's generator make one quad per character, draws the quads with plain GL
// calls into the device's back buffer and checks the pixels. The device has to be current and the
// atlas mode chosen before the font is registered, because generating text fills the atlas that
// the draw samples. Both parameter values share the draw and one golden picture, so the two ways
// of filling the atlas must look alike.
constexpr int kLineWidth = 512, kLineHeight = 48;

// Positions are pixels with y upwards: x 0 gives -1 and x 512 gives 1 in clip space.
const char* const kVertexShader = R"(#version 300 es
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
uniform vec2 u_Size;
out vec4 v_Color;
out vec2 v_UV;
void main()
{
    gl_Position = vec4(in_POSITION0.xy / u_Size * 2.0 - 1.0, 0.0, 1.0);
    v_Color = in_COLOR0;
    v_UV = in_TEXCOORD0;
}
)";
// Coverage sits in red for the test's own upload and in alpha for the engine's texture;
// u_FromAlpha 0 takes red, 1 takes alpha. A red-only texture samples alpha as 1, so the wrong
// choice there would fill whole quads.
const char* const kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D u_Atlas;
uniform float u_FromAlpha;
in vec4 v_Color;
in vec2 v_UV;
out vec4 o_Color;
void main()
{
    vec4 texel = texture(u_Atlas, v_UV);
    o_Color = vec4(v_Color.rgb, v_Color.a * mix(texel.r, texel.a, u_FromAlpha));
}
)";

class TextGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa, public TextTest::TextWorld
{
protected:
    void SetUp() override
    {
        // googletest still calls TearDown after a skip, so the calls there must also work when no
        // set-up ran.
        if (!FontsInstalled())
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        GfxDeviceGLESMesa::SetUp();
        SetUpWorld();
    }
    void TearDown() override
    {
        TearDownWorld();
        GfxDeviceGLESMesa::TearDown();
    }
};
} // namespace

class TextGLESGolden : public TextGLESMesa, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TextGLESGolden, LineOfRichTextOnTheBuiltinFont)
{
    const bool cpuCopy = GetParam();
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, kLineWidth, kLineHeight));
    GfxDevice* previousDevice = SetGfxDevice(device);
    GetGraphicsCaps().updatesDynamicTexturesFromCPU = cpuCopy;
    TextRendering::Font* font = RegisterBuiltinFont();
    const std::u16string text = u"Brelloq 0123 <b>bold</b> <i>it</i> <color=#ff8000>colour</color>";
    TextRendering::TextGenerationRequest request;
    request.text = reinterpret_cast<const uint16_t*>(text.data());
    request.length = static_cast<int32_t>(text.size());
    request.font = TextRendering::GetBuiltinFont();
    ASSERT_EQ(request.font, font);
    request.color = ColorRGBAf(0.9f, 0.9f, 1.0f, 1.0f);
    request.fontSize = 24;
    // 496 wide: with the later shift by 8 this leaves 8 pixels free on either side.
    request.extentsX = float(kLineWidth) - 16.0f;
    request.extentsY = float(kLineHeight);
    request.anchor = 3; // middle-left, in a rectangle from (8, 0)
    request.pivotX = 0.0f;
    request.pivotY = 0.0f;
    TextRendering::NativeTextGenerator generator;
    uint32_t flags = 0;
    ASSERT_TRUE(generator.Populate(request, flags));
    // Markup characters own four vertices too, and four more close the list: 64 characters give
    // 260 vertices.
    ASSERT_EQ(generator.GetVertices().size(), 4 * text.size() + 4);
    std::vector<TextRendering::TextVertex> vertices(generator.GetVertices().begin(), generator.GetVertices().end());
    for (TextRendering::TextVertex& v : vertices)
        v.position.x += 8.0f;
    std::vector<uint16_t> indices;
    // The two triangles of a quad share corners 0 and 2; quad 1 gets 5, 6, 4 and 6, 7, 4. Markup
    // quads have no area, so they can stay in the list.
    for (uint16_t q = 0; q < static_cast<uint16_t>(vertices.size() / 4); ++q)
        for (uint16_t k : {1, 2, 0, 2, 3, 0})
            indices.push_back(static_cast<uint16_t>(4 * q + k));

    GLEntryPointsGLES& g = gl();
    // Compile status is not read here: a shader that fails to compile makes the link fail, which
    // the link check reports.
    const auto compile = [&](GLenum type, const char* source) {
        const GLuint shader = g.glCreateShader(type);
        g.glShaderSource(shader, 1, &source, nullptr);
        g.glCompileShader(shader);
        return shader;
    };
    const GLuint program = g.glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    g.glAttachShader(program, vs);
    g.glAttachShader(program, fs);
    // Locations take effect at the next link, so they are bound before it; the vertex pointers
    // below use the same 0, 1 and 2.
    g.glBindAttribLocation(program, 0, "in_POSITION0");
    g.glBindAttribLocation(program, 1, "in_COLOR0");
    g.glBindAttribLocation(program, 2, "in_TEXCOORD0");
    g.glLinkProgram(program);
    GLint linked = 0;
    g.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    g.glUseProgram(program);
    const float size[2] = {float(kLineWidth), float(kLineHeight)};
    g.glUniform2fv(g.glGetUniformLocation(program, "u_Size"), 1, size);
    g.glUniform1i(g.glGetUniformLocation(program, "u_Atlas"), 0);
    const float fromAlpha = cpuCopy ? 0.0f : 1.0f;
    g.glUniform1fv(g.glGetUniformLocation(program, "u_FromAlpha"), 1, &fromAlpha);

    // Stays 0 when the engine's texture is drawn, so the clean-up deletes only a texture the test
    // made.
    GLuint texture = 0, vertexArray = 0, buffers[2] = {};
    g.glActiveTexture(GL_TEXTURE0);
    Texture2D* engineAtlas = font->GetImpl().GetAtlasTexture();
    ASSERT_NE(engineAtlas, nullptr);
    if (cpuCopy)
    {
        // The CPU pixels, uploaded by the test as one red channel.
        ImageRef atlas;
        ASSERT_TRUE(engineAtlas->GetImageRef(0, 0, atlas));
        g.glGenTextures(1, &texture);
        g.glBindTexture(GL_TEXTURE_2D, texture);
        // Rows are read as tightly packed bytes; the default alignment of 4 would skew a picture
        // whose width is not divisible by 4.
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        g.glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.GetWidth(), atlas.GetHeight(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas.GetImageData());
    }
    else
    {
        // The engine's texture as the device's uploads left it (an alpha texture).
        const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(engineAtlas->GetTextureID())));
        ASSERT_NE(name, 0u);
        g.glBindTexture(GL_TEXTURE_2D, name);
    }
    // The default minifying filter wants mipmaps; with only level 0 the red texture would be
    // incomplete and sample as black, which here means no text.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.glGenVertexArrays(1, &vertexArray);
    // The vertex array records the index buffer binding and the attribute set-up, so it is bound
    // before both.
    g.glBindVertexArray(vertexArray);
    g.glGenBuffers(2, buffers);
    g.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(vertices[0])), vertices.data(), GL_STATIC_DRAW);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    g.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(TextRendering::TextVertex);
    g.glEnableVertexAttribArray(0);
    g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    g.glEnableVertexAttribArray(1);
    // Four bytes at offset 24, normalised so that 255 reads as 1.0. The offsets 0, 24 and 28
    // follow the layout of TextVertex and must change with it.
    g.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(24));
    g.glEnableVertexAttribArray(2);
    g.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(28));

    g.glBindFramebuffer(GL_FRAMEBUFFER, backBuffer->Framebuffer());
    g.glViewport(0, 0, kLineWidth, kLineHeight);
    // State left on by the device could cut or hide the quads. Scissor and colour mask also limit
    // glClear, so they are set before it.
    g.glDisable(GL_SCISSOR_TEST);
    g.glDisable(GL_CULL_FACE);
    g.glDisable(GL_DEPTH_TEST);
    g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.glClearColor(0.08f, 0.1f, 0.16f, 1.0f);
    g.glClear(GL_COLOR_BUFFER_BIT);
    g.glEnable(GL_BLEND);
    // Alpha has its own factors so the back buffer stays opaque: at source alpha 0.5 they give 0.5
    // + 1 x 0.5 = 1, where the colour factors would give 0.75.
    g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    std::vector<uint8_t> pixels(static_cast<size_t>(kLineWidth) * kLineHeight * 4);
    g.glReadPixels(0, 0, kLineWidth, kLineHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(g.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Orange appears where the coloured word is drawn, and nowhere before it.
    size_t orange = 0;
    // Full orange is (255, 128, 0). The background, about (20, 26, 41), fails on red; the pale
    // text, (230, 230, 255), fails on green and blue. Edge pixels count from about 77% coverage,
    // where red passes 200.
    for (size_t i = 0; i < pixels.size(); i += 4)
        orange += pixels[i] > 200 && pixels[i + 1] > 90 && pixels[i + 1] < 170 && pixels[i + 2] < 80 ? 1 : 0;
    EXPECT_GT(orange, 20u);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Text"), "dejavu_line", kLineWidth, kLineHeight, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;

    g.glBindVertexArray(0);
    g.glDeleteVertexArrays(1, &vertexArray);
    g.glDeleteBuffers(2, buffers);
    if (texture != 0)
        g.glDeleteTextures(1, &texture);
    g.glDeleteProgram(program);
    g.glDeleteShader(vs);
    g.glDeleteShader(fs);
    // The GL calls above went past the device, so what it remembers of the GL state no longer
    // holds.
    device->InvalidateState();
    TearDownWorld(); // the font's texture goes while the device is there
    SetGfxDevice(previousDevice);
}

// The names replace the indices in the test's name, so a failure says which way the atlas was
// filled.
INSTANTIATE_TEST_SUITE_P(AtlasUpdates, TextGLESGolden, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "CpuPixels" : "DeviceUploads"; });
