// Forward light set-up: the pixel budget and its hand-over, the falloff curve and the per-vertex
// light values.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Active lights made in code: one record per light, entries pointing at them.
struct ForwardLightsScene
{
    explicit ForwardLightsScene(const std::vector<int>& types)
    {
        for (int type : types)
        {
            SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
            d->m_Type = type;
            records.push_back(d);
            ActiveLight entry;
            d->AddRef();
            entry.light = d;
            entry.type = type;
            entry.cullingMask = ~0u;
            lights.m_Lights.push_back(entry);
        }
    }
    ~ForwardLightsScene()
    {
        lights.Clear();
        for (SharedLightData* d : records)
            d->Release();
    }
    std::vector<SharedLightData*> records;
    ActiveLights lights;
};

struct BlockView
{
    const ForwardLightsBlock* block;
    std::vector<const ActiveLight*> additional, vertex;
};

BlockView Build(dynamic_array<uint8_t>& buffer, const std::vector<LightListEntry>& list, const ActiveLights& lights,
    const ForwardLightsSettings& settings)
{
    const size_t offset = BuildForwardLightsBlock(buffer, list.data(), static_cast<int>(list.size()), lights, ForwardLightsRenderer{},
        false, settings);
    BlockView view;
    view.block = reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
    const ActiveLight* const* pointers = view.block->GetLights();
    for (int i = 0; i < view.block->additionalLightCount; ++i)
        view.additional.push_back(pointers[i]);
    for (int i = 0; i < view.block->vertexLightCount; ++i)
        view.vertex.push_back(pointers[view.block->additionalLightCount + i]);
    return view;
}

TEST(ForwardLights, PixelBudgetAndHandOver)
{
    struct Case
    {
        const char* what;
        std::vector<int> types;
        std::vector<float> importance;
        uint8_t flags;
        std::vector<int> wantAdditional, wantVertex;
        float wantBlend;
        bool shTouched;
    };
    const float blendABC = (5.0f - 3.0f) / (8.0f - 3.0f + 0.001f);
    const Case cases[] = {
        {"A > B > C > D: B is the boundary, also the first vertex light", {2, 2, 2, 2}, {8, 5, 3, 1}, 0, {0, 1}, {1, 2, 3}, blendABC, false},
        {"a gap of 1000 or more: no blending", {2, 2, 2, 2}, {2000, 5, 3, 1}, 0, {0, 1}, {2, 3}, 1.0f, false},
        {"bit 0 drops the rest", {2, 2, 2, 2}, {8, 5, 3, 1}, kForwardDropNonPixelLights, {0, 1}, {}, blendABC, false},
        // The boundary still hands over: B is duplicated as the only vertex light.
        {"a directional beyond the budget goes to the SH", {2, 2, 1}, {8, 5, 3}, 0, {0, 1}, {1}, blendABC, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ForwardLightsScene scene(c.types);
        // The directional light of the last case has a cookie, so it cannot be the main light.
        for (ActiveLight& a : scene.lights.m_Lights)
            a.hasCookie = a.type == kLightDirectional;
        std::vector<LightListEntry> list;
        for (size_t i = 0; i < c.types.size(); ++i)
            list.push_back({static_cast<uint32_t>(i), c.importance[i]});
        ForwardLightsSettings settings;
        settings.flags = c.flags;
        settings.pixelLightCount = 2;
        settings.ambientSH.SetZero();
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        const BlockView view = Build(buffer, list, scene.lights, settings);
        std::vector<const ActiveLight*> wantAdditional, wantVertex;
        for (int i : c.wantAdditional)
            wantAdditional.push_back(&scene.lights.m_Lights[i]);
        for (int i : c.wantVertex)
            wantVertex.push_back(&scene.lights.m_Lights[i]);
        EXPECT_EQ(view.additional, wantAdditional);
        EXPECT_EQ(view.vertex, wantVertex);
        EXPECT_NEAR(view.block->lastAdditionalBlend, c.wantBlend, 1e-6f);
        EXPECT_EQ(view.block->mainLight, nullptr);
        float shSum = 0.0f;
        for (float v : view.block->sh.m_Coefficients)
            shSum += std::fabs(v);
        EXPECT_EQ(shSum > 0.0f, c.shTouched);
        for (int i = 0; i < view.block->additionalLightCount + view.block->vertexLightCount; ++i)
            EXPECT_EQ(view.block->GetOcclusion()[i], 1.0f);
    }
}

TEST(ForwardLights, AttenuationCurveAndImportanceBias)
{
    EXPECT_EQ(LightAttenuationCurve(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightAttenuationCurve(0.5f), 1.0f / 13.5f);
    EXPECT_NEAR(LightAttenuationCurve(1.0f), 0.0f, 1e-7f);
    EXPECT_EQ(LightAttenuationCurve(1.5f), 0.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(0), 0.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(1), 1000.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(2), -1000.0f);
    const float d2[4] = {0, 1, 4, 100}, r2[4] = {25, 25, 25, 25};
    float out[4];
    LightAttenuationFactor4(d2, r2, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[3], 1.0f / 101.0f);
}

TEST(ForwardLights, VertexLightValuesOfASpotLight)
{
    InitBuiltinShaderParamNames();
    RecordingGfxDevice device;
    ShaderLightData spot;
    spot.type = kLightSpot;
    spot.spotAngle = 90.0f;
    spot.range = 4.0f;
    spot.attenuation = 25.0f / 16.0f;
    spot.position = Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
    spot.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    Matrix4x4f view;
    view.SetIdentity();
    SetupVertexLights(device, view, 1, &spot);
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_LightAtten0", index));
    const BuiltinShaderVector atten = device.GetBuiltinParamValues().GetVectorParam(index);
    EXPECT_FLOAT_EQ(atten.x, 0.70710677f);
    EXPECT_NEAR(atten.y, 1.0f / (std::cos(22.5f * 3.14159265f / 180.0f) - std::cos(45.0f * 3.14159265f / 180.0f)), 1e-4f);
    EXPECT_FLOAT_EQ(atten.w, 16.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_SpotDirection0", index));
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(index).z, -1.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_VertexLightParams", index));
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(index).x, 1.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_LightPosition1", index));
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(index).z, 1.0f) << "unused slots";
}
} // namespace
