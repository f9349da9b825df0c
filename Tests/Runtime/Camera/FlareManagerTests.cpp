#include "Runtime/Camera/FlareManager.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Runtime/Camera/ScreenSpaceEffectsTestSupport.h"

namespace
{
using ScreenSpaceEffectsTest::ScreenSpaceFixture;

// Answers every ray with `hits` and records the layer masks it was asked with.
class OcclusionRaycast final : public IRaycast
{
public:
    // The initialiser reads the current interface before the body replaces it. The destructor puts
    // it back, so objects of this class must be destroyed in the reverse order of their creation.
    OcclusionRaycast() : m_Previous(GetIRaycast()) { SetRaycastInterface(this); }
    ~OcclusionRaycast() override { SetRaycastInterface(m_Previous); }
    bool Raycast(const Ray&, int32_t layerMask, int32_t, RaycastHit&, float) override
    {
        // Visibility runs in jobs, so rays may arrive from several threads at once, and an
        // unguarded push_back would race. The order of `masks` is therefore not fixed; the tests
        // look at its size and values.
        std::lock_guard<std::mutex> lock(m_Mutex);
        masks.push_back(layerMask);
        return hits;
    }
    bool hits = false;
    std::vector<int32_t> masks;

private:
    std::mutex m_Mutex;
    IRaycast* m_Previous;
};

std::vector<FlareElement> g_Elements;
// Indexed by asset ID. A zero entry makes that asset unresolvable, which is how the tests without
// a draw leave it.
int32_t g_TextureForAsset[4] = {};
bool ResolveTestFlare(int32_t assetID, FlareAssetData& out)
{
    // The range test comes first, so an ID outside 1 to 3 never reaches the array.
    if (assetID < 1 || assetID > 3 || g_TextureForAsset[assetID] == 0)
        return false;
    // Borrowed storage: resizing g_Elements would leave this pointer dangling.
    out.elements = g_Elements.data();
    out.elementCount = static_cast<int32_t>(g_Elements.size());
    out.texture = g_TextureForAsset[assetID];
    out.textureLayout = 0;
    return true;
}

class FlareManagerTest : public ScreenSpaceFixture
{
protected:
    void SetUp() override
    {
        ScreenSpaceFixture::SetUp();
        InstallEffectShaders();
        m_Camera = MakeCamera("camera"); // at z = -10 looking along +z
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_SavedResolver = SetFlareAssetResolver(&ResolveTestFlare);
        // Two elements per flare, which the vertex and index counts of the draw test rely on.
        g_Elements.assign(2, FlareElement());
        g_Elements[1].position = 0.5f;
    }
    void TearDown() override
    {
        // The resolver goes back first, then the textures it could name are deleted, and the base
        // fixture is torn down last.
        SetFlareAssetResolver(m_SavedResolver);
        for (int32_t& id : g_TextureForAsset)
            id = 0;
        for (CameraTest::TargetTextureStandIn* texture : m_Textures)
            DeleteObjectInternal(texture);
        ScreenSpaceFixture::TearDown();
    }
    int32_t MakeTexture()
    {
        m_Textures.push_back(CameraTest::TargetTextureStandIn::Make());
        return m_Textures.back()->GetInstanceID();
    }
    // A point flare in front of the camera (world position p) with the given asset.
    int AddFlare(const Vector3f& p, int32_t asset = 1, float fadeSpeed = 3.0f, uint32_t ignoreMask = 6)
    {
        const int handle = m_Flares.AddFlare(1);
        m_Flares.UpdateFlare(handle, asset, nullptr, false, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), ignoreMask, 1.0f, fadeSpeed);
        // The handle doubles as the index of the record. The position is written after
        // UpdateFlare, so it stands whatever that call left there.
        const_cast<FlareRecord&>(m_Flares.GetRecords()[static_cast<size_t>(handle)]).position = p;
        return handle;
    }

    FlareManager m_Flares;
    Camera* m_Camera = nullptr;
    FlareAssetResolver m_SavedResolver = nullptr;
    std::vector<CameraTest::TargetTextureStandIn*> m_Textures;
};

TEST_F(FlareManagerTest, BrightnessFadesInAtFadeSpeedAndOutAtHalfOfIt)
{
    // Rising adds speed * dt, and falling takes half of that: 0 + 3 * 0.1 = 0.3, but 1 - 0.5 * 3 *
    // 0.1 = 0.85. From 0.9 the sum would be 1.2, and from 0.1 the difference would be -0.05, hence
    // the clamps.
    const struct
    {
        float brightness, target, speed, dt, expected;
    } cases[] = {
        {1.0f, 0.0f, 3.0f, 0.1f, 0.85f},
        {0.0f, 1.0f, 3.0f, 0.1f, 0.3f},
        {0.9f, 1.0f, 3.0f, 0.1f, 1.0f}, // clamped to 1
        {0.1f, 0.0f, 3.0f, 0.1f, 0.0f}, // clamped to 0
        {0.5f, 1.0f, 0.0f, 0.1f, 0.5f}, // fade speed 0 never changes
        {1.0f, 1.0f, 3.0f, 0.1f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(StepFlareBrightness(c.brightness, c.target, c.speed, c.dt), c.expected, 1e-6f) << c.brightness << "->" << c.target;
}

TEST_F(FlareManagerTest, OnlyPointsStrictlyInsideTheViewportAndBeforeFarCount)
{
    // A NaN coordinate fails every ordered comparison, so a test written as "inside if greater and
    // less" rejects it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Vector3f point;
        bool directional, visible;
    } cases[] = {
        {Vector3f(0.5f, 0.5f, 10.0f), false, true},
        {Vector3f(0.0f, 0.5f, 10.0f), false, false}, // on the border
        {Vector3f(0.5f, 1.0f, 10.0f), false, false},
        {Vector3f(0.5f, 0.5f, 1001.0f), false, false}, // beyond far
        {Vector3f(0.5f, 0.5f, 1001.0f), true, true},   // directional ignores far
        {Vector3f(nan, 0.5f, 10.0f), false, false},
        {Vector3f(0.5f, 0.5f, -10.0f), false, false}, // behind the camera, mirrored onto the centre
        {Vector3f(0.5f, 0.5f, -10.0f), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFlareInViewport(c.point, c.directional, 1000.0f), c.visible) << c.point.x << "," << c.point.y << "," << c.point.z;
}

TEST_F(FlareManagerTest, TextureCellsOfTheLayouts)
{
    const Vector2f half(0.01f, 0.02f);
    // Each cell is shrunk by `half` on its sides. Layout 5, image 5 is column 1, row 1 of sixteen:
    // 0.25 to 0.5 both ways becomes 0.26 to 0.49 and 0.27 to 0.48. In layout 1 the inset differs
    // by image: image 4 covers 0.75 to 1 by 0.5 to 0.625 and is inset on all four sides.
    const struct
    {
        int layout, image;
        float u0, t0, u1, t1;
    } cases[] = {
        {3, 3, 0.51f, 0.52f, 0.99f, 0.98f}, // a 2 × 2 grid: cell (0.5, 0.5)-(1, 1)
        {2, 0, 0.01f, 0.02f, 0.99f, 0.98f}, // one image
        {0, 0, 0.01f, 0.02f, 0.99f, 0.48f},
        {0, 4, 0.51f, 0.77f, 0.99f, 0.98f}, // k = 3: column 1, row 1
        {1, 0, 0.0f, 0.0f, 0.99f, 0.48f},   // no inset on the left and top
        {1, 2, 0.0f, 0.75f, 0.49f, 0.98f},
        {1, 4, 0.76f, 0.52f, 0.99f, 0.605f},
        {5, 5, 0.26f, 0.27f, 0.49f, 0.48f}, // a 4 × 4 grid
    };
    for (const auto& c : cases)
    {
        float cell[4];
        GetFlareTextureCell(c.layout, c.image, half, cell);
        EXPECT_NEAR(cell[0], c.u0, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(cell[1], c.t0, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(cell[2], c.u1, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(cell[3], c.t1, 1e-6f) << c.layout << "/" << c.image;
    }
}

TEST_F(FlareManagerTest, OcclusionRunsInJobsOfTenAndIgnoresTheLightLayers)
{
    OcclusionRaycast raycast;
    m_Flares.AddCamera(*m_Camera);
    // 25 flares at ten per job make jobs of 10, 10 and 5, hence the count of 3 below.
    for (int i = 0; i < 25; ++i)
        AddFlare(Vector3f(0.0f, 0.0f, 5.0f), 1, 0.3f);
    m_Flares.UpdateVisibility();
    EXPECT_EQ(m_Flares.GetLastVisibilityJobCount(), 3);
    ASSERT_EQ(raycast.masks.size(), 25u);
    for (int32_t mask : raycast.masks)
        EXPECT_EQ(mask, static_cast<int32_t>(~6u)) << "layers 1 and 2 never occlude";
    // Outside the world's play dt is 1: visible flares rise by the fade speed.
    EXPECT_NEAR(m_Flares.GetBrightness(*m_Camera, 0), 0.3f, 1e-6f);
    raycast.hits = true;
    // Starting again from full brightness makes the fall readable: 1 - 0.5 * 0.3 * 1 = 0.85.
    m_Flares.SetBrightness(*m_Camera, 0, 1.0f);
    m_Flares.UpdateVisibility();
    EXPECT_NEAR(m_Flares.GetBrightness(*m_Camera, 0), 0.85f, 1e-6f);
}

TEST_F(FlareManagerTest, OffScreenAndFarFlaresFadeWithoutARay)
{
    OcclusionRaycast raycast;
    m_Flares.AddCamera(*m_Camera);
    const int behind = AddFlare(Vector3f(0.0f, 0.0f, -20.0f));
    const int far = AddFlare(Vector3f(0.0f, 0.0f, 2000.0f));
    const int directional = m_Flares.AddFlare(1);
    // A directional light shining along −z: the flare direction (its forward) points away from
    // the camera's view, so it sits behind the camera at any distance.
    m_Flares.UpdateFlare(directional, 1, nullptr, true, ColorRGBAf(1, 1, 1, 1), 6, 1.0f, 3.0f);
    // For a directional flare this field holds a direction, not a place.
    const_cast<FlareRecord&>(m_Flares.GetRecords()[static_cast<size_t>(directional)]).position = Vector3f(0.0f, 0.0f, -1.0f);
    const int ahead = m_Flares.AddFlare(1);
    m_Flares.UpdateFlare(ahead, 1, nullptr, true, ColorRGBAf(1, 1, 1, 1), 6, 1.0f, 3.0f);
    const_cast<FlareRecord&>(m_Flares.GetRecords()[static_cast<size_t>(ahead)]).position = Vector3f(0.0f, 0.0f, 1.0f);
    // All start at full brightness. With speed 3 and dt 1, a hidden flare drops by 1.5 and lands
    // on 0 in one update, while a visible one stays clamped at 1.
    for (int handle : {behind, far, directional, ahead})
        m_Flares.SetBrightness(*m_Camera, handle, 1.0f);
    m_Flares.UpdateVisibility();
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, behind), 0.0f);
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, far), 0.0f);
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, directional), 0.0f);
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, ahead), 1.0f) << "a directional flare ignores the far plane";
    // The one ray belongs to `ahead`; the other three are rejected by the viewport test.
    EXPECT_EQ(raycast.masks.size(), 1u);
}

TEST_F(FlareManagerTest, OneDrawPerRunOfFlaresSharingATexture)
{
    OcclusionRaycast raycast;
    g_TextureForAsset[1] = MakeTexture();
    g_TextureForAsset[2] = MakeTexture();
    m_Flares.AddCamera(*m_Camera);
    const int a = AddFlare(Vector3f(0.0f, 0.0f, 5.0f), 1);
    const int b = AddFlare(Vector3f(1.0f, 0.0f, 5.0f), 1);
    const int c = AddFlare(Vector3f(0.0f, 1.0f, 5.0f), 2);
    // Its brightness is left at 0, and with every ray blocked it cannot rise, so it must add
    // nothing to the draws.
    const int dark = AddFlare(Vector3f(0.0f, 1.0f, 5.0f), 2);
    for (int handle : {a, b, c})
        m_Flares.SetBrightness(*m_Camera, handle, 0.5f);
    raycast.hits = true; // they all fade, but stay above 0 this frame
    // A slow fade keeps the lit flares alive: 0.5 - 0.5 * 0.1 * 1 = 0.45. At the default speed of
    // 3 they would reach 0 and nothing would be drawn.
    for (FlareRecord& record : const_cast<dynamic_array<FlareRecord>&>(m_Flares.GetRecords()))
        record.fadeSpeed = 0.1f;
    m_Flares.RenderFlares(m_Camera->GetWorldToCameraMatrix());
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, dark), 0.0f);
    EXPECT_EQ(m_Flares.GetLastDrawCount(), 2);
    ASSERT_EQ(Chunks().GetDraws().size(), 2u);
    const RecordedChunkDraw& first = Chunks().GetDraws()[0];
    ASSERT_EQ(first.ranges.size(), 1u);
    EXPECT_EQ(first.ranges[0].firstVertex, 0u);
    // Four vertices and six indices per element: 2 * 2 * 4 = 16 and 2 * 2 * 6 = 24. The second
    // draw then starts at vertex 16.
    EXPECT_EQ(first.ranges[0].vertexCount, 16u) << "two flares of two elements";
    EXPECT_EQ(first.ranges[0].indexCount, 24u);
    EXPECT_EQ(Chunks().GetDraws()[1].ranges[0].firstVertex, 16u);
    EXPECT_EQ(Chunks().GetChunkTopology(first.chunk), kPrimitiveQuads);
}

TEST_F(FlareManagerTest, ACameraWithoutAFlareLayerNeitherUpdatesNorDraws)
{
    OcclusionRaycast raycast;
    g_TextureForAsset[1] = MakeTexture();
    AddFlare(Vector3f(0.0f, 0.0f, 5.0f));
    m_Flares.RenderFlares(m_Camera->GetWorldToCameraMatrix());
    // -1 says that the camera has no flare layer, as distinct from 0 for a dark flare.
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, 0), -1.0f);
    EXPECT_TRUE(raycast.masks.empty());
    EXPECT_TRUE(Chunks().GetDraws().empty());
}

TEST_F(FlareManagerTest, FreedSlotsAreReusedWithTheirBrightnessReset)
{
    m_Flares.AddCamera(*m_Camera);
    const int a = m_Flares.AddFlare(1);
    const int b = m_Flares.AddFlare(1);
    // A non-zero value, so that a slot reused without a reset would show 0.7.
    m_Flares.SetBrightness(*m_Camera, a, 0.7f);
    m_Flares.FreeFlare(a);
    EXPECT_EQ(m_Flares.AddFlare(1), a);
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, a), 0.0f);
    // The freed slot is taken again by now, so this flare gets a new one at the end.
    EXPECT_EQ(m_Flares.AddFlare(1), b + 1);
    m_Flares.RemoveCamera(*m_Camera);
    EXPECT_EQ(m_Flares.GetBrightness(*m_Camera, a), -1.0f);
}
} // namespace
