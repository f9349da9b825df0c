// Blits and camera image-effect chains drawn on the OpenGL ES device (Mesa) with the built-in
// blit shaders baked from their descriptions: a checker copied through "_MainTex_ST" checked
// pixel by pixel, a flipped source, the sources a copy refuses or grabs, the passes of a
// three-pass material and the pass error, the device state a blit restores, and the chains: two
// effects in sequence (invert, then halve), the temporaries a chain borrows and returns, the LDR
// format after an effect that says so, and the one copy of an empty chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraImageEffects.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace ImageEffectsGLESTestsDetail
{
using namespace RendererGLESTesting;

// Passes of texture × _Scale + _Bias under "_MainTex_ST", one for each (source, destination)
// blend factor pair (colour and alpha alike; 0 zero, 1 one, 2 destination colour, 4 one minus
// destination colour).
ShaderAssetWriter::Bytes AffineShaderBytes(const std::vector<std::pair<float, float>>& blends)
{
    namespace A = ShaderAssetWriter;
    namespace W = SubProgramEntryWriter;
    // The GLSL text goes into the vertex entry; the fragment entry carries a program type and no
    // code.
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(kES2ProgramType);
    vertex.code = GfxDeviceGLESTesting::ReadGLESTestText("BlitAffine100.glsl");
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(kES2ProgramType);
    std::vector<SerializedPass> list;
    for (const auto& blend : blends)
    {
        SerializedPass pass = A::MakePass("AFFINE", {A::Variant{kES2ProgramType, 0, 1}});
        // A pair {1, 1} adds to the target and {1, 0} overwrites it. Alpha gets the same factors
        // as colour, so a test can expect one value in all four channels.
        pass.m_State.rtBlend[0].srcBlend = SerializedShaderFloatValue(blend.first);
        pass.m_State.rtBlend[0].destBlend = SerializedShaderFloatValue(blend.second);
        pass.m_State.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(blend.first);
        pass.m_State.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(blend.second);
        list.push_back(pass);
    }
    A::StoredShader stored;
    stored.assetName = "BlitAffine";
    stored.form = A::MakeForm("Tests/BlitAffine", {A::MakeSubShader(list)});
    // Declared as colours, because MakeAffine sets both through SetColor.
    for (const char* name : {"_Scale", "_Bias"})
    {
        SerializedProperty value;
        value.m_Name = name;
        value.m_Type = kSerializedPropertyColor;
        stored.form.m_PropInfo.m_Props.push_back(value);
    }
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    stored.form.m_PropInfo.m_Props.push_back(texture);
    stored.table = A::MakeTable({A::Slice{5, W::WriteProgramData({W::Write(vertex), W::Write(fragment)})}});
    return A::Write(stored);
}

// What the image-effect callbacks of a chain saw, and the material each draws with; each record
// stands behind an object of its own, the effect's target.
struct EffectRecord
{
    // The key of this record in g_Records, and the object the chain hands to the callback.
    Object* target = nullptr;
    // May stay null; the effect then records its call and draws nothing.
    Material* material = nullptr;
    // Source and destination of each call, in call order.
    std::vector<std::pair<RenderTexture*, RenderTexture*>> calls;
    // How many pooled render textures were out when each call began, noted before the effect
    // draws.
    std::vector<size_t> takenDuringCall;
};
// The callback is a plain function that receives a target and two textures, so it finds its record
// through this map. The records are locals of the tests, held by address, which is why TearDown
// empties the map.
std::map<Object*, EffectRecord*> g_Records;
void RecordingEffect(Object* target, Texture* source, Texture* destination)
{
    // An unknown target ends the call here; the lookup below would otherwise insert a null record
    // and follow it.
    ASSERT_EQ(g_Records.count(target), 1u);
    EffectRecord& record = *g_Records[target];
    // The casts rely on the chain passing render textures under their base type, as the tests in
    // this suite do.
    record.calls.push_back({static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination)});
    record.takenDuringCall.push_back(GetRenderBufferManager().GetTakenCount());
    if (record.material != nullptr)
        BlitMaterial(*GetSharedPassContext(), source, static_cast<RenderTexture*>(destination), 0, *record.material, -1, kBlitSetRenderTarget,
            -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}
// The kind is left at its default, which puts the effect into the final list, ahead of the
// after-scale kind.
ImageEffectEntry Effect(EffectRecord& record, bool toLDR = false)
{
    ImageEffectEntry entry;
    entry.target = record.target;
    entry.callback = &RecordingEffect;
    entry.transformsToLDR = toLDR;
    return entry;
}

class ImageEffectsGLESMesa : public RendererGLESMesa
{
protected:
    // Both hooks are emptied because these tests call the blits and chains directly.
    void StartRenderers() override {}
    void StopRenderers() override {}

    void TearDown() override
    {
        g_Records.clear();
        // The built-in blit materials are cached outside the fixture and use shaders this test
        // baked, so they must not live on into the next test.
        ClearBuiltinBlitMaterials();
        // Without a started device there is no active target, pool or camera of this test to undo.
        if (m_Started)
        {
            // The active target is released before the pool is cleaned up, so that a texture about
            // to go is not still bound as the target.
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
            GetRenderManager().SetCurrentCamera(nullptr);
        }
        SetGameManager(4, m_PreviousMapper);
        SetGameManager(6, m_PreviousGraphics);
        // The base class comes last, after the steps above that still work on the device.
        RendererGLESMesa::TearDown();
    }

    // The device, a shader map holding the baked blit shaders (all of them unless `noShaders`).
    bool StartBlits(bool noShaders = false)
    {
        // False means there is no device here; the tests then skip instead of failing.
        if (!Start())
            return false;
        // Both managers are saved before anything is replaced. Slot 6 is not touched here, but the
        // LDR test installs settings of its own there, and TearDown restores both slots.
        m_PreviousMapper = GetGameManagerIfExists(4);
        m_PreviousGraphics = GetGameManagerIfExists(6);
        m_Mapper = Own(static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault)));
        SetGameManager(4, m_Mapper);
        if (!noShaders)
            for (const char* file : {"BlitCopy.shader", "BlitCopyDepth.shader"})
                Register(Bake(file));
        device->BeginFrame();
        return true;
    }
    Shader* Bake(const char* file)
    {
        Shader* shader = Own(TestShaders::BakeFromBakerFolder(file));
        EXPECT_NE(shader->GetRuntimeShader(), nullptr) << file;
        return shader;
    }
    void Register(Shader* shader)
    {
        m_Mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<Shader>(shader), core::string(shader->GetName()));
        // The table is filled by hand, so the index by name has to be rebuilt before a shader can
        // be found under its name.
        m_Mapper->GetShaderTable().RebuildNameIndex();
    }
    Material* MakeAffine(int passes, bool additive, const ColorRGBAf& scale, const ColorRGBAf& bias, const char* name = "Affine")
    {
        // All passes share one blend here; the overload below takes a pair for each pass.
        return MakeAffine(std::vector<std::pair<float, float>>(static_cast<size_t>(passes), additive ? std::pair{1.0f, 1.0f} : std::pair{1.0f, 0.0f}),
            scale, bias, name);
    }
    Material* MakeAffine(const std::vector<std::pair<float, float>>& blends, const ColorRGBAf& scale, const ColorRGBAf& bias, const char* name)
    {
        // The material name is also the file name, so two materials alive in one test need
        // different names, such as "Invert" and "Halve".
        const std::string path = m_Folder->WriteFile(std::string(name) + ".shader", {{1, AffineShaderBytes(blends)}});
        EXPECT_TRUE(m_Folder->Load(path));
        // The 1 is the ID under which the shader was written into the file just above.
        Shader* shader = m_Folder->Find(path, 1);
        Material* material = Own(Material::CreateMaterial(shader, 0));
        // The name matters beyond the file: the pass error quotes it.
        material->SetName(name);
        material->SetColor(MakePropertyNameNow("_Scale"), scale);
        material->SetColor(MakePropertyNameNow("_Bias"), bias);
        return material;
    }
    RenderTexture* MakeTarget(int format = 0)
    {
        RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
        // Width and height are both kTargetSize, which At relies on when it turns a position into
        // an offset.
        target->SetWidth(kTargetSize);
        target->SetHeight(kTargetSize);
        target->SetColorFormat(format);
        EXPECT_TRUE(target->Create());
        return target;
    }
    // A texture of `w` × `h` texels from a function of the texel, nearest and repeating.
    template <class F>
    Texture2D* MakeTexture(int w, int h, F texel)
    {
        Texture2D* texture =
            Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(w, h, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels;
        // Row by row from y = 0, with x running fastest, the order in which SetPixels32 receives
        // them.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texels.push_back(texel(x, y));
        texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
        // Nearest sampling keeps the values unmixed, so a checker texel reads as 0 or 255 and not
        // as something between.
        texture->SetFilterMode(0);
        texture->SetWrapMode(0);
        // The pixels set above are a CPU copy until this uploads them.
        texture->Apply(false, false);
        return texture;
    }
    void Fill(RenderTexture* target, const ColorRGBAf& color)
    {
        ShaderPassContext context(kMemTempAlloc);
        // The target stays active after the call. A blit without a source reads from the active
        // target, so the order of fills and blits matters.
        RenderTexture::SetActive(target);
        GraphicsHelper::Clear(GraphicsHelper::kClearColor, color, 1.0f, 0, context);
    }
    std::vector<uint8_t> Read(RenderTexture* target)
    {
        // ReadTarget reads whatever is active, so the target is made active first, and it stays so
        // afterwards.
        RenderTexture::SetActive(target);
        return ReadTarget();
    }
    static std::vector<int> At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Four bytes per pixel in rows of kTargetSize: pixel (5, 5) starts at (5 * kTargetSize +
        // 5) * 4.
        const size_t i = (static_cast<size_t>(y) * kTargetSize + static_cast<size_t>(x)) * 4u;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    static bool Near(const std::vector<int>& a, const std::vector<int>& b, int tolerance)
    {
        // Compares channel by channel; `b` must have at least as many entries as `a`.
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > tolerance)
                return false;
        return true;
    }

    // The errors blits and chains report (another test may leave an empty built-in resource
    // table behind, whose missing error shader every new material reports).
    size_t BlitErrors() { return m_Log.Count("Unable to blit") + m_Log.Count("Invalid pass number") + m_Log.Count("render texture"); }
    // Gives the record an object to stand behind.
    void Track(std::initializer_list<EffectRecord*> records)
    {
        for (EffectRecord* record : records)
        {
            // A texture of one texel is enough, since the target is used for its identity and not
            // for its content. The caller's records must stay alive as long as a chain can call
            // them.
            record->target = MakeTexture(1, 1, [](int, int) { return ColorRGBA32(0, 0, 0, 255); });
            g_Records[record->target] = record;
        }
    }

    // One context serves all blits of a test, so a blit has to leave its keywords as it found
    // them.
    ShaderPassContext m_Context{kMemTempAlloc};
    ScriptMapper* m_Mapper = nullptr;
    GameManager* m_PreviousMapper = nullptr;
    GameManager* m_PreviousGraphics = nullptr;
    ScriptingTestHarness::LogEntryCapture m_Log;
};

// A checker of 4 × 4 texels: white where x + y is even, black elsewhere.
ColorRGBA32 Checker(int x, int y)
{
    const uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
    return ColorRGBA32(v, v, v, 255);
}

} // namespace ImageEffectsGLESTestsDetail

using namespace ImageEffectsGLESTestsDetail;

TEST_F(ImageEffectsGLESMesa, ACheckerBlitThroughMainTexSTMatchesItsSamplesPixelByPixel)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    Texture2D* checker = MakeTexture(4, 4, Checker);
    RenderTexture* target = MakeTarget();
    Material* copy = GetBuiltinBlitMaterial(kBuiltinBlitCopy);
    ASSERT_NE(copy, nullptr);
    // The first row is a plain copy, the second tests scale and offset with different values per
    // axis, and the third a source stored upside down.
    const struct
    {
        Vector2f scale, offset;
        bool flipped;
    } rows[] = {{{1.0f, 1.0f}, {0.0f, 0.0f}, false}, {{2.0f, 0.5f}, {0.25f, 0.125f}, false}, {{1.0f, 1.0f}, {0.0f, 0.0f}, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.scale.x);
        // The negative height marks the texture as stored upside down; its texels are unchanged,
        // so the flip must come from the blit.
        checker->SetTexelSize(Vector2f(0.25f, row.flipped ? -0.25f : 0.25f));
        BlitMaterial(m_Context, checker, target, 0, *copy, -1, kBlitSetRenderTarget, -1, row.scale, row.offset);
        const std::vector<uint8_t> pixels = Read(target);
        int wrong = 0;
        for (int y = 0; y < kTargetSize; ++y)
            for (int x = 0; x < kTargetSize; ++x)
            {
                // Sampled at pixel centres, hence the added half.
                float v = (y + 0.5f) / kTargetSize;
                // The flip comes before scale and offset.
                if (row.flipped)
                    v = 1.0f - v;
                const float u = (x + 0.5f) / kTargetSize * row.scale.x + row.offset.x;
                v = v * row.scale.y + row.offset.y;
                // Masking with 3 repeats the four texels: u = 2.2 gives 8.8, floored to 8, which
                // wraps to texel 0.
                const int tx = static_cast<int>(std::floor(u * 4.0f)) & 3;
                const int ty = static_cast<int>(std::floor(v * 4.0f)) & 3;
                const ColorRGBA32 expected = Checker(tx, ty);
                // Red alone is enough, because the checker's colour channels are equal; a
                // difference of 1 is allowed for rounding.
                wrong += std::abs(At(pixels, x, y)[0] - expected.r) > 1 ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(BlitErrors(), 0u);
}

TEST_F(ImageEffectsGLESMesa, ThePlainCopyRefusesTheSameTextureAndGrabsWithoutASource)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    RenderTexture* target = MakeTarget();
    RenderTexture* other = MakeTarget();
    Fill(target, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // A texture copied onto itself and a copy with neither source nor destination both leave the
    // target alone, so it must still be red afterwards.
    Blit(m_Context, target, target, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    Blit(m_Context, nullptr, nullptr, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    EXPECT_EQ(At(Read(target), 5, 5), (std::vector<int>{255, 0, 0, 255}));
    // No source and no camera: the whole destination is grabbed from the active target.
    Fill(other, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    // The grab reads from the active target, so `other` is made active right before it.
    RenderTexture::SetActive(other);
    Blit(m_Context, nullptr, target, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    // A pixel far from the origin, to show that the grab covers more than the first corner.
    EXPECT_EQ(At(Read(target), 63, 63), (std::vector<int>{0, 0, 255, 255}));
    // A depth-format source copies through the depth copy shader.
    RenderTexture* depth = Own(RenderTexture::CreateFromCode(0));
    depth->SetWidth(16);
    depth->SetHeight(16);
    depth->SetColorFormat(1);
    depth->SetDepthFormat(2);
    Blit(m_Context, depth, other, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    Material* depthCopy = GetBuiltinBlitMaterial(kBuiltinBlitCopyDepth);
    ASSERT_NE(depthCopy, nullptr);
    EXPECT_STREQ(depthCopy->GetShader()->GetName(), "Hidden/BlitCopyDepth");
    EXPECT_EQ(BlitErrors(), 0u);
}

TEST_F(ImageEffectsGLESMesa, AMissingBlitShaderIsReportedAndNothingDrawn)
{
    if (!StartBlits(true))
        GTEST_SKIP() << "no Mesa GLES";
    RenderTexture* target = MakeTarget();
    RenderTexture* source = MakeTarget();
    Fill(target, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Blit(m_Context, source, target, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    // Exactly one report for the one blit; the green below shows that the target was not touched.
    EXPECT_EQ(m_Log.Count("Unable to blit. Shader is not yet initialized!"), 1u);
    EXPECT_EQ(At(Read(target), 5, 5), (std::vector<int>{0, 255, 0, 255}));
    // The lookup is tried again on the next use.
    Register(Bake("BlitCopy.shader"));
    EXPECT_NE(GetBuiltinBlitMaterial(kBuiltinBlitCopy), nullptr);
    for (int index : {kBuiltinBlitTexArraySlice, kBuiltinBlitTexArraySliceToDepth, kBuiltinBlitTexArraySliceToDepthMSAA})
        EXPECT_EQ(GetBuiltinBlitMaterial(index), nullptr) << "no stereo texture arrays here: " << GetBuiltinBlitShaderName(index);
}

TEST_F(ImageEffectsGLESMesa, EveryPassOfAThreePassMaterialDrawsAndABadPassChangesNothing)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    Texture2D* white = MakeTexture(1, 1, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    RenderTexture* target = MakeTarget();
    // Each pass adds a quarter.
    Material* three = MakeAffine(3, true, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), ColorRGBAf(0.25f, 0.25f, 0.25f, 0.25f), "Three");
    // Three passes add 3 * 0.25 = 0.75, or 191 of 255, and a single pass gives 64. Pass 3 is the
    // first index past the end, and -2 the first below -1, which stands for all passes.
    const struct
    {
        int pass;
        int value;
        const char* error;
    } rows[] = {{-1, 191, ""}, {1, 64, ""}, {3, 0, "Invalid pass number (3) for Graphics.Blit (Material \"Three\" with 3 passes)"},
        {-2, 0, "Invalid pass number (-2) for Graphics.Blit (Material \"Three\" with 3 passes)"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pass);
        // Cleared per row, so the counts below belong to this blit alone.
        m_Log.Clear();
        // Alpha starts at 0 as well, because the passes add to it just as they do to the colours.
        Fill(target, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        // A copy by value; a reference would compare the device's matrix with itself.
        const Matrix4x4f view = device->GetViewMatrix();
        device->SetWireframe(false);
        const ShaderKeywordSet keywords = m_Context.keywords;
        BlitMaterial(m_Context, white, target, 0, *three, row.pass, kBlitSetRenderTarget, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        // Each pass rounds 63.75 by itself, so three of them may reach 192 instead of 191; hence
        // the tolerance of 2.
        EXPECT_TRUE(Near(At(Read(target), 10, 10), {row.value, row.value, row.value, row.value}, 2));
        if (row.error[0] != 0)
        {
            EXPECT_EQ(m_Log.Count(row.error), 1u);
        }
        // A refused pass reports one error and no second one of another kind; a valid pass reports
        // none.
        EXPECT_EQ(BlitErrors(), row.error[0] != 0 ? 1u : 0u);
        EXPECT_EQ(std::memcmp(&device->GetViewMatrix(), &view, sizeof(view)), 0) << "the view matrix comes back";
        EXPECT_FALSE(device->GetWireframe());
        EXPECT_TRUE(m_Context.keywords == keywords);
    }
}

TEST_F(ImageEffectsGLESMesa, AllPassesDrawStrictlyInTheirOrder)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    Texture2D* white = MakeTexture(1, 1, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    RenderTexture* target = MakeTarget();
    // Each pass writes 0.5 with a blend of its own: add, multiply, then d + 0.5 (1 - d). From 0,
    // the order 0, 1, 2 gives 0.5, 0.25, 0.625; every other order of the three ends elsewhere
    // (0.375, 0.75, 1, 0.5, 0.75).
    Material* ordered = MakeAffine({{1.0f, 1.0f}, {2.0f, 0.0f}, {4.0f, 1.0f}}, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f),
        ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), "Ordered");
    // All three end at 0.625, which is 159. Alone on black, pass 0 adds 0.5 for 128, pass 1
    // multiplies by a target of 0 and stays at 0, and pass 2 gives 0.5 * (1 - 0) for 128.
    const struct
    {
        int pass;
        int value;
    } rows[] = {{-1, 159}, {0, 128}, {1, 0}, {2, 128}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pass);
        // Each row starts from black again, since the results depend on what is already in the
        // target.
        Fill(target, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        BlitMaterial(m_Context, white, target, 0, *ordered, row.pass, kBlitSetRenderTarget, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        EXPECT_TRUE(Near(At(Read(target), 20, 40), {row.value, row.value, row.value, row.value}, 2)) << At(Read(target), 20, 40)[0];
    }
    EXPECT_EQ(BlitErrors(), 0u);
}

TEST_F(ImageEffectsGLESMesa, AMultiTapBlitPassesItsFirstOffsetAndDrawsEveryPass)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    Texture2D* white = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    white->SetTexelSize(Vector2f(0.25f, -0.25f)); // stored upside down
    RenderTexture* target = MakeTarget();
    Fill(target, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    Material* two = MakeAffine(2, true, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), ColorRGBAf(0.25f, 0.25f, 0.25f, 0.25f), "Taps");
    // Three different pairs, so that the one found in _BlurOffsets can be told apart: it has to be
    // the first, (1.5, -2).
    const Vector2f offsets[3] = {{1.5f, -2.0f}, {0.0f, 1.0f}, {3.0f, 3.0f}};
    BlitMultiTap(m_Context, white, target, 0, *two, 3, offsets, -1);
    const FastPropertyName blur = MakePropertyNameNow("_BlurOffsets");
    const ColorRGBAf passed = two->GetColor(blur);
    // Red and green carry the offset, blue is 0, and alpha is 1 because the source's texel height
    // is negative.
    EXPECT_EQ(passed.r, 1.5f);
    EXPECT_EQ(passed.g, -2.0f);
    EXPECT_EQ(passed.b, 0.0f);
    EXPECT_EQ(passed.a, 1.0f) << "the flipped source";
    EXPECT_EQ(two->GetTexture(MakePropertyNameNow("_MainTex")), nullptr) << "the source is not kept on the material";
    // Two additive passes of a quarter each make one half, or 128. A single pass would leave 64.
    EXPECT_TRUE(Near(At(Read(target), 30, 30), {128, 128, 128, 128}, 2)) << "both passes drew";
    EXPECT_EQ(BlitErrors(), 0u);
}

TEST_F(ImageEffectsGLESMesa, TwoEffectsInvertThenHalveEveryPixelThroughOneTemporary)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    // A horizontal ramp: x / 63 in red, (63 - x) / 63 in green.
    Texture2D* ramp = MakeTexture(kTargetSize, 1, [](int x, int) {
        // Integer steps over the row: x = 21 gives 85 in red and 170 in green, so red and green
        // differ and a swapped channel would show.
        return ColorRGBA32(static_cast<uint8_t>(x * 255 / 63), static_cast<uint8_t>((63 - x) * 255 / 63), 128, 255);
    });
    RenderTexture* source = MakeTarget();
    RenderTexture* destination = MakeTarget();
    ASSERT_NE(GetBuiltinBlitMaterial(kBuiltinBlitCopy), nullptr);
    Blit(m_Context, ramp, source, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    // The expected values are computed from what the source really holds, so rounding in the copy
    // above does not count as an error of the chain.
    const std::vector<uint8_t> input = Read(source);
    EffectRecord invert, halve;
    Track({&invert, &halve});
    // Inverting is -1 * c + 1. Alpha has scale 0 and bias 1, so it comes out as 1 whatever it was.
    invert.material = MakeAffine(1, false, ColorRGBAf(-1.0f, -1.0f, -1.0f, 0.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), "Invert");
    // Here alpha has scale 1 and passes unchanged while the colours are halved.
    halve.material = MakeAffine(1, false, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), "Halve");
    CameraImageEffects effects;
    AddImageEffect(effects, Effect(invert));
    AddImageEffect(effects, Effect(halve));
    ASSERT_EQ(effects.final.size(), 2u);
    // The baseline; the counts below are compared with it and not with zero.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    RunImageEffectChain(m_Context, source, destination, effects.final);
    ASSERT_EQ(invert.calls.size(), 1u);
    ASSERT_EQ(halve.calls.size(), 1u);
    EXPECT_EQ(invert.calls[0].first, source);
    RenderTexture* temporary = invert.calls[0].second;
    ASSERT_NE(temporary, nullptr);
    EXPECT_STREQ(temporary->GetName(), "ImageEffects Temp");
    EXPECT_EQ(halve.calls[0].first, temporary) << "the first output is the second input";
    EXPECT_EQ(halve.calls[0].second, destination);
    EXPECT_EQ(halve.takenDuringCall[0], taken + 1) << "the first temporary is still out while the second runs";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken) << "and back in the pool afterwards";
    const std::vector<uint8_t> output = Read(destination);
    int worst = 0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        // Alpha is left out because the invert material sets it to 1, so the formula below does
        // not apply to it.
        if (i % 4 == 3)
            continue;
        // Invert, then halve: an input of 55 becomes 200 and then 100. The other order would give
        // about 228.
        const int expected = static_cast<int>(std::lround(0.5 * (255 - input[i])));
        worst = std::max(worst, std::abs(output[i] - expected));
    }
    // The result is rounded to eight bits twice, once in the temporary and once in the
    // destination, so a difference of 1 is accepted.
    EXPECT_LE(worst, 1);
    EXPECT_EQ(BlitErrors(), 0u);
}

TEST_F(ImageEffectsGLESMesa, OneEffectOntoItsOwnSourceWritesATemporaryCopiedBack)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    RenderTexture* target = MakeTarget();
    Fill(target, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EffectRecord halve;
    Track({&halve});
    halve.material = MakeAffine(1, false, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), "Halve");
    dynamic_array<ImageEffectEntry> list(kMemTempAlloc);
    list.push_back(Effect(halve));
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    // Source and destination are the same. Sampling a texture while drawing into it is undefined
    // in OpenGL ES, so the chain has to put another texture between them.
    RunImageEffectChain(m_Context, target, target, list);
    ASSERT_EQ(halve.calls.size(), 1u);
    EXPECT_EQ(halve.calls[0].first, target);
    EXPECT_NE(halve.calls[0].second, target);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken);
    // Half of 255 is 127.5, stored as 128. Alpha stays at 255, and the value in the target itself
    // shows that the temporary was copied back.
    EXPECT_TRUE(Near(At(Read(target), 20, 20), {128, 128, 128, 255}, 1));

    // An empty chain copies a different source once, with no temporary.
    RenderTexture* other = MakeTarget();
    // Compares the number of textures created: one borrowed and returned within the call would
    // leave the taken count as it was.
    const int32_t created = GetRenderBufferManager().GetCreatedCount();
    list.clear();
    RunImageEffectChain(m_Context, target, other, list);
    EXPECT_TRUE(Near(At(Read(other), 20, 20), {128, 128, 128, 255}, 1));
    EXPECT_EQ(GetRenderBufferManager().GetCreatedCount(), created);
    EXPECT_EQ(BlitErrors(), 0u);
}

TEST_F(ImageEffectsGLESMesa, AfterAnEffectThatGoesToLDRTheLaterTemporariesUseTheLDRFormat)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    GraphicsSettings* settings = Own(static_cast<GraphicsSettings*>(
        Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault)));
    // HDR is turned on for all tiers, so the result does not depend on which tier is active.
    for (TierGraphicsSettings& tier : settings->m_TierSettings)
        tier.useHDR = true;
    SetGameManager(6, settings);
    const int hdrFormat = SelectCameraColorFormat(true, false, true);
    const int ldrFormat = SelectCameraColorFormat(false, false, true);
    // The test needs two different formats, and the device must be able to render to the HDR one;
    // otherwise there is nothing to tell apart.
    if (hdrFormat == ldrFormat || !GetGraphicsCaps().supportsRenderTextureFormat[hdrFormat])
        GTEST_SKIP() << "no HDR render textures on this device";
    RenderTexture* source = MakeTarget(hdrFormat);
    RenderTexture* destination = MakeTarget(hdrFormat);
    // Two entries that go to LDR, the second of them redundant.
    EffectRecord first, toLDR, again, last;
    Track({&first, &toLDR, &again, &last});
    dynamic_array<ImageEffectEntry> list(kMemTempAlloc);
    list.push_back(Effect(first));
    list.push_back(Effect(toLDR, true));
    list.push_back(Effect(again, true));
    list.push_back(Effect(last));
    // The records have no materials, so nothing is drawn by the effects. The test looks at the
    // formats of the textures they are given.
    RunImageEffectChain(m_Context, source, destination, list);
    ASSERT_EQ(last.calls.size(), 1u);
    EXPECT_EQ(first.calls[0].second->GetColorFormat(), hdrFormat);
    // The output of the effect that goes to LDR is itself already in the LDR format, not just the
    // ones after it.
    EXPECT_FALSE(IsHDRRenderTextureFormat(toLDR.calls[0].second->GetColorFormat()));
    EXPECT_FALSE(IsHDRRenderTextureFormat(again.calls[0].second->GetColorFormat()));
    // The last effect writes to the caller's destination, which keeps its HDR format; the switch
    // applies to the temporaries between effects.
    EXPECT_EQ(last.calls[0].second, destination);
    // The settings belong to this test, so they leave the slot here; TearDown then puts the
    // earlier manager back.
    SetGameManager(6, nullptr);
}

TEST_F(ImageEffectsGLESMesa, EffectsSortByKindThenComponentOrderAndRegisterOnce)
{
    if (!StartBlits())
        GTEST_SKIP() << "no Mesa GLES";
    EffectRecord a, b, c;
    Track({&a, &b, &c});
    CameraImageEffects effects;
    ImageEffectEntry opaque = Effect(a);
    opaque.kind = ImageEffectEntry::kOpaque;
    ImageEffectEntry afterScale = Effect(b);
    afterScale.kind = ImageEffectEntry::kAfterScale;
    // Added in the reverse of the expected order, so the sorting and not the order of adding
    // decides.
    AddImageEffect(effects, afterScale);
    AddImageEffect(effects, Effect(c));
    AddImageEffect(effects, opaque);
    AddImageEffect(effects, Effect(c)); // the same target and callback again
    ASSERT_EQ(effects.opaque.size(), 1u);
    EXPECT_EQ(effects.opaque[0].target, a.target);
    // Four additions leave three entries: one opaque, and two final ones, because the repeated
    // pair of target and callback is dropped.
    ASSERT_EQ(effects.final.size(), 2u);
    EXPECT_EQ(effects.final[0].target, c.target) << "kind 1 before kind 2";
    EXPECT_EQ(effects.final[1].target, b.target);
    // An entry is found by its target and callback together, the same pair that keeps it from
    // being added twice.
    RemoveImageEffect(effects, c.target, &RecordingEffect);
    EXPECT_EQ(effects.final.size(), 1u);

    // Two plain effects run in the order of their components on the game object, whatever the
    // order they were added in.
    GameObject* go = CreateGameObjectWithComponentsAndFlags("Effects", 0, true, "Transform", "GUILayer", "Camera", static_cast<const char*>(nullptr));
    ASSERT_NE(go, nullptr);
    // The layer was named before the camera when the object was created, so it is the earlier
    // component.
    Component* layer = go->QueryComponentByType(ClassType::GUILayer);
    Component* camera = go->QueryComponentByType(ClassType::Camera);
    CameraImageEffects ordered;
    ImageEffectEntry late = Effect(a);
    // Real components replace the recorded target here, since the order among equal kinds comes
    // from their place on the game object. These effects are never run.
    late.target = camera;
    ImageEffectEntry early = Effect(a);
    early.target = layer;
    // The later component goes in first, so keeping the order of adding would fail.
    AddImageEffect(ordered, late);
    AddImageEffect(ordered, early);
    ASSERT_EQ(ordered.final.size(), 2u);
    EXPECT_EQ(ordered.final[0].target, layer);
    EXPECT_EQ(ordered.final[1].target, camera);

    // What the scripting bridge calls: the filter lands on the game object's camera, in the list
    // of its kind, and leaves it again; a game object without a camera takes none.
    ImageFilter filter;
    filter.behaviour = layer;
    filter.renderFunc = &RecordingEffect;
    filter.kind = ImageFilter::kOpaque;
    filter.transformsToLDR = true;
    // The same camera serves as an effect target above and as the camera that receives the filter
    // below.
    Camera* eye = static_cast<Camera*>(camera);
    EXPECT_TRUE(GetCameraImageFilters().AddImageFilter(*go, filter));
    // Checked first because the pointer may be null, and the lines below go through it.
    ASSERT_NE(eye->GetImageEffects(), nullptr);
    ASSERT_EQ(eye->GetImageEffects()->opaque.size(), 1u);
    // The LDR flag has to survive the step from filter to entry, since the chain reads it from the
    // entry.
    EXPECT_TRUE(eye->GetImageEffects()->opaque[0].transformsToLDR);
    EXPECT_TRUE(eye->GetImageEffects()->final.empty());
    // Removal is given the same filter, so its callback and behaviour match the entry added
    // before.
    GetCameraImageFilters().RemoveImageFilter(*go, filter);
    EXPECT_TRUE(eye->GetImageEffects()->opaque.empty());
    GameObject* bare = CreateGameObjectWithComponentsAndFlags("NoCamera", 0, true, "Transform", static_cast<const char*>(nullptr));
    EXPECT_FALSE(GetCameraImageFilters().AddImageFilter(*bare, filter));
    // These objects were created without Own, so the test destroys them itself.
    DestroyObjectHighLevel(bare, true);
    DestroyObjectHighLevel(go, true);
}
