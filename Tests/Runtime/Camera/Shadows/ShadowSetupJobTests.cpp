#include "Runtime/Camera/Shadows/ShadowSetupJob.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"

using namespace shadowtest;

namespace
{
// A directional light's header over a camera, with one caster part per box (its bounds also the
// caster bounds) and receivers around the casters.
struct DirectionalSetup
{
    CameraShadowParams camera;
    ShadowLight sun;
    AABB receivers;
    AABB casters[2];
    ShadowMapJobHeader* header = nullptr;

    DirectionalSetup(const CameraShadowParams& inCamera, int cascades, int projection, Vector3f lightForward = Vector3f(0.3f, -1.0f, -0.2f),
        AABB inReceivers = AABB(Vector3f(0, -1, -20), Vector3f(30, 1, 30)))
        : camera(inCamera), sun(kLightDirectional, Vector3f(), lightForward), receivers(inReceivers)
    {
        casters[0] = AABB(Vector3f(0, 1, -6), Vector3f(1, 1, 1));
        casters[1] = AABB(Vector3f(3, 1, -25), Vector3f(1, 2, 1));
        ShadowSettingsSnapshot settings;
        settings.tierCascades = true;
        settings.qualityShadowCascades = cascades;
        settings.qualityShadowProjection = projection;
        settings.cascade2Split = 0.25f;
        ShadowMapRequest request;
        request.light = sun.light;
        request.receiverBounds = &receivers;
        request.casterCount = 2;
        header = PrepareShadowMap(camera, request, settings, FullShadowCaps());
        for (int i = 0; i < 2; ++i)
        {
            header->AppendCasterPart(ShadowCasterPart{&casters[i], i, 1, 0, 0});
            header->casterBounds.Encapsulate(casters[i].GetMin());
            header->casterBounds.Encapsulate(casters[i].GetMax());
        }
    }
    ~DirectionalSetup() { header->Release(); }
};

bool AllFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}
} // namespace

TEST(ShadowSetupJob, CascadeLayouts)
{
    const int expected[][2] = {{1, 1}, {2, 1}, {1, 1}, {2, 2}, {1, 1}, {1, 1}};
    const int counts[] = {1, 2, 3, 4, 0, 7};
    for (int i = 0; i < 6; ++i)
    {
        int columns = 0, rows = 0;
        GetCascadeAtlasLayout(counts[i], columns, rows);
        EXPECT_EQ(columns, expected[i][0]) << counts[i];
        EXPECT_EQ(rows, expected[i][1]) << counts[i];
    }
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 2, 0));
    for (int cascades : {2, 4})
    {
        DirectionalSetup setup(camera, cascades, kShadowProjectionStableFit);
        ComputeShadowProjections(*setup.header);
        EXPECT_EQ(setup.header->cascadeWidth, 1024);
        EXPECT_EQ(setup.header->cascadeHeight, 1024);
        EXPECT_EQ(setup.header->cascadesFilled, cascades);
        for (int c = 0; c < cascades; ++c)
        {
            EXPECT_TRUE(setup.header->cascades[c].valid) << c;
            EXPECT_TRUE(AllFinite(setup.header->worldToShadow[c]));
        }
        // The cascade's sphere centre lands in its own tile of the atlas.
        for (int c = 0; c < cascades; ++c)
        {
            const Vector3f uv = ShadowTransformPoint(setup.header->worldToShadow[c], setup.header->cascades[c].sphereCenter);
            const int column = c % 2, row = c / 2;
            EXPECT_NEAR(uv.x, (column + 0.5f) / 2.0f, 1e-3f) << c;
            EXPECT_NEAR(uv.y, (row + 0.5f) / (cascades == 4 ? 2.0f : 1.0f), 1e-3f) << c;
        }
    }
}

TEST(ShadowSetupJob, StableFitSnapsToTexels)
{
    const Vector3f probe(1.234f, 0.5f, -7.89f);
    float texelWidth = 0.0f;
    float baseU = 0.0f, baseV = 0.0f;
    for (float shift : {0.0f, 0.0013f, 0.0041f, 0.011f})
    {
        const CameraShadowParams camera = MakeShadowCamera(Vector3f(shift, 2.0f, -shift * 0.5f));
        DirectionalSetup setup(camera, 1, kShadowProjectionStableFit);
        ComputeShadowProjections(*setup.header);
        const CascadeRecord& cascade = setup.header->cascades[0];
        ASSERT_TRUE(cascade.valid);
        const Vector3f uv = ShadowTransformPoint(setup.header->worldToShadow[0], probe);
        const float u = uv.x * setup.header->cascadeWidth, v = uv.y * setup.header->cascadeHeight;
        if (shift == 0.0f)
        {
            texelWidth = cascade.texelWidth;
            baseU = u;
            baseV = v;
            ASSERT_LT(0.011f, texelWidth);
            continue;
        }
        // The projection is the same size and lies on the same texel grid: a fixed point moves by
        // whole texels only.
        EXPECT_FLOAT_EQ(cascade.texelWidth, texelWidth);
        EXPECT_NEAR(u - baseU, std::round(u - baseU), 2e-2f) << shift;
        EXPECT_NEAR(v - baseV, std::round(v - baseV), 2e-2f) << shift;
    }
}

TEST(ShadowSetupJob, CloseFitInvalidCascadesAndNearPlaneOffset)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 2, 0));
    // Receivers nowhere near the view: every cascade is invalid and draws nothing.
    for (int cascades : {1, 2, 4})
    {
        DirectionalSetup setup(camera, cascades, kShadowProjectionCloseFit, Vector3f(0.3f, -1.0f, -0.2f),
            AABB(Vector3f(1000, 1000, 1000), Vector3f(1, 1, 1)));
        ComputeShadowProjections(*setup.header);
        for (int c = 0; c < setup.header->cascadesFilled; ++c)
        {
            EXPECT_FALSE(setup.header->cascades[c].valid) << cascades << " cascade " << c;
            EXPECT_EQ(setup.header->worldToShadow[c][0], 0.0f);
            EXPECT_EQ(setup.header->worldToShadow[c][15], 1.0f);
        }
    }
    // Receivers of no size inside the view: the hull is one point and the box has no size.
    DirectionalSetup point(camera, 1, kShadowProjectionCloseFit, Vector3f(0.3f, -1.0f, -0.2f), AABB(Vector3f(0, 0, -10), Vector3f()));
    ComputeShadowProjections(*point.header);
    EXPECT_FALSE(point.header->cascades[0].valid);
    EXPECT_TRUE(AllFinite(point.header->worldToShadow[0]));

    // The near-plane offset moves the near plane 10 × offset toward the light; negative counts 0.
    float nearPlanes[3];
    const float offsets[3] = {0.0f, 3.0f, -2.0f};
    for (int i = 0; i < 3; ++i)
    {
        DirectionalSetup setup(camera, 1, kShadowProjectionCloseFit);
        setup.header->nearPlaneOffset = offsets[i];
        ComputeShadowProjections(*setup.header);
        ASSERT_TRUE(setup.header->cascades[0].valid);
        nearPlanes[i] = setup.header->cascades[0].nearPlane;
    }
    EXPECT_NEAR(nearPlanes[0] - nearPlanes[1], 30.0f, 1e-4f);
    EXPECT_EQ(nearPlanes[2], nearPlanes[0]);
}

TEST(ShadowSetupJob, CubeFacesAndSpotFrustum)
{
    struct FaceCase
    {
        Vector3f right, up, back;
    } const faces[6] = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    const CameraShadowParams camera = MakeShadowCamera(Vector3f());
    ShadowLight point(kLightPoint, Vector3f(2, 3, 4));
    point.light->m_Range = 10.0f;
    const AABB receivers(Vector3f(), Vector3f(10, 10, 10));
    const AABB caster(Vector3f(2, 0, 4), Vector3f(1, 1, 1));
    ShadowMapRequest request;
    request.light = point.light;
    request.receiverBounds = &receivers;
    request.casterCount = 1;
    ShadowMapJobHeader* header = PrepareShadowMap(camera, request, ShadowSettingsSnapshot(), FullShadowCaps());
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isCube);
    header->AppendCasterPart(ShadowCasterPart{&caster, 0, 1, 0, 0});
    ComputeShadowProjections(*header);
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        Vector3f right, up, back;
        GetCubeFaceBasis(f, right, up, back);
        EXPECT_EQ(right, faces[f].right);
        EXPECT_EQ(up, faces[f].up);
        EXPECT_EQ(back, faces[f].back);
        EXPECT_EQ(header->cubeFaceDirections[f], axes[f]);
        // A point 5 units out along the face's direction is straight ahead, 5 units away.
        const Vector3f ahead = ShadowTransformPoint(header->cubeFaceViews[f], Vector3f(2, 3, 4) + axes[f] * 5.0f);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.z, -5.0f, 1e-5f);
        // The projection's near plane (0.1 for range 10 and near 0.2 → 0.2) maps to depth −1.
        const Vector3f nearPoint = ShadowTransformPoint(header->cubeFaceProjections[f], Vector3f(0, 0, -0.2f));
        EXPECT_NEAR(nearPoint.z, -1.0f, 1e-4f);
        const Vector3f farPoint = ShadowTransformPoint(header->cubeFaceProjections[f], Vector3f(0, 0, -10.1f));
        EXPECT_NEAR(farPoint.z, 1.0f, 1e-4f);
    }
    header->Release();

    EXPECT_FLOAT_EQ(LocalLightShadowNearPlane(0.2f, 5.0f), 0.2f);
    EXPECT_FLOAT_EQ(LocalLightShadowNearPlane(0.01f, 5.0f), 0.05f);
    EXPECT_FLOAT_EQ(LocalLightShadowNearPlane(0.01f, 50.0f), 0.1f);

    // A spot looking down −y from (0, 10, 0): its axis maps to the middle of the map, its range to
    // depth 1, its near plane (0.05 for range 5 and near 0.01) to depth 0.
    ShadowLight spot(kLightSpot, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    spot.light->m_Range = 5.0f;
    spot.light->m_Shadows.m_NearPlane = 0.01f;
    spot.light->m_CotanHalfSpotAngle = 1.0f;
    request.light = spot.light;
    header = PrepareShadowMap(camera, request, ShadowSettingsSnapshot(), FullShadowCaps());
    ASSERT_NE(header, nullptr);
    header->AppendCasterPart(ShadowCasterPart{&caster, 0, 1, 0, 0});
    ComputeShadowProjections(*header);
    const Vector3f onAxis = ShadowTransformPoint(header->worldToShadow[0], Vector3f(0, 8, 0));
    EXPECT_NEAR(onAxis.x, 0.5f, 1e-5f);
    EXPECT_NEAR(onAxis.y, 0.5f, 1e-5f);
    EXPECT_NEAR(ShadowTransformPoint(header->worldToShadow[0], Vector3f(0, 5, 0)).z, 1.0f, 1e-4f);
    EXPECT_NEAR(ShadowTransformPoint(header->worldToShadow[0], Vector3f(0, 9.95f, 0)).z, 0.0f, 1e-4f);
    // 90° cone: a point at 45° off the axis lies on the map's edge.
    EXPECT_NEAR(std::fabs(ShadowTransformPoint(header->worldToShadow[0], Vector3f(2, 8, 0)).x - 0.5f), 0.5f, 1e-5f);
    header->Release();

    // A light with a NaN or zero range gets no shadow map.
    for (float range : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f})
    {
        spot.light->m_Range = range;
        EXPECT_EQ(PrepareShadowMap(camera, request, ShadowSettingsSnapshot(), FullShadowCaps()), nullptr) << range;
    }
}

TEST(ShadowSetupJob, CasterCascadesAndExtrusion)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(), 60.0f, 1.0f, 0.3f, 100.0f, 50.0f);
    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    const Vector3f axes[3] = {sun.light->m_LocalToWorld.GetAxisX(), sun.light->m_LocalToWorld.GetAxisY(),
        sun.light->m_LocalToWorld.GetAxisZ()};
    CascadeRecord cascades[2];
    cascades[0].valid = cascades[1].valid = true;
    cascades[0].splitNear = 0.3f;
    cascades[0].splitFar = cascades[1].splitNear = 10.0f;
    cascades[1].splitFar = 50.0f;
    cascades[0].sphereCenter = Vector3f(0, 0, -5);
    cascades[0].sphereRadius = 6.0f;
    cascades[1].sphereCenter = Vector3f(0, 0, -30);
    cascades[1].sphereRadius = 26.0f;
    // Small and near: its whole shadow stays in cascade 0's sphere, so cascade 1 is never asked.
    const AABB small(Vector3f(0, 0, -5), Vector3f(0.2f, 0.2f, 0.2f));
    // Large and at the boundary: in both.
    const AABB large(Vector3f(0, 0, -9.5f), Vector3f(2, 2, 2));
    // Beyond cascade 0's sphere: only cascade 1.
    const AABB far(Vector3f(0, 0, -35), Vector3f(1, 1, 1));
    ShadowCasterPart parts[3] = {{&small, 0, 1, 0, 0}, {&large, 1, 1, 0, 0}, {&far, 2, 1, 0, 0}};
    AssignCasterCascades(parts, 3, cascades, 2, 2, axes, axes[2], camera, kShadowProjectionStableFit);
    EXPECT_EQ(parts[0].cascadeMask, 1);
    EXPECT_EQ(parts[1].cascadeMask, 3);
    EXPECT_EQ(parts[2].cascadeMask, 2);
    // Close fit with one cascade keeps the masks as they are.
    ShadowCasterPart untouched[1] = {{&far, 0, 1, 0, 0}};
    AssignCasterCascades(untouched, 1, cascades, 1, 1, axes, axes[2], camera, kShadowProjectionCloseFit);
    EXPECT_EQ(untouched[0].cascadeMask, 1);
    // Close fit with two: every filled cascade, less those whose planes reject the caster.
    const AABB aside(Vector3f(100, 0, -5), Vector3f(1, 1, 1));
    ShadowCasterPart closeParts[2] = {{&small, 0, 1, 0, 0}, {&aside, 1, 1, 0, 0}};
    AssignCasterCascades(closeParts, 2, cascades, 2, 2, axes, axes[2], camera, kShadowProjectionCloseFit);
    EXPECT_EQ(closeParts[0].cascadeMask, 3);
    EXPECT_EQ(closeParts[1].cascadeMask, 0);

    const Capsule capsule{Vector3f(0, 0, 0), Vector3f(0, 0, 3), 1.0f};
    EXPECT_TRUE(CapsuleInsideSphere(capsule, Vector3f(0, 0, 1.5f), 3.0f));
    EXPECT_FALSE(CapsuleInsideSphere(capsule, Vector3f(0, 0, 0), 3.0f));
    // A ray straight down onto a plane with a direction a little longer than 1 (a scaled light):
    // the cosine comes out above 1, and the length stays finite.
    const Plane floor(Vector3f(0, 1, 0), 0.0f);
    const float length = CasterExtrusionLength(Vector3f(0, -1.001f, 0), Vector3f(0, 5000, 0), &floor, 1, 1.0f);
    EXPECT_TRUE(std::isfinite(length));
    EXPECT_NEAR(length, 5000.0f / 1.001f, 1.0f);
    EXPECT_EQ(CasterExtrusionLength(Vector3f(0, 1, 0), Vector3f(0, 5, 0), &floor, 1, 1.0f), 0.0f);
}

TEST(ShadowSetupJob, ReversedDepthNegatesTheDepthRow)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    Matrix4x4f out;
    ApplyReversedDepth(false, projection, out);
    EXPECT_TRUE(CompareApproximately(out, projection, 0.0f));
    ApplyReversedDepth(true, projection, out);
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_EQ(out.Get(2, column), -projection.Get(2, column));
        EXPECT_EQ(out.Get(3, column), projection.Get(3, column));
    }
}
