/*
 * Checks halo drawing from its colour and geometry helpers up to the recorded draw. AddHaloAtDepth
 * fills records in the manager, Render runs them through a camera, and the tests read back the
 * recorded chunk draws, their vertex bytes and the vertex count of each job. View depth is
 * negative in front of the camera, so a halo at -5 is visible and one at 3 is not.
 */
#include "Runtime/Camera/HaloManager.h"

#include <cstring>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/ScreenSpaceEffectsTestSupport.h"

namespace
{
using ScreenSpaceEffectsTest::ScreenSpaceFixture;

class HaloManagerTest : public ScreenSpaceFixture
{
protected:
    void SetUp() override
    {
        ScreenSpaceFixture::SetUp();
        // The halo shader must be in place before a render, or nothing is drawn, as the last test
        // shows.
        InstallEffectShaders();
        m_Camera = MakeCamera("camera"); // at z = -10 looking along +z
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    // A halo of size 1 at view depth z (world z = -10 - z) on layer bit `layerMask`.
    int32_t AddHaloAtDepth(float z, uint32_t layerMask = 1)
    {
        const int32_t handle = m_Halos.AddHalo(1);
        HaloRecord& record = *m_Halos.FindHalo(handle);
        // For a view depth of -5 the world z is -10 + 5 = -5, five units in front of the camera.
        record.position = Vector3f(0.0f, 0.0f, -10.0f - z);
        record.size = 1.0f;
        record.color = ColorRGBA32(255, 255, 255, 255);
        record.layerMask = layerMask;
        return handle;
    }
    void Render()
    {
        CullResults results;
        ShaderPassContext context(kMemTempAlloc);
        m_Halos.RenderHalos(results, context, m_Camera->GetWorldToCameraMatrix());
    }

    HaloManager m_Halos;
    Camera* m_Camera = nullptr;
};

TEST_F(HaloManagerTest, ColourFadesFromTheHalosSizeToTwiceIt)
{
    // With size 1 the fade runs from depth 1 to depth 2. Halfway, 255 * 129 / 256 is about 128.5
    // and is cut to 128; at the near end 255 / 256 stays below 1 and gives 0.
    const struct
    {
        float z;
        uint8_t channel; // of 255
    } cases[] = {
        {-1.0f, 0},     // factor 1/256
        {-1.5f, 128},   // factor 129/256
        {-1.99f, 252},  // factor 253/256
        {-2.0f, 255},   // full colour from twice the size on
        {-50.0f, 255},
    };
    for (const auto& c : cases)
    {
        const ColorRGBA32 color = HaloColorAtDepth(ColorRGBA32(255, 255, 255, 255), c.z, 1.0f, false);
        EXPECT_EQ(color.r, c.channel) << c.z;
        EXPECT_EQ(color.a, c.channel) << c.z;
    }
    // Linear colour space decodes R, G and B afterwards; alpha stays.
    const ColorRGBA32 linear = HaloColorAtDepth(ColorRGBA32(128, 128, 128, 128), -5.0f, 1.0f, true);
    EXPECT_EQ(linear.r, 55);
    EXPECT_EQ(linear.a, 128);
}

TEST_F(HaloManagerTest, TheScreenFanIsOneStripAroundTheApex)
{
    ScreenSpaceVertex v[kHaloVertexCount];
    BuildHaloScreenFan(Vector3f(1.0f, 2.0f, -5.0f), 2.0f, ColorRGBA32(1, 2, 3, 4), v);
    // The apex is pulled towards the camera by a third of the size, here from -5 to about -4.33,
    // while the ring stays at the halo's own depth.
    const float apexZ = -5.0f + 0.333f * 2.0f;
    // The apex returns between ring points, which makes a strip act as a fan. It is doubled at
    // both ends, so the triangles between two halos have no area and many halos fit in one strip.
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
    {
        EXPECT_FLOAT_EQ(v[i].z, apexZ) << i;
        EXPECT_EQ(v[i].u, 0.5f) << i;
    }
    // Around the centre (1, 2) with size 2, x runs from -1 to 3 and y from 0 to 4. Vertex 18
    // repeats vertex 2 to close the ring.
    const struct
    {
        int index;
        float x, y, u, v;
    } ring[] = {{2, -1, 2, 0, 0.5f}, {4, -1, 0, 0, 0}, {6, 1, 0, 0.5f, 0}, {8, 3, 0, 1, 0}, {10, 3, 2, 1, 0.5f},
        {12, 3, 4, 1, 1}, {14, 1, 4, 0.5f, 1}, {16, -1, 4, 0, 1}, {18, -1, 2, 0, 0.5f}};
    for (const auto& r : ring)
    {
        EXPECT_EQ(v[r.index].x, r.x) << r.index;
        EXPECT_EQ(v[r.index].y, r.y) << r.index;
        EXPECT_EQ(v[r.index].z, -5.0f) << r.index;
        EXPECT_EQ(v[r.index].u, r.u) << r.index;
        EXPECT_EQ(v[r.index].v, r.v) << r.index;
    }
    EXPECT_EQ(v[7].color, ColorRGBA32(1, 2, 3, 4));
}

TEST_F(HaloManagerTest, HalosNearerThanTheirSizeOrOnHiddenLayersAreSkipped)
{
    AddHaloAtDepth(-1.0f);       // exactly -size: drawn (dimmest)
    AddHaloAtDepth(-0.99f);      // closer than its size: skipped
    AddHaloAtDepth(3.0f);        // behind the camera
    AddHaloAtDepth(-4.0f, 1u << 5); // layer 5
    m_Camera->SetCullingMask(~(1u << 5));
    Render();
    // One halo of the four is left, and one halo is 21 vertices.
    ASSERT_EQ(m_Halos.GetLastJobVertexCounts().size(), 1u);
    EXPECT_EQ(m_Halos.GetLastJobVertexCounts()[0], 21u);
    ASSERT_EQ(Chunks().GetDraws().size(), 1u);
    const RecordedChunkDraw& draw = Chunks().GetDraws()[0];
    EXPECT_EQ(Chunks().GetChunkTopology(draw.chunk), kPrimitiveTriangleStrip);
    const uint8_t* bytes = Chunks().GetChunkVertices(draw.chunk);
    ASSERT_NE(bytes, nullptr);
    ScreenSpaceVertex ringPoint;
    // Vertex 2 is the first ring point. It carries the halo's depth as it is, while vertices 0 and
    // 1 are the shifted apex.
    std::memcpy(&ringPoint, bytes + 2 * sizeof(ScreenSpaceVertex), sizeof(ringPoint));
    EXPECT_EQ(ringPoint.color.r, 0) << "255 at factor 1/256";
    EXPECT_EQ(ringPoint.z, -1.0f);
}

TEST_F(HaloManagerTest, SixtyFiveHalosMakeTwoJobsAndOneDraw)
{
    for (int i = 0; i < 65; ++i)
        AddHaloAtDepth(-5.0f - static_cast<float>(i));
    Render();
    // A job takes up to 64 halos: 64 * 21 = 1344 vertices, and the 65th halo goes to a second job.
    // Both fill one chunk, so there is still one draw.
    ASSERT_EQ(m_Halos.GetLastJobVertexCounts().size(), 2u);
    EXPECT_EQ(m_Halos.GetLastJobVertexCounts()[0], 1344u);
    EXPECT_EQ(m_Halos.GetLastJobVertexCounts()[1], 21u);
    EXPECT_EQ(m_Halos.GetLastDrawCount(), 1);
    ASSERT_EQ(Chunks().GetDraws().size(), 1u);
    EXPECT_EQ(Chunks().GetChunkVertexBytes(Chunks().GetDraws()[0].chunk), 65u * 21u * sizeof(ScreenSpaceVertex));
    // The view and world matrices the device had are back.
    EXPECT_EQ(std::memcmp(m_Device.GetWorldMatrix().GetPtr(), MathConstants::Identity4x4().GetPtr(), 64), 0);
}

TEST_F(HaloManagerTest, HandlesStayWhenOthersGoAndGrowFromTheLast)
{
    const int32_t a = m_Halos.AddHalo(1), b = m_Halos.AddHalo(1), c = m_Halos.AddHalo(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    m_Halos.RemoveHalo(b);
    EXPECT_EQ(m_Halos.FindHalo(b), nullptr);
    ASSERT_NE(m_Halos.FindHalo(c), nullptr);
    EXPECT_EQ(m_Halos.FindHalo(c)->handle, 3);
    EXPECT_EQ(m_Halos.AddHalo(1), 4);
    m_Halos.RemoveHalo(4);
    m_Halos.RemoveHalo(c);
    // Handle 1 is the last record left, so 2 is given out again although it once named b. A handle
    // kept after its removal can therefore name another halo.
    EXPECT_EQ(m_Halos.AddHalo(1), 2) << "the last record's handle + 1";
    m_Halos.RemoveHalo(99); // unknown: nothing
    EXPECT_EQ(m_Halos.GetRecords().size(), 2u);
}

TEST_F(HaloManagerTest, NothingIsDrawnWithAReplacementShaderOrWithoutTheHaloShader)
{
    AddHaloAtDepth(-5.0f);
    CullResults replaced;
    replaced.replacementShader = m_Shaders[0];
    EXPECT_FALSE(m_Halos.HasHalosToDraw(replaced));
    ShaderPassContext context(kMemTempAlloc);
    // Called in spite of the false answer above, to show that the render itself also draws
    // nothing.
    m_Halos.RenderHalos(replaced, context, m_Camera->GetWorldToCameraMatrix());
    m_Settings->m_BuiltinShaders[GraphicsSettings::kLightHalo].m_Shader.instanceID = 0;
    Render();
    // One check covers both renders, the one with a replacement shader and the one without the
    // halo shader.
    EXPECT_TRUE(Chunks().GetDraws().empty());
}
} // namespace
