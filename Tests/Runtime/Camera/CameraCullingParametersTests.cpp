/*
 * Checks the free functions that turn a camera's settings into culling inputs: viewport validity,
 * flag bits, view direction and axes, the culling matrix and the shadow distance. The tests pass
 * plain values and compare results, so they need no camera object, device or scene. CameraInputs
 * derives a consistent set of matrices from one projection, and the matrix test feeds it both to
 * the plain-frustum check and to the matrix calculation, which must agree on when the camera's own
 * matrix is kept.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Math/MatrixKernels.h"

namespace
{
TEST(CameraCullingParameters, ViewportValidity)
{
    struct Case
    {
        Rectf viewport;
        bool valid;
    };
    const float nan = std::nanf("");
    // Edges are paired with their neighbours: x = 0.999 still covers a sliver of the target, x = 1
    // covers nothing. At x = -1 with width 1 the right edge lands on 0, so that fails too. A width
    // of 1e-6 is above zero yet counts as empty.
    const Case cases[] = {
        {{0, 0, 1, 1}, true}, {{0.5f, 0.5f, 1, 1}, true}, {{0, 0.999f, 1, 1}, true}, {{-0.5f, 0, 1, 1}, true},
        {{0, 0, 0, 1}, false}, {{0, 0, 1, 0}, false}, {{0, 0, 1e-6f, 1}, false}, {{1, 0, 1, 1}, false},
        {{-1, 0, 1, 1}, false}, {{0, 1, 1, 1}, false}, {{0, -1, 1, 1}, false}, {{nan, 0, 1, 1}, false}, {{0, 0, nan, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCullingViewportValid(c.viewport), c.valid)
            << c.viewport.x << " " << c.viewport.y << " " << c.viewport.width << " " << c.viewport.height;
    // Read as bits: 4 is set in all three results, the first argument adds 2 (4 + 2 = 6) and the
    // second adds 8 on top (6 + 8 = 14).
    EXPECT_EQ(CalculateCullingFlags(false, false), 4u);
    EXPECT_EQ(CalculateCullingFlags(true, false), 6u);
    EXPECT_EQ(CalculateCullingFlags(true, true), 14u);
}

TEST(CameraCullingParameters, ViewDirectionAndAxes)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_EQ(CalculateCullingViewDirection(identity), Vector3f(0, 0, -1));
    Matrix4x4f flat = identity;
    // Element 10 is row 2, column 2. At 1e-6 the direction is too short to normalise, and the
    // result must be zero, not a blown-up vector.
    flat[10] = 1e-6f;
    EXPECT_EQ(CalculateCullingViewDirection(flat), Vector3f(0, 0, 0));

    Vector3f up, side, forward;
    CalculateCullingCameraAxes(identity, up, side, forward);
    EXPECT_EQ(up, Vector3f(0, 1, 0));
    // Equal to forward × up: (0, 0, 1) × (0, 1, 0) = (-1, 0, 0).
    EXPECT_EQ(side, Vector3f(-1, 0, 0));
    EXPECT_EQ(forward, Vector3f(0, 0, 1));

    // Looking straight down the world's up axis: no up or side axis is left.
    Matrix4x4f down;
    down.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    CalculateCullingCameraAxes(down, up, side, forward);
    EXPECT_EQ(up, Vector3f(0, 0, 0));
    EXPECT_EQ(side, Vector3f(0, 0, 0));
    EXPECT_EQ(forward, Vector3f(0, -1, 0));
}

// Describes an unrotated camera at (1, 2, 3), so its view matrix is just the translation by the
// negated position. The clip matrix and its inverse are derived from that view, which keeps them
// in step with cameraPosition.
CullingMatrixInputs CameraInputs(const Matrix4x4f& projection, bool orthographic)
{
    CullingMatrixInputs in{};
    in.cameraPosition = Vector3f(1, 2, 3);
    in.worldToCamera.SetTranslate(Vector3f(-1, -2, -3));
    MultiplyMatrices4x4(projection, in.worldToCamera, in.worldToClip);
    InvertMatrix4x4Full(in.worldToClip, in.clipToWorld);
    in.nearClip = 0.5f;
    in.farClip = 100.0f;
    in.fieldOfView = 60.0f;
    in.aspect = 1.5f;
    in.orthographic = orthographic;
    in.orthographicSize = 4.0f;
    return in;
}

bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // 64 bytes are the 16 floats. The comparison is by bits, so 0.0 and -0.0 count as different.
    return std::memcmp(a.GetPtr(), b.GetPtr(), 64) == 0;
}

TEST(CameraCullingParameters, CullingMatrixFallsBackToTheStandardProjection)
{
    Matrix4x4f perspective, offAxis, oblique, ortho;
    perspective.SetPerspective(60, 1.5f, 0.5f, 100);
    // A lens shift keeps the apex at the camera.
    offAxis = perspective;
    offAxis[8] = 0.3f;
    // An oblique near plane tilts the frustum's near face.
    oblique = perspective;
    // Elements 2 and 6 belong to row 2, so clip depth now varies with view x and y.
    oblique[2] = 0.4f;
    oblique[6] = 0.2f;
    // Half height 4 and half width 4 * 1.5 = 6 repeat the size and aspect set in CameraInputs, so
    // the standard projection can reproduce this box exactly.
    ortho.SetOrtho(-6, 6, -4, 4, 0.5f, 100);
    struct Case
    {
        const char* name;
        Matrix4x4f projection;
        bool orthographic, plain;
    };
    const Case cases[] = {{"perspective", perspective, false, true}, {"lens shift", offAxis, false, true},
        {"oblique", oblique, false, false}, {"orthographic", ortho, true, false}};
    for (const Case& c : cases)
    {
        const CullingMatrixInputs in = CameraInputs(c.projection, c.orthographic);
        EXPECT_EQ(IsPlainCullingFrustum(in.clipToWorld, in.cameraPosition, in.nearClip, in.farClip), c.plain) << c.name;
        Matrix4x4f expected;
        MultiplyMatrices4x4(CalculateStandardCullingProjection(in), in.worldToCamera, expected);
        // A plain frustum must give back worldToClip untouched. The others get the standard
        // projection times the view, which for the oblique row drops the tilt.
        EXPECT_TRUE(Same(CalculateCullingMatrix(in), c.plain ? in.worldToClip : expected)) << c.name;
    }
    // The orthographic standard projection is the camera's own box.
    EXPECT_TRUE(Same(CalculateStandardCullingProjection(CameraInputs(ortho, true)), ortho));

    // NaN matrices and corners at w = 0 never pass as a plain pyramid.
    CullingMatrixInputs broken = CameraInputs(perspective, false);
    for (int k = 0; k < 16; ++k)
        broken.clipToWorld[k] = std::nanf("");
    EXPECT_FALSE(IsPlainCullingFrustum(broken.clipToWorld, broken.cameraPosition, 0.5f, 100.0f));
    Matrix4x4f zero;
    std::memset(zero.GetPtr(), 0, 64);
    EXPECT_FALSE(IsPlainCullingFrustum(zero, broken.cameraPosition, 0.5f, 100.0f));
    EXPECT_FALSE(IsPlainCullingFrustum(broken.clipToWorld, broken.cameraPosition, 0.0f, 100.0f));
}

TEST(CameraCullingParameters, ShadowDistance)
{
    // The smaller of the first two values wins, 15 and then 10, unless the last argument is true:
    // then 100 comes back although 15 is smaller.
    EXPECT_EQ(CalculateCullingShadowDistance(100.0f, 15.0f, false), 15.0f);
    EXPECT_EQ(CalculateCullingShadowDistance(10.0f, 15.0f, false), 10.0f);
    EXPECT_EQ(CalculateCullingShadowDistance(100.0f, 15.0f, true), 100.0f);
}
} // namespace
