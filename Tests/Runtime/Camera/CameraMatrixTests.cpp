// The camera's matrices against an outside reference (GLM) for random cameras, the built-in
// shader values of its render set-up, target sizes, validity, script projections, the clear
// colour in linear space, the frustum corners, the frustum planes and the device matrix scopes.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
using namespace CameraTest;

// |a - b| within `relative` of the larger magnitude (or of 1 near zero).
bool NearRelative(float a, double b, double relative = 1e-5)
{
    // The scale comes from the reference b, with a floor of 1: at b = 1000 the default allows a
    // gap of 0.01, at b = 0.001 it allows 1e-5. A NaN in a makes the comparison false and so
    // fails.
    return std::fabs(double(a) - b) <= relative * std::max(1.0, std::fabs(b));
}

// Element by element within 1e-5 relative; the translation column relative to `translationScale`
// too (the magnitude of the products it sums, such as the camera's distance from the origin).
::testing::AssertionResult MatchesGlm(const Matrix4x4f& m, const glm::dmat4& reference, double translationScale = 1.0)
{
    // GLM is indexed by column and then row, the engine's Get by row and then column, hence the
    // swapped indices. With a translationScale of 150, the elements of column 3 may be off by
    // 0.0015 relative instead of 0.00001.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!NearRelative(m.Get(row, column), reference[column][row], column == 3 ? 1e-5 * translationScale : 1e-5))
                return ::testing::AssertionFailure() << "element (" << row << ", " << column << "): " << m.Get(row, column) << " vs "
                                                     << reference[column][row];
    return ::testing::AssertionSuccess();
}

BuiltinShaderVector BuiltinVector(const GfxDevice& device, int index)
{
    return device.GetBuiltinParamValues().GetVectorParam(index);
}

// The device installed for one scope.
struct InstalledDevice
{
    // Declare it after the device it installs: locals die in reverse order, so the previous device
    // is back before the installed one is destroyed.
    explicit InstalledDevice(GfxDevice& device) : previous(SetGfxDevice(&device)) {}
    ~InstalledDevice() { SetGfxDevice(previous); }
    GfxDevice* previous;
};

TEST(CameraBuiltinNames, TheCameraBuiltinsSitAtTheirNames)
{
    // A plain TEST has no fixture to prepare the names, so they are initialised here before any is
    // looked up.
    InitBuiltinShaderParamNames();
    // The six clip planes take consecutive indices, so checking planes 0 and 5 pins both ends of
    // the range.
    const struct
    {
        const char* name;
        int index;
    } vectors[] = {{"_WorldSpaceCameraPos", kShaderVecWorldSpaceCameraPos}, {"_ProjectionParams", kShaderVecProjectionParams},
        {"_ScreenParams", kShaderVecScreenParams}, {"_ZBufferParams", kShaderVecZBufferParams}, {"ondrel_OrthoParams", kShaderVecOrthoParams},
        {"ondrel_CameraWorldClipPlanes0", kShaderVecCameraWorldClipPlanes0}, {"ondrel_CameraWorldClipPlanes5", kShaderVecCameraWorldClipPlanes0 + 5}};
    for (const auto& v : vectors)
        EXPECT_STREQ(GetBuiltinVectorParamName(v.index), v.name);
    EXPECT_STREQ(GetBuiltinMatrixParamName(kShaderMatWorldToCamera), "ondrel_WorldToCamera");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kShaderMatCameraToWorld), "ondrel_CameraToWorld");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kShaderMatCameraProjection), "ondrel_CameraProjection");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kShaderMatCameraInvProjection), "ondrel_CameraInvProjection");
}

// 1000 random cameras: projection, view and its inverse against GLM; the depth built-ins against
// their formulas, with and without reversed depth and under a jittered script projection.
TEST_F(CameraFixture, RandomCamerasMatchTheReferenceMatricesAndDepthValues)
{
    ScopedGraphicsCaps caps;
    RecordingGfxDevice device;
    InstalledDevice installed(device);
    // The fixed seed makes a failure repeatable, and the trace in the loop names the camera that
    // failed.
    std::mt19937 random(20240611u);
    auto uniform = [&random](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    Camera* camera = MakeCamera("c");
    Transform& transform = *camera->GetGameObject()->QueryTransform();
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const glm::dvec3 position(uniform(-100, 100), uniform(-100, 100), uniform(-100, 100));
        glm::dvec4 q(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        // The small push on w keeps a draw close to (0, 0, 0, 0) from being normalised at almost
        // zero length.
        q = glm::normalize(q + glm::dvec4(0, 0, 0, 1e-3));
        // Quaternionf takes x, y, z, w, while the glm::dquat built below takes w first.
        const Quaternionf rotation(float(q.x), float(q.y), float(q.z), float(q.w));
        transform.SetPosition(Vector3f(float(position.x), float(position.y), float(position.z)));
        transform.SetRotation(rotation);
        const bool orthographic = (i % 2) == 1;
        const double nearPlane = uniform(0.01, 10.0);
        // Far is a multiple of near, from 10 to 10000 times, so every camera has far beyond near.
        const double farPlane = nearPlane * uniform(10.0, 10000.0);
        const double fov = uniform(10.0, 120.0);
        const double aspect = uniform(0.5, 3.0);
        const double size = uniform(0.1, 100.0);
        camera->SetOrthographic(orthographic);
        camera->SetNear(float(nearPlane));
        camera->SetFar(float(farPlane));
        camera->SetFov(float(fov));
        camera->SetOrthographicSize(float(size));
        camera->SetAspect(float(aspect));

        // The references use the values read back from the camera, not the doubles that were
        // drawn, so the rounding to float does not count as an error.
        const float n = camera->GetNear(), f = camera->GetFar(), a = camera->GetAspect();
        // The orthographic box is size high and size times aspect wide on each side of the axis.
        // GLM's perspective takes the vertical angle in radians, the camera keeps it in degrees.
        const glm::dmat4 projection = orthographic ? glm::ortho(-double(camera->GetOrthographicSize()) * a,
                                                         double(camera->GetOrthographicSize()) * a, -double(camera->GetOrthographicSize()),
                                                         double(camera->GetOrthographicSize()), double(n), double(f))
                                                   : glm::perspective(glm::radians(double(camera->GetState().m_FieldOfView)), double(a),
                                                         double(n), double(f));
        EXPECT_TRUE(MatchesGlm(camera->GetProjectionMatrix(), projection));

        // The transform's rotation as the stored float quaternion; the camera looks along its +z,
        // up its +y. The engine's world is left-handed and GLM's right-handed: the reference looks
        // at the mirrored (z negated) world, then the mirror is applied to the points.
        const glm::dquat stored(rotation.w, rotation.x, rotation.y, rotation.z);
        const glm::dvec3 mirror(1, 1, -1);
        const glm::dvec3 forward = mirror * (stored * glm::dvec3(0, 0, 1));
        const glm::dvec3 up = mirror * (stored * glm::dvec3(0, 1, 0));
        const glm::dvec3 eye = mirror * glm::dvec3(transform.GetPosition().x, transform.GetPosition().y, transform.GetPosition().z);
        // The scale stands on the right, so a world point is mirrored first and viewed second. For
        // an unrotated camera at the origin, the point (0, 0, 5) ahead of it becomes (0, 0, -5),
        // in front of a view that looks along -z.
        const glm::dmat4 view = glm::lookAt(eye, eye + forward, up) * glm::scale(glm::dmat4(1.0), mirror);
        // The translation column sums products of the eye position with the axes, so its rounding
        // error grows with the distance from the origin.
        EXPECT_TRUE(MatchesGlm(camera->GetWorldToCameraMatrix(), view, glm::length(eye)));
        EXPECT_TRUE(MatchesGlm(camera->GetCameraToWorldMatrix(), glm::inverse(view), glm::length(eye)));

        // _ZBufferParams from the same near and far, in double precision.
        const double r = double(f) / double(n);
        for (bool reversed : {false, true})
        {
            GetGraphicsCaps().usesReverseZ = reversed;
            camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
            const BuiltinShaderVector z = BuiltinVector(device, kShaderVecZBufferParams);
            // With near 1 and far 100, r is 100: the normal direction gives (-99, 100, -0.99, 1)
            // and the reversed one (99, 1, 0.99, 0.01).
            const double expected[4] = {reversed ? r - 1 : 1 - r, reversed ? 1 : r, (reversed ? r - 1 : 1 - r) / f, reversed ? 1.0 / f : 1.0 / n};
            const float got[4] = {z.x, z.y, z.z, z.w};
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(NearRelative(got[k], expected[k], 1e-4)) << k << (reversed ? " reversed" : "") << ": " << got[k];
        }
        // The jitter step below and the next camera start again from the normal depth direction.
        GetGraphicsCaps().usesReverseZ = false;

        // A jittered script projection (offsets in the third column) keeps the depth values.
        if (i % 10 == 0 && !orthographic)
        {
            camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
            const BuiltinShaderVector before = BuiltinVector(device, kShaderVecZBufferParams);
            Matrix4x4f jittered = camera->GetProjectionMatrix();
            // Column 2 multiplies view z, and the divide by w = -z turns that into a constant
            // shift of the image. The depth row is not touched.
            jittered.Get(0, 2) += float(uniform(-1e-3, 1e-3));
            jittered.Get(1, 2) += float(uniform(-1e-3, 1e-3));
            camera->SetProjectionMatrix(jittered);
            camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
            const BuiltinShaderVector after = BuiltinVector(device, kShaderVecZBufferParams);
            // Compared exactly: near and far have not changed, so the values must not move even by
            // rounding.
            EXPECT_EQ(std::vector<float>({after.x, after.y, after.z, after.w}), std::vector<float>({before.x, before.y, before.z, before.w}));
            // Left in place, the script projection would hide the settings of the cameras that
            // follow.
            camera->ResetProjectionMatrix();
        }
    }
}

TEST_F(CameraFixture, RenderSetUpWritesTheCameraBuiltins)
{
    ScopedGraphicsCaps caps;
    m_Screen.width = 1024;
    m_Screen.height = 768;
    RecordingGfxDevice device;
    InstalledDevice installed(device);
    Camera* camera = MakeCamera("c", 0.0f, Vector3f(1, 2, 3));
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);

    // The depth values of the edge case, both depth directions.
    camera->SetupRender(nullptr, camera->GetRenderParams(), kCameraRenderSetupViewport);
    BuiltinShaderVector z = BuiltinVector(device, kShaderVecZBufferParams);
    // The ratio far / near is 1000 / 0.3 = 3333.33. That gives x = 1 - 3333.33, z = x / 1000 =
    // -3.33233 and w = 1 / 0.3 = 3.33333.
    EXPECT_NEAR(z.x, 1.0f - 3333.33f, 0.01f);
    EXPECT_NEAR(z.y, 3333.33f, 0.01f);
    EXPECT_NEAR(z.z, -3.33233f, 1e-4f);
    EXPECT_NEAR(z.w, 3.33333f, 1e-4f);
    GetGraphicsCaps().usesReverseZ = true;
    camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
    z = BuiltinVector(device, kShaderVecZBufferParams);
    // Reversed depth flips the signs of x and z, and y and w become 1 and 1 / far = 0.001.
    EXPECT_NEAR(z.x, 3332.33f, 0.01f);
    EXPECT_FLOAT_EQ(z.y, 1.0f);
    EXPECT_NEAR(z.z, 3.33233f, 1e-4f);
    EXPECT_FLOAT_EQ(z.w, 0.001f);
    GetGraphicsCaps().usesReverseZ = false;

    // _ProjectionParams x follows the device's flip.
    for (bool flip : {false, true, false})
    {
        // The last round turns the flip off again, which shows that the sign also returns and
        // leaves the device unflipped for the steps below.
        device.SetInvertProjectionMatrix(flip);
        camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
        const BuiltinShaderVector p = BuiltinVector(device, kShaderVecProjectionParams);
        EXPECT_EQ(std::vector<float>({p.x, p.y, p.z, p.w}), std::vector<float>({flip ? -1.0f : 1.0f, 0.3f, 1000.0f, 0.001f}));
    }

    // _ScreenParams of the pixel rectangle, and the camera position.
    camera->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    camera->SetupRender(nullptr, camera->GetRenderParams(), kCameraRenderSetupViewport);
    const BuiltinShaderVector screen = BuiltinVector(device, kShaderVecScreenParams);
    // The right half of a 1024 x 768 screen is 512 x 768 pixels. The last two values are one plus
    // one over the width and the height.
    EXPECT_EQ(std::vector<float>({screen.x, screen.y, screen.z, screen.w}),
        std::vector<float>({512.0f, 768.0f, 1.0f + 1.0f / 512.0f, 1.0f + 1.0f / 768.0f}));
    // The viewport starts at 0.5 * 1024 = 512. It reaches the device because this set-up was asked
    // for with kCameraRenderSetupViewport.
    EXPECT_EQ(device.GetViewport().x, 512);
    EXPECT_EQ(device.GetViewport().width, 512);
    const BuiltinShaderVector position = BuiltinVector(device, kShaderVecWorldSpaceCameraPos);
    EXPECT_TRUE(NearVector(Vector3f(position.x, position.y, position.z), Vector3f(1, 2, 3), 1e-5f));
    EXPECT_EQ(position.w, 0.0f);

    // ondrel_OrthoParams: w is 1 only for an orthographic bottom row.
    for (bool orthographic : {false, true})
    {
        camera->SetOrthographic(orthographic);
        camera->SetOrthographicSize(4.0f);
        camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
        const BuiltinShaderVector o = BuiltinVector(device, kShaderVecOrthoParams);
        // The size values are written for a perspective camera as well, so only w tells the two
        // kinds apart.
        EXPECT_EQ(std::vector<float>({o.x, o.y, o.z, o.w}), std::vector<float>({4.0f * camera->GetAspect(), 4.0f, 0.0f, orthographic ? 1.0f : 0.0f}));
    }
    camera->SetOrthographic(false);

    // The clip planes come from the device-adjusted projection × view: a point in front of the
    // camera is inside all six, one behind it is outside the near plane.
    device.SetInvertProjectionMatrix(true);
    camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
    // Read back from the device because it includes the flip. Negating row 1 exchanges the bottom
    // and top planes, so planes taken from the camera's own projection would not match one by one.
    Matrix4x4f adjusted = device.GetDeviceProjectionMatrix();
    adjusted *= device.GetViewMatrix();
    Plane expected[6];
    ExtractProjectionPlanes(adjusted, expected);
    // The camera sits at (1, 2, 3) and looks along +z, so these points lie 10 units in front of it
    // and 10 units behind it.
    const Vector3f ahead(1, 2, 13), behind(1, 2, -7);
    for (int i = 0; i < 6; ++i)
    {
        const BuiltinShaderVector p = BuiltinVector(device, kShaderVecCameraWorldClipPlanes0 + i);
        EXPECT_EQ(std::vector<float>({p.x, p.y, p.z, p.w}),
            std::vector<float>({expected[i].m_Normal.x, expected[i].m_Normal.y, expected[i].m_Normal.z, expected[i].m_Distance}));
        const Plane plane(Vector3f(p.x, p.y, p.z), p.w);
        EXPECT_GT(plane.GetDistanceToPoint(ahead), 0.0f) << i;
    }
    // Index 4 is the near plane. Its normal points into the frustum, so a point behind the camera
    // has a negative distance.
    EXPECT_LT(Plane(expected[4]).GetDistanceToPoint(behind), 0.0f);

    // The camera matrices and the mono slot's stereo matrices.
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    Matrix4x4f view, inverseView;
    // The built-ins hold the view and its inverse as CalculateViewMatrices derives them from the
    // camera's matrix, so the expected values take the same route.
    CalculateViewMatrices(camera->GetWorldToCameraMatrix(), view, inverseView);
    EXPECT_TRUE(CompareApproximately(values.GetMatrixParam(kShaderMatWorldToCamera), view, 1e-6f));
    EXPECT_TRUE(CompareApproximately(values.GetMatrixParam(kShaderMatCameraToWorld), inverseView, 1e-5f));
    // The device flip is still on here, yet this built-in must equal the camera's own, unflipped
    // projection.
    EXPECT_TRUE(CompareApproximately(values.GetMatrixParam(kShaderMatCameraProjection), camera->GetProjectionMatrix(), 0.0f));
    Matrix4x4f inverseProjection, stereoInverse;
    InvertMatrix4x4Full(camera->GetProjectionMatrix(), inverseProjection);
    EXPECT_TRUE(CompareApproximately(values.GetMatrixParam(kShaderMatCameraInvProjection), inverseProjection, 0.0f));
    // Without stereo the shared eye slot must carry the same inverse, so that a shader reading the
    // stereo matrices gets valid data.
    device.GetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixCameraInverseProjection, stereoInverse);
    EXPECT_TRUE(CompareApproximately(stereoInverse, inverseProjection, 0.0f));
}

// A set-up reuses the inverses it computed for the same view and projection: every later set-up
// of a moved, turned or re-projected camera (or of explicit render values) writes the values of
// its own matrices, and coming back to the first matrices gives the first values bit for bit.
TEST_F(CameraFixture, RenderSetUpDerivesTheValuesOfItsOwnMatrices)
{
    ScopedGraphicsCaps caps;
    RecordingGfxDevice device;
    InstalledDevice installed(device);
    Camera* camera = MakeCamera("c", 0.0f, Vector3f(1, 2, 3));
    Transform& transform = *camera->GetGameObjectRef().QueryTransform();
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    struct Written
    {
        Matrix4x4f cameraToWorld, worldToCamera, inverseProjection;
        BuiltinShaderVector position;
    };
    // Returns copies, so a result kept from an early set-up can still be compared after later ones
    // have overwritten the device's values.
    const auto written = [&] {
        return Written{values.GetMatrixParam(kShaderMatCameraToWorld), values.GetMatrixParam(kShaderMatWorldToCamera),
            values.GetMatrixParam(kShaderMatCameraInvProjection), BuiltinVector(device, kShaderVecWorldSpaceCameraPos)};
    };
    // Recomputes every derived value from the given parameters and compares bytes, so an inverse
    // left over from an earlier set-up shows up at once. The step name tells which change exposed
    // it.
    const auto expectOwn = [&](const CameraRenderParams& params, const char* step) {
        const Written w = written();
        Matrix4x4f view, inverseView, inverseProjection, cameraToWorld;
        CalculateViewMatrices(params.worldToCamera, view, inverseView);
        InvertMatrix4x4Full(params.projection, inverseProjection);
        InvertMatrix4x4Full(params.worldToCamera, cameraToWorld);
        EXPECT_EQ(std::memcmp(&w.worldToCamera, &view, sizeof(view)), 0) << step;
        EXPECT_EQ(std::memcmp(&w.cameraToWorld, &inverseView, sizeof(view)), 0) << step;
        EXPECT_EQ(std::memcmp(&w.inverseProjection, &inverseProjection, sizeof(view)), 0) << step;
        EXPECT_EQ(std::vector<float>({w.position.x, w.position.y, w.position.z}), std::vector<float>({params.position.x, params.position.y, params.position.z})) << step;
        // Also checks the parameters themselves: the position must be the translation of the
        // inverted view, or the position and the matrices would describe two cameras.
        const Vector3f fromInverse = cameraToWorld.GetPosition();
        EXPECT_EQ(std::vector<float>({params.position.x, params.position.y, params.position.z}), std::vector<float>({fromInverse.x, fromInverse.y, fromInverse.z})) << step;
    };
    const CameraRenderParams first = camera->GetRenderParams();
    camera->SetupRender(nullptr, first, 0);
    expectOwn(first, "first");
    const Written firstValues = written();
    camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
    // Nothing changed since the first set-up, so this one can reuse the inverses. It must still
    // write the same values.
    expectOwn(first, "again");

    transform.SetPosition(Vector3f(-4, 5, 6));
    CameraRenderParams moved = camera->GetRenderParams();
    camera->SetupRender(nullptr, moved, 0);
    expectOwn(moved, "moved");
    // A turn of 0.8 radians about y, since a quaternion holds half the angle. The field of view
    // changes before the next set-up, so view and projection are both new at once.
    transform.SetRotation(Quaternionf(0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f)));
    camera->SetFov(35.0f);
    moved = camera->GetRenderParams();
    camera->SetupRender(nullptr, moved, 0);
    expectOwn(moved, "turned and re-projected");

    // Explicit values that are not the camera's own.
    CameraRenderParams other = moved;
    // The view moves points by (7, 8, 9), so the matching camera position is (-7, -8, -9).
    // expectOwn fails if the two do not agree.
    other.worldToCamera.SetTranslate(Vector3f(7, 8, 9));
    other.projection.SetOrtho(-2, 2, -1, 1, 0.5f, 50.0f);
    other.position = Vector3f(-7, -8, -9);
    camera->SetupRender(nullptr, other, 0);
    expectOwn(other, "explicit");

    // Brings back the position, rotation and field of view of the first set-up, after three others
    // have run in between.
    transform.SetPosition(Vector3f(1, 2, 3));
    transform.SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->SetFov(60.0f);
    camera->SetupRender(nullptr, camera->GetRenderParams(), 0);
    const Written back = written();
    // Compares all three matrices and the position at once, to the bit.
    EXPECT_EQ(std::memcmp(&back, &firstValues, sizeof(back)), 0);
}

// Reports a fixed eye texture of 300 x 200 even while inactive, so only the active flag can decide
// whether that size is used.
struct EyeTextureDevice final : IVRDevice
{
    bool IsStereoRendering() override { return active; }
    bool PresentsFrame() override { return false; }
    bool GetEyeTextureSize(int& width, int& height) override
    {
        width = 300;
        height = 200;
        return true;
    }
    bool active = true;
};

TEST_F(CameraFixture, TargetSizeTakesTextureThenBufferThenEyeTextureThenScreen)
{
    RecordingGfxDevice device;
    InstalledDevice installed(device);
    Camera* camera = MakeCamera("c");
    EyeTextureDevice stereo;
    SetVRDevice(&stereo);
    RenderSurfaceBase offscreen;
    offscreen.width = 100;
    offscreen.height = 50;
    RenderSurfaceBase backBuffer;
    backBuffer.width = 640;
    backBuffer.height = 480;
    backBuffer.backBuffer = 1;
    // Cuts the size to whole numbers for the text, which loses nothing as long as GetTargetSize
    // returns whole pixels.
    auto size = [&](bool scaled = true) {
        const Vector2f s = camera->GetTargetSize(scaled);
        return std::to_string(int(s.x)) + "x" + std::to_string(int(s.y));
    };

    // The screen's back buffer while stereo: the eye texture.
    RenderSurfaceBase* colors[] = {&backBuffer};
    camera->SetTargetBuffers(1, colors, nullptr, nullptr);
    EXPECT_EQ(size(), "300x200");
    // Without a stereo device the back-buffer surface, before the screen.
    stereo.active = false;
    EXPECT_EQ(size(), "640x480");
    // With no colour buffers the camera has no surface of its own, and the fixture's 200 x 100
    // screen is what remains.
    camera->SetTargetBuffers(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(size(), "200x100");
    // An off-screen buffer beats the eye texture; a dynamically scaled one scales.
    stereo.active = true;
    colors[0] = &offscreen;
    camera->SetTargetBuffers(1, colors, nullptr, nullptr);
    EXPECT_EQ(size(), "100x50");
    offscreen.flags = 0x100;
    GetDynamicResolutionState().SetScalesForTesting(0.5f, 0.25f);
    // 100 * 0.5 is 50, and 50 * 0.25 is 12.5, which becomes 13. The unscaled query on the next
    // line ignores both factors.
    EXPECT_EQ(size(), "50x13"); // rounded up
    EXPECT_EQ(size(false), "100x50");
    // The scales are global state and would also shrink the sizes seen by later tests.
    GetDynamicResolutionState().SetScalesForTesting(1.0f, 1.0f);
    // The target texture beats everything, and moves the camera to the texture list.
    TargetTextureStandIn* texture = TargetTextureStandIn::Make();
    camera->SetTargetTexture(texture);
    EXPECT_EQ(size(), "64x32");
    EXPECT_EQ(Order(GetRenderManager().GetOffscreenCameras()), "c");
    // The camera has to let go of the texture before it is deleted below. This also moves the
    // camera back to the on-screen list.
    camera->SetTargetTexture(nullptr);
    EXPECT_EQ(Order(GetRenderManager().GetOnscreenCameras()), "c");
    // stereo is a local, so the global pointer to it is cleared before it leaves scope.
    SetVRDevice(nullptr);
    DeleteObjectInternal(texture);
}

TEST_F(CameraFixture, ValidToRender)
{
    Camera* camera = MakeCamera("c");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row sets every property that counts, so no row depends on the ones before it. The
    // invalid rows are mostly ordinary cameras with one bad value, which ties a failure to a
    // single rule.
    const struct
    {
        Rectf viewport;
        bool orthographic;
        // A near plane of 0 passes for an orthographic camera and fails for a perspective one,
        // whose projection divides by near-dependent terms that then collapse. The tiny fov and
        // size values stand for numbers too close to zero to use.
        float nearPlane, farPlane, fov, size;
        bool valid;
    } cases[] = {
        {{0, 0, 1, 1}, false, 0.3f, 1000, 60, 5, true},
        {{1, 0, 0.5f, 1}, false, 0.3f, 1000, 60, 5, false},
        {{0.999f, 0, 0.5f, 1}, false, 0.3f, 1000, 60, 5, true},
        {{-0.5f, 0, 0.5f, 1}, false, 0.3f, 1000, 60, 5, false}, // x + width at 0
        {{0, 0, -0.5f, 1}, false, 0.3f, 1000, 60, 5, false},    // a negative width
        {{0, 0, 1, 0.00001f}, false, 0.3f, 1000, 60, 5, false},
        {{0, 0, 1, 1}, true, 0.0f, 10, 60, 5, true},            // orthographic with near 0
        {{0, 0, 1, 1}, false, 0.0f, 10, 60, 5, false},          // perspective with near 0
        {{0, 0, 1, 1}, true, -5.0f, -5.0f, 60, 5, false},       // far not beyond near
        {{0, 0, 1, 1}, false, 0.3f, 1000, 0.0000001f, 5, false},
        {{0, 0, 1, 1}, true, 0.3f, 1000, 60, -0.0000001f, false},
        {{0, 0, 1, 1}, true, 0.3f, 1000, 60, -3, true},         // the size's magnitude counts
        {{nan, 0, 1, 1}, false, 0.3f, 1000, 60, 5, false},
        {{0, 0, 1, 1}, false, nan, 1000, 60, 5, false},
    };
    for (const auto& c : cases)
    {
        camera->SetNormalizedViewportRect(c.viewport);
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetFov(c.fov);
        camera->SetOrthographicSize(c.size);
        EXPECT_EQ(camera->IsValidToRender(), c.valid) << c.viewport.x << " " << c.viewport.width << " near " << c.nearPlane;
    }
}

TEST_F(CameraFixture, ScriptProjectionsAndTheirNearAndFar)
{
    Camera* camera = MakeCamera("c");
    camera->SetAspect(1.0f);
    Matrix4x4f plain;
    plain.SetPerspective(50.0f, 1.0f, 2.0f, 50.0f);
    camera->SetProjectionMatrix(plain);
    // A script projection with a straight depth row is also taken over as the non-jittered one.
    EXPECT_TRUE(CompareApproximately(camera->GetNonJitteredProjectionMatrix(), plain, 0.0f));
    // These come from the matrix, 2 and 50, and not from the camera's settings of 0.3 and 1000.
    // Far gets the wider tolerance because it is recovered from a small difference between terms
    // near 1.
    EXPECT_NEAR(camera->GetProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera->GetProjectionFar(), 50.0f, 1e-2f);

    // An oblique third row: the projection changes, the non-jittered one stays, and near and far
    // come from the settings.
    Matrix4x4f oblique = plain;
    oblique.Get(2, 0) = 0.25f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), oblique, 0.0f));
    EXPECT_TRUE(CompareApproximately(camera->GetNonJitteredProjectionMatrix(), plain, 0.0f));
    // A tilted depth row holds no single near or far distance that could be read back.
    EXPECT_FLOAT_EQ(camera->GetProjectionNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera->GetProjectionFar(), 1000.0f);

    // An explicit orthographic projection reads its planes back.
    Matrix4x4f orthographic;
    // The depth row is -2/19 and -21/19. Solving for depth -1 gives (-21/19 + 1) / (-2/19) = 1,
    // and for depth 1 it gives (-21/19 - 1) / (-2/19) = 20.
    orthographic.SetOrtho(-2, 2, -1, 1, 1.0f, 20.0f);
    camera->SetProjectionMatrix(orthographic);
    EXPECT_NEAR(camera->GetProjectionNear(), 1.0f, 1e-5f);
    EXPECT_NEAR(camera->GetProjectionFar(), 20.0f, 1e-4f);

    // Back to the settings; the non-jittered projection with another near plane.
    camera->ResetProjectionMatrix();
    Matrix4x4f expected;
    // These are the camera's settings, which the script projections above left alone. Only the
    // aspect was set by this test.
    expected.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), expected, 1e-6f));
    Matrix4x4f withNear;
    // The argument replaces near for this one result, while far stays at the setting of 1000.
    camera->GetNonJitteredProjectionMatrixWithNear(withNear, 5.0f);
    Matrix4x4f reference;
    reference.SetPerspective(60.0f, 1.0f, 5.0f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(withNear, reference, 1e-5f));
}

TEST(CameraUtility, ProjectionNearFarMovesOnlyTheDepthTerms)
{
    Matrix4x4f orthographic;
    orthographic.SetOrtho(-3, 3, -2, 2, 1.0f, 10.0f);
    Matrix4x4f moved = orthographic;
    // The depth terms move to near 2 and far 50, while the -3 to 3 by -2 to 2 box in x and y must
    // stay as it was.
    SetProjectionNearFar(moved, 2.0f, 50.0f);
    Matrix4x4f reference;
    reference.SetOrtho(-3, 3, -2, 2, 2.0f, 50.0f);
    for (int i = 0; i < 16; ++i)
    {
        // The index is column * 4 + row, so 10 is row 2, column 2 and 14 is row 2, column 3.
        const bool depth = i == 10 || i == 14; // m22 and m23
        EXPECT_FLOAT_EQ(moved[i], depth ? reference[i] : orthographic[i]) << i;
    }
    Matrix4x4f perspective;
    perspective.SetPerspective(40.0f, 2.0f, 0.5f, 100.0f);
    // In a perspective matrix, too, only those two terms depend on near and far. The moved matrix
    // can therefore be compared whole with one built from the new planes.
    SetProjectionNearFar(perspective, 1.0f, 10.0f);
    reference.SetPerspective(40.0f, 2.0f, 1.0f, 10.0f);
    EXPECT_TRUE(CompareApproximately(perspective, reference, 1e-6f));

    Matrix4x4f skewed;
    skewed.SetIdentity();
    EXPECT_FALSE(IsMatrixNonAxisAligned(skewed));
    // Lets view z leak into y, so the axes no longer map straight onto each other.
    skewed.Get(1, 2) = 0.1f;
    EXPECT_TRUE(IsMatrixNonAxisAligned(skewed));
    skewed.Get(1, 2) = 0.0f;
    skewed.Get(0, 3) = 5.0f; // a translation is not a skew
    EXPECT_FALSE(IsMatrixNonAxisAligned(skewed));
}

double ReferenceGammaToLinear(double c)
{
    if (c <= 0.04045)
        return c / 12.92;
    if (c < 1.0)
        return std::pow((c + 0.055) / 1.055, 2.4);
    // Above 1 the curve changes to a plain power of 2.2, so 2 becomes about 4.59. Exactly 1 stays
    // 1.
    return c == 1.0 ? 1.0 : std::pow(c, 2.2);
}

TEST_F(CameraFixture, ClearColourInLinearSpaceFollowsTheSRGBCurve)
{
    double worst = 0.0;
    // Covers every 8-bit level on both sides of the bend: 10 / 255 = 0.0392 is on the straight
    // part, 11 / 255 = 0.0431 on the curve.
    for (int code = 0; code < 256; ++code)
    {
        const float c = float(code) / 255.0f;
        const ColorRGBAf linear = CameraClearColorForColorSpace(ColorRGBAf(c, c, c, c), true);
        worst = std::max(worst, std::fabs(double(linear.r) - ReferenceGammaToLinear(double(c))));
        // Red is measured against the reference, and green must equal it exactly because both got
        // the same input.
        EXPECT_EQ(linear.g, linear.r);
        EXPECT_EQ(linear.a, c) << "alpha stays";
    }
    EXPECT_LE(worst, 1e-6);
    EXPECT_FLOAT_EQ(CameraClearColorForColorSpace(ColorRGBAf(2.0f, 0.5f, 0.5f, 1), true).r, std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(CameraClearColorForColorSpace(ColorRGBAf(0.5f, 0.5f, 0.5f, 1), false).r, 0.5f);

    RecordingGfxDevice device;
    InstalledDevice installed(device);
    // From here on the active colour space reads as 1, which makes Clear convert the background
    // colour to linear.
    SetActiveColorSpaceQuery([] { return 1; });
    Camera* camera = MakeCamera("c");
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    camera->Clear();
    // Removed before the ASSERT below, which would leave the function on failure and keep the
    // query installed for other tests.
    SetActiveColorSpaceQuery(nullptr);
    ASSERT_EQ(device.Count(kGfxSlotClear), 1u);
    const std::vector<float>& cleared = device.Last(kGfxSlotClear).floats;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(cleared[i], 0.214f, 0.001f) << i;
    EXPECT_EQ(cleared[3], 0.5f);
}

TEST_F(CameraFixture, FrustumCornersAndViewportPointsAtAViewDepth)
{
    Camera* camera = MakeCamera("c");
    camera->SetAspect(2.0f);
    Vector3f corners[4];
    camera->CalculateFrustumCorners(Rectf{0, 0, 1, 1}, kCameraEyeMono, 10.0f, corners);
    // Half of the 60 degree field of view is 30, so the half height at depth 10 is 10 * tan(30°) =
    // 5.77. The aspect of 2 doubles it to a half width of 11.55.
    const float halfHeight = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // The order is bottom left, top left, top right, bottom right. Camera space here has z growing
    // forwards, so the depth is +10.
    const Vector3f expected[4] = {{-2 * halfHeight, -halfHeight, 10}, {-2 * halfHeight, halfHeight, 10}, {2 * halfHeight, halfHeight, 10},
        {2 * halfHeight, -halfHeight, 10}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(NearVector(corners[i], expected[i], 1e-3f)) << i << ": " << Text(corners[i]);

    // The viewport centre at depth d lies on the axis; a corner at the near plane spans the
    // near plane's half height.
    EXPECT_TRUE(NearVector(camera->ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 7.0f)), Vector3f(0, 0, 7), 1e-4f));

    // The far plane's width at the bottom of the pixel rectangle.
    m_Screen.width = 200;
    m_Screen.height = 100;
    camera->ResetAspect();
    // The half height at far 1000 is 577.35. At an aspect of 200 / 100 = 2 the full width is 2 * 2
    // * 577.35 = 2309.4, hence the factor 4 below.
    const float farHalfHeight = 1000.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(camera->GetFarPlaneViewportWidth(), 4.0f * farHalfHeight, 0.5f);
}

// ---- frustum planes ----

std::vector<float> PlaneValues(const Plane& p)
{
    return {p.m_Normal.x, p.m_Normal.y, p.m_Normal.z, p.m_Distance};
}

TEST(FrustumPlanes, IdentityPerspectiveRobustAndDegenerate)
{
    Plane planes[6];
    Matrix4x4f identity;
    identity.SetIdentity();
    ExtractProjectionPlanes(identity, planes);
    // The order is left, right, bottom, top, near, far. Each pair is row 3 plus and minus one row:
    // (0, 0, 0, 1) + (1, 0, 0, 0) gives the left plane (1, 0, 0, 1), and the difference gives the
    // right one (-1, 0, 0, 1).
    const std::vector<float> unit[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PlaneValues(planes[i]), unit[i]) << i;

    // An ordinary perspective: the robust far plane equals the plain one, and the near and far
    // planes sit at the view depths.
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Plane robust[6];
    ExtractProjectionPlanes(perspective, planes);
    ExtractProjectionPlanesRobust(perspective, robust);
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(PlaneValues(robust[i])[k], PlaneValues(planes[i])[k], 1e-5f * std::max(1.0f, std::fabs(PlaneValues(planes[i])[k])))
                << i << "," << k;
    // View space looks along -z, so the near normal points that way. At z = -0.3 the distance is
    // 0.3 - 0.3 = 0, which puts the plane at the near depth.
    EXPECT_TRUE(NearVector(planes[4].m_Normal, Vector3f(0, 0, -1), 1e-6f));
    EXPECT_NEAR(planes[4].m_Distance, -0.3f, 1e-4f);
    EXPECT_TRUE(NearVector(planes[5].m_Normal, Vector3f(0, 0, 1), 1e-6f));
    // At z = -1000 this gives -1000 + 1000 = 0. The tolerance is wide because the plane comes from
    // the difference of two numbers close to 1, whose rounding is then scaled up.
    EXPECT_NEAR(planes[5].m_Distance, 1000.0f, 0.5f);

    // Degenerate matrices keep their zero-length normals instead of dividing into NaN.
    Matrix4x4f zero;
    for (int i = 0; i < 16; ++i)
        zero[i] = 0.0f;
    Matrix4x4f tiny = zero;
    // Squared, 1e-25 is below the smallest float and becomes 0, so this normal has length 0
    // although one element is not zero.
    tiny.Get(0, 0) = 1e-25f;
    tiny.Get(3, 3) = 2.0f;
    for (const Matrix4x4f* m : {&zero, &tiny})
    {
        ExtractProjectionPlanes(*m, planes);
        ExtractProjectionPlanesRobust(*m, robust);
        for (int i = 0; i < 6; ++i)
        {
            // The distance is not scaled either: it stays at element (3, 3), which is 0 for the
            // first matrix and 2 for the second.
            EXPECT_EQ(PlaneValues(planes[i]), (std::vector<float>{0, 0, 0, m->Get(3, 3)})) << i;
            EXPECT_EQ(PlaneValues(robust[i]), (std::vector<float>{0, 0, 0, m->Get(3, 3)})) << i;
        }
    }
}

// Every plane, to the bit, is its rows' sum scaled by one over the normal's length, or (0, 0, 0,
// distance) when that length is below 1e-20 or NaN: random matrices, and ones where only some
// planes are degenerate (planes are worked out several at a time, so one lane must not leak into
// another).
TEST(FrustumPlanes, EveryPlaneFollowsTheOnePlaneRuleExactly)
{
    // The rule for a single plane, spelled out without lanes: plane i uses row i / 2, added to row
    // 3 for even i and subtracted for odd i. Plane 3, for example, is row 3 minus row 1.
    auto reference = [](const Matrix4x4f& m, int i) {
        const int row = i / 2;
        const bool plus = (i % 2) == 0;
        const float a = plus ? m.Get(3, 0) + m.Get(row, 0) : m.Get(3, 0) - m.Get(row, 0);
        const float b = plus ? m.Get(3, 1) + m.Get(row, 1) : m.Get(3, 1) - m.Get(row, 1);
        const float c = plus ? m.Get(3, 2) + m.Get(row, 2) : m.Get(3, 2) - m.Get(row, 2);
        const float d = plus ? m.Get(3, 3) + m.Get(row, 3) : m.Get(3, 3) - m.Get(row, 3);
        const float length = std::sqrt(a * a + b * b + c * c);
        // Written as a negated >= so that a NaN length also lands here. A plain length < 1e-20f
        // would be false for NaN and let it through.
        if (!(length >= 1e-20f))
            return std::vector<float>{0.0f, 0.0f, 0.0f, d};
        // Multiplying by the inverse can round differently from dividing each term. The results
        // are compared by bits, so the reference has to do it the same way.
        const float inverse = 1.0f / length;
        return std::vector<float>{a * inverse, b * inverse, c * inverse, d * inverse};
    };
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::vector<Matrix4x4f> matrices;
    for (int n = 0; n < 200; ++n)
    {
        Matrix4x4f m;
        for (int i = 0; i < 16; ++i)
            m[i] = value(random);
        matrices.push_back(m);
    }
    // Row 3 equal to row 0 in x, y and z: only the left-minus plane (1) is degenerate. A NaN in
    // row 1 spoils planes 2 and 3 only.
    Matrix4x4f leftDegenerate = matrices[0];
    // Stops before column 3, so only the normal cancels out and plane 1 keeps a distance that can
    // be checked.
    for (int column = 0; column < 3; ++column)
        leftDegenerate.Get(3, column) = leftDegenerate.Get(0, column);
    Matrix4x4f nanRow = matrices[1];
    // Column 2 feeds only the normals. The distances of planes 2 and 3 stay ordinary numbers, and
    // the expected result contains no NaN.
    nanRow.Get(1, 2) = std::numeric_limits<float>::quiet_NaN();
    matrices.push_back(leftDegenerate);
    matrices.push_back(nanRow);
    for (size_t n = 0; n < matrices.size(); ++n)
    {
        Plane planes[6];
        ExtractProjectionPlanes(matrices[n], planes);
        for (int i = 0; i < 6; ++i)
        {
            const std::vector<float> expected = reference(matrices[n], i);
            const std::vector<float> got = PlaneValues(planes[i]);
            // Compared by bits, so a -0.0 where the rule gives 0.0 fails as well.
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), sizeof(float) * 4), 0)
                << "matrix " << n << " plane " << i << ": " << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
        }
    }
    Plane planes[6];
    ExtractProjectionPlanes(leftDegenerate, planes);
    EXPECT_EQ(PlaneValues(planes[1]), (std::vector<float>{0, 0, 0, leftDegenerate.Get(3, 3) - leftDegenerate.Get(0, 3)}));
    // Plane 0 adds the two equal rows, which doubles the normal instead of cancelling it. The
    // degenerate neighbour must not zero it.
    EXPECT_NE(planes[0].m_Normal.x, 0.0f);
}

// ---- device matrix scopes ----

// Records the matrix setters and the stereo save and restore, by the matrix's translation x.
class MatrixRecordingDevice final : public RecordingGfxDevice
{
public:
    // The matrix setters log first and then forward to the base, because the tests also read the
    // matrices and clip planes back from the device.
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        log.push_back("world " + std::to_string(int(m.Get(0, 3))));
        RecordingGfxDevice::SetWorldMatrix(m);
    }
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        log.push_back("view " + std::to_string(int(m.Get(0, 3))));
        RecordingGfxDevice::SetViewMatrix(m);
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        log.push_back("projection " + std::to_string(int(m.Get(0, 3))));
        RecordingGfxDevice::SetProjectionMatrix(m);
    }
    // The stereo pair is only logged and keeps no matrices.
    void SaveStereoMatrices() override { log.push_back("save stereo"); }
    void RestoreStereoMatrices() override { log.push_back("restore stereo"); }
    std::vector<std::string> log;
};

// Loads all three matrices with the marker as their x translation, which is the number the log
// prints. A later log entry thus tells which load a restored matrix came from.
void LoadMatrices(GfxDevice& device, int marker)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(float(marker), 0, 0));
    device.SetProjectionMatrix(m);
    device.SetViewMatrix(m);
    device.SetWorldMatrix(m);
}

TEST(DeviceMatrixScopes, NestedScopesRestoreInReverseOrderWithTheClipPlanes)
{
    MatrixRecordingDevice device;
    LoadMatrices(device, 1);
    {
        // The scope takes the matrices current at this point, marker 1. The inner scope below does
        // the same with marker 2.
        DeviceMVPMatricesState outer(device);
        LoadMatrices(device, 2);
        {
            DeviceMVPMatricesState inner(device);
            LoadMatrices(device, 3);
            // Cleared as the last statement of the block, so that only the calls made by the
            // scope's destructor remain in the log.
            device.log.clear();
        }
        EXPECT_EQ(device.log, (std::vector<std::string>{"projection 2", "view 2", "world 2"}));
        device.log.clear();
    }
    EXPECT_EQ(device.log, (std::vector<std::string>{"projection 1", "view 1", "world 1"}));
    // The clip planes are those of the restored matrices.
    Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix();
    viewProjection *= device.GetViewMatrix();
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    // A restore that left the clip planes alone would still show those of an inner marker.
    const BuiltinShaderVector left = device.GetBuiltinParamValues().GetVectorParam(kShaderVecCameraWorldClipPlanes0);
    EXPECT_EQ((std::vector<float>{left.x, left.y, left.z, left.w}), PlaneValues(planes[0]));

    device.log.clear();
    {
        DeviceViewProjectionMatricesState scope(device);
        LoadMatrices(device, 4);
        device.log.clear();
    }
    // No world entry appears: this scope covers view and projection only, so the world matrix
    // loaded inside it stays in force.
    EXPECT_EQ(device.log, (std::vector<std::string>{"projection 1", "view 1"}));
}

TEST(DeviceMatrixScopes, StereoScopeWorksOnlyInSinglePassStereo)
{
    MatrixRecordingDevice device;
    // Empties the call list so that the scope alone is measured.
    device.ClearCalls();
    {
        DeviceStereoMatricesState scope(device);
    }
    EXPECT_TRUE(device.log.empty());
    EXPECT_TRUE(device.GetCalls().empty()) << "no device call at all";
    // In this mode the scope does act: it saves on construction, which the block checks while it
    // is alive, and restores on destruction.
    device.SetSinglePassStereo(2);
    {
        DeviceStereoMatricesState scope(device);
        EXPECT_EQ(device.log, std::vector<std::string>{"save stereo"});
    }
    EXPECT_EQ(device.log, (std::vector<std::string>{"save stereo", "restore stereo"}));
    device.SetSinglePassStereo(0);
}

TEST(DeviceMatrixScopes, ScreenSpaceLoaders)
{
    RecordingGfxDevice device;
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    Matrix4x4f expected;
    expected.SetIdentity();
    // A scale of 2 and an offset of -1 map 0 to 1 onto -1 to 1, in both x and y.
    expected.Get(0, 0) = 2.0f;
    expected.Get(1, 1) = 2.0f;
    // The depth range from -1 to 100 is 101 units long, which gives the scale -2 / 101. The offset
    // below is -(100 - 1) / 101 = -99 / 101.
    expected.Get(2, 2) = -2.0f / 101.0f;
    expected.Get(0, 3) = -1.0f;
    expected.Get(1, 3) = -1.0f;
    expected.Get(2, 3) = -99.0f / 101.0f;
    EXPECT_TRUE(CompareApproximately(device.GetProjectionMatrix(), expected, 1e-7f));
    // The full-screen loader also resets the view, unlike the rectangle loader below when it is
    // called with false.
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), MathConstants::Identity4x4(), 0.0f));

    Matrix4x4f view;
    view.SetTranslate(Vector3f(5, 0, 0));
    device.SetViewMatrix(view);
    LoadRectOrthoMatrix(Rectf{10, 20, 100, 50}, device, false);
    Matrix4x4f rect;
    // The rectangle holds a position and a size, so its edges are 10 to 10 + 100 and 20 to 20 +
    // 50.
    rect.SetOrtho(10, 110, 20, 70, -1, 100);
    EXPECT_TRUE(CompareApproximately(device.GetProjectionMatrix(), rect, 0.0f));
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 5.0f) << "the view stays without setView";

    // SetViewportFromRect takes no device, so the recording one has to be the current device for
    // the call to be captured.
    InstalledDevice installed(device);
    SetViewportFromRect(Rectf{0.4f, 1.6f, 10.5f, 20.2f});
    // The values are rounded, not cut off: 1.6 becomes 2 and 10.5 becomes 11, while 0.4 and 20.2
    // go down to 0 and 20.
    EXPECT_EQ(device.Last(kGfxSlotSetViewport).ints, (std::vector<int64_t>{0, 2, 11, 20}));
}
} // namespace
