// The particle renderer's transform handler: point bounds without a system, local bounds through
// the inverse of each scaling mode (the pseudo-inverse for a flat scale, nothing for no scale,
// mirrored rotations under a negative parent scale) and the previous matrix of first updates.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

using namespace ParticleRendererTest;

namespace
{
// Each test runs Update on one renderer and reads the result back through
// GetTransformInfoInternal, so no camera or scene culling has to run first.
class ParticleRendererTransformTest : public ParticleRendererFixture
{
public:
    // Calls the transform job directly for a single renderer. The braces zero every field not set
    // here. The frame number is the caller's choice because repeating or advancing it decides what
    // happens to the previous matrix.
    void Update(ParticleSystemRenderer& renderer, int32_t frame)
    {
        SingleRendererTransformJobData<ParticleSystemRenderer> data{};
        data.header.frame = frame;
        data.single = &renderer;
        ParticleSystemRenderer::UpdateTransforms(&data, 0, nullptr, nullptr, 0);
    }
    // World-space simulated bounds (the system simulates in world space).
    static void SetBounds(ParticleSystem& system, Vector3f centre, Vector3f extent)
    {
        // Without this setting the box written below would not be taken as world space, and the
        // expected local boxes would not hold.
        system.GetMainSettings().moveWithTransform = 1;
        // The six floats are the minimum corner followed by the maximum corner: centre (2, 5, 3)
        // with extent 1 gives 1, 4, 2, 3, 6, 4.
        float* b = system.GetState().bounds;
        for (int k = 0; k < 3; ++k)
        {
            b[k] = centre[k] - extent[k];
            b[k + 3] = centre[k] + extent[k];
        }
    }
    // The tolerance absorbs the rounding of the rotated cases, whose quaternion parts are only
    // float approximations.
    static void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-3f) << what << " component " << k;
    }
};
} // namespace

TEST_F(ParticleRendererTransformTest, BoundsPerScalingModeAndHierarchy)
{
    // No system: a point at the renderer's position.
    GameObject* lone = MakeGameObject("lone");
    lone->QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    ParticleSystemRenderer* orphan = MakeRenderer(lone);
    Update(*orphan, 1);
    ExpectNear(orphan->GetTransformInfoInternal().worldBounds.m_Center, Vector3f(1, 2, 3), "point bounds");
    ExpectNear(orphan->GetTransformInfoInternal().worldBounds.m_Extent, Vector3f(0, 0, 0), "point bounds");
    ExpectNear(orphan->GetTransformInfoInternal().localBounds.m_Extent, Vector3f(0, 0, 0), "no local bounds");

    // The inputs of one hierarchy and the local box expected from it. The world box is the same in
    // every case, so a differing result comes from the scaling mode, the scales or the rotation.
    struct Case
    {
        const char* what;
        int scalingMode;
        Vector3f parentScale;
        Quaternionf childRotation;
        Vector3f scale;
        Vector3f localCentre, localExtent;
    };
    // Sine and cosine of 45 degrees, so (0, h, 0, h) is a quarter turn about y.
    const float h = 0.70710677f;
    // Undoing the unmirrored quarter turn takes (x, y, z) to (-z, y, x), so the centre (2, 5, 3)
    // becomes (-3, 5, 2). Under the mirrored parent the turn is reversed and its inverse gives (z,
    // y, -x), which is (3, 5, -2). The parent scale of 2 in the last case must not halve anything.
    // A flat y scale has no inverse, so y collapses to 0 while x and z survive.
    const Case cases[] = {
        {"hierarchy, unit", 0, Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), Vector3f(2, 5, 3), Vector3f(1, 1, 1)},
        {"hierarchy, a flat axis takes the pseudo-inverse", 0, Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 1), Vector3f(2, 0, 3),
            Vector3f(1, 0, 1)},
        {"hierarchy, no scale at all", 0, Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {"local, a mirrored parent flips y and z of the rotation", 1, Vector3f(-1, 1, 1), Quaternionf(0, h, 0, h), Vector3f(1, 1, 1),
            Vector3f(3, 5, -2), Vector3f(1, 1, 1)},
        {"shape, the same", 2, Vector3f(-1, 1, 1), Quaternionf(0, h, 0, h), Vector3f(1, 1, 1), Vector3f(3, 5, -2), Vector3f(1, 1, 1)},
        {"local, no mirror and no scale", 1, Vector3f(2, 2, 2), Quaternionf(0, h, 0, h), Vector3f(1, 1, 1), Vector3f(-3, 5, 2), Vector3f(1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        // New objects for each case, so each update is the renderer's first and nothing carries
        // over.
        GameObject* parent = MakeGameObject("parent");
        parent->QueryTransform()->SetLocalScale(c.parentScale);
        ParticleSystemRenderer* renderer = nullptr;
        ParticleSystem* system = MakeSystem(&renderer);
        Transform& t = *system->GetGameObject()->QueryTransform();
        // Parenting comes before the local rotation and scale, so the table's values are the final
        // ones whatever parenting does to them.
        t.SetParent(parent->QueryTransform(), 0);
        t.SetLocalRotation(c.childRotation);
        t.SetLocalScale(c.scale);
        system->GetMainSettings().scalingMode = c.scalingMode;
        SetBounds(*system, Vector3f(2, 5, 3), Vector3f(1, 1, 1));
        Update(*renderer, 1);
        const RendererTransformInfo& info = renderer->GetTransformInfoInternal();
        // The simulated box is already in world space, so it must come through unchanged even
        // where the scale is zero.
        ExpectNear(info.worldBounds.m_Center, Vector3f(2, 5, 3), c.what);
        ExpectNear(info.localBounds.m_Center, c.localCentre, c.what);
        ExpectNear(info.localBounds.m_Extent, c.localExtent, c.what);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(info.localBounds.m_Center[k]) && std::isfinite(info.localBounds.m_Extent[k])) << c.what;
    }
}

TEST_F(ParticleRendererTransformTest, TheFirstUpdateStoresItsMatrixAsThePreviousOne)
{
    ParticleSystemRenderer* renderer = nullptr;
    ParticleSystem* system = MakeSystem(&renderer);
    Transform& t = *system->GetGameObject()->QueryTransform();
    t.SetLocalPosition(Vector3f(4, 0, 0));
    Update(*renderer, 7);
    // A reference, not a copy: the checks after the later updates read the new values through it.
    const RendererTransformInfo& info = renderer->GetTransformInfoInternal();
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(4, 0, 0));
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(4, 0, 0));
    // A second update in the same frame keeps the previous matrix; the next frame takes the stored one.
    t.SetLocalPosition(Vector3f(5, 0, 0));
    Update(*renderer, 7);
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(4, 0, 0));
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(5, 0, 0));
    // Frame 8 must take x = 5, the last matrix stored in frame 7, and not the 4 that frame began
    // with.
    t.SetLocalPosition(Vector3f(6, 0, 0));
    Update(*renderer, 8);
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(6, 0, 0));
}
