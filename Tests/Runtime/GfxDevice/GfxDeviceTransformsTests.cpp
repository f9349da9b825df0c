/*
 * Checks how a device derives, caches and copies its transform state. The projection tests compare
 * the device projection with hand-computed rows for both depth conventions and the vertical flip.
 * The setter tests follow a matrix from the call into the built-in shader values, the change flags
 * and the view-projection product. The last two cover the lazily rebuilt world-view product and
 * the copying of a complete state. Caps and the real device slot are global, so tests that change
 * them restore them before their local devices go out of scope.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Sixteen different values, so an element that is moved, transposed or wrongly scaled shows up in
// the comparison.
Matrix4x4f Sequence(float first)
{
    Matrix4x4f m;
    for (int k = 0; k < 16; ++k)
        m[k] = first + float(k);
    return m;
}

// Copies the elements into a vector so that a whole matrix is compared at once and printed on
// failure. The comparison is exact, without a tolerance.
std::vector<float> Elements(const Matrix4x4f& m)
{
    return std::vector<float>(m.GetPtr(), m.GetPtr() + 16);
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Storage is column-major, so the translation sits in the last column, elements 12 to 14.
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

TEST(GfxDeviceTransforms, DeviceProjectionForEachDepthConventionAndFlip)
{
    ScopedGraphicsCaps savedCaps;
    RecordingGfxDevice device;
    struct Case
    {
        // With the GL depth range kept, the flip request changes nothing and reversal negates the
        // z row. Otherwise the flip negates the y row and z becomes (z + w) / 2, or (w - z) / 2
        // when reversed: for the first column, z = 3 and w = 4 give 3.5 and 0.5.
        bool keepsGLDepth, reversed, invert;
        std::vector<float> expected;
    };
    // M[k] = k + 1, column-major; the y row is 1, 5, 9, 13 and the z row 2, 6, 10, 14.
    const Case cases[] = {
        {true, false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {true, false, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {true, true, false, {1, 2, -3, 4, 5, 6, -7, 8, 9, 10, -11, 12, 13, 14, -15, 16}},
        {true, true, true, {1, 2, -3, 4, 5, 6, -7, 8, 9, 10, -11, 12, 13, 14, -15, 16}},
        {false, false, false, {1, 2, 3.5f, 4, 5, 6, 7.5f, 8, 9, 10, 11.5f, 12, 13, 14, 15.5f, 16}},
        {false, false, true, {1, -2, 3.5f, 4, 5, -6, 7.5f, 8, 9, -10, 11.5f, 12, 13, -14, 15.5f, 16}},
        {false, true, false, {1, 2, 0.5f, 4, 5, 6, 0.5f, 8, 9, 10, 0.5f, 12, 13, 14, 0.5f, 16}},
        {false, true, true, {1, -2, 0.5f, 4, 5, -6, 0.5f, 8, 9, -10, 0.5f, 12, 13, -14, 0.5f, 16}},
    };
    for (const Case& c : cases)
    {
        // Reversal is not an argument; the calculation reads it from the global caps, so it is set
        // before the call.
        GetGraphicsCaps().usesReverseZ = c.reversed;
        Matrix4x4f m = Sequence(1.0f);
        device.CalculateDeviceProjectionMatrix(m, c.keepsGLDepth, c.invert);
        EXPECT_EQ(Elements(m), c.expected) << c.keepsGLDepth << c.reversed << c.invert;
    }
}

TEST(GfxDeviceTransforms, ViewAndProjectionSettersKeepTheDerivedMatrices)
{
    ScopedGraphicsCaps savedCaps;
    GetGraphicsCaps().usesOpenGLDepthRange = false;
    GetGraphicsCaps().usesReverseZ = false;
    GfxDevice* previousReal = GetUncheckedBackendGfxDevice();
    SetRealGfxDevice(nullptr); // this device adjusts its own projection
    RecordingGfxDevice device;
    // Drops whatever construction recorded, so the flags checked below come from the setters
    // alone.
    device.ClearMatrixChanges();

    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 100.0f);
    device.SetProjectionMatrix(projection);
    EXPECT_EQ(Elements(device.GetProjectionMatrix()), Elements(projection));
    Matrix4x4f adjusted = projection;
    device.CalculateDeviceProjectionMatrix(adjusted, false, false);
    EXPECT_EQ(Elements(device.GetDeviceProjectionMatrix()), Elements(adjusted));
    EXPECT_EQ(device.GetMatrixChanges(), GfxDevice::kMatrixChangedProjection);
    // Setting the projection refreshes the device projection at once but not the product, which
    // still holds its initial zeros.
    EXPECT_EQ(Elements(device.GetBuiltinParamValues().GetMatrixParam(kShaderMatViewProj)), std::vector<float>(16, 0.0f))
        << "the view-projection waits for UpdateViewProjectionMatrix";

    // A world matrix other than identity is needed here, or the reset made by SetViewMatrix could
    // not be seen.
    device.SetWorldMatrix(Translation(5, 0, 0));
    const Matrix4x4f view = Translation(1, 2, 3);
    device.SetViewMatrix(view);
    EXPECT_EQ(Elements(device.GetWorldMatrix()), Elements(MathConstants::Identity4x4())) << "the world resets";
    EXPECT_EQ(Elements(device.GetViewMatrix()), Elements(view));
    // The inverse of a pure translation is the opposite translation, so the expected values are
    // exact.
    EXPECT_EQ(Elements(device.GetBuiltinParamValues().GetMatrixParam(kShaderMatInvView)), Elements(Translation(-1, -2, -3)));
    Matrix4x4f viewProjection;
    // The product is device projection times view, in that order, and uses the adjusted projection
    // rather than the one passed in. Setting the view is what brought it up to date.
    MultiplyMatrices4x4(adjusted, view, viewProjection);
    EXPECT_EQ(Elements(device.GetBuiltinParamValues().GetMatrixParam(kShaderMatViewProj)), Elements(viewProjection));
    // The flags accumulate: the projection bit from the earlier call is still set beside the view
    // bit.
    EXPECT_EQ(device.GetMatrixChanges(), GfxDevice::kMatrixChangedProjection | GfxDevice::kMatrixChangedView);
    EXPECT_TRUE(device.GetBuiltinParamValues().IsChanged());

    // The real device adjusts when there is one (here one that reverses depth differently).
    ScopedGraphicsCaps reversedCaps;
    RecordingGfxDevice real;
    SetRealGfxDevice(&real);
    GetGraphicsCaps().usesReverseZ = true;
    device.SetProjectionMatrix(projection);
    Matrix4x4f reversed = projection;
    real.CalculateDeviceProjectionMatrix(reversed, false, false);
    EXPECT_EQ(Elements(device.GetDeviceProjectionMatrix()), Elements(reversed));
    // The slot points at a local device, so it must be given back before that device is destroyed.
    SetRealGfxDevice(previousReal);
}

TEST(GfxDeviceTransforms, InvertingTheProjectionFlipsOnceAndOnlyTheYTerms)
{
    ScopedGraphicsCaps savedCaps;
    GetGraphicsCaps().usesOpenGLDepthRange = true;
    GfxDevice* previousReal = GetUncheckedBackendGfxDevice();
    SetRealGfxDevice(nullptr);
    RecordingGfxDevice device;
    Matrix4x4f offCentre;
    // The y bounds -2 and 6 are not symmetric about zero, so M[13] is non-zero and its change of
    // sign can be seen.
    offCentre.SetOrtho(-1.0f, 3.0f, -2.0f, 6.0f, 0.1f, 10.0f);
    offCentre[9] = 0.25f; // an off-centre term in the y row
    device.SetProjectionMatrix(offCentre);
    const std::vector<float> before = Elements(device.GetDeviceProjectionMatrix());

    // Cleared so that the flag checked below can only come from the inversion calls.
    device.ClearStateChanged();
    device.SetInvertProjectionMatrix(true);
    // The second call repeats the current setting and must do nothing; a second flip would bring
    // back the original signs.
    device.SetInvertProjectionMatrix(true);
    std::vector<float> expected = before;
    // Just the y scale and the y offset change sign.
    expected[5] = -expected[5];
    expected[13] = -expected[13];
    EXPECT_EQ(Elements(device.GetDeviceProjectionMatrix()), expected) << "M[9] stays";
    // Shaders learn the orientation from this component: -1 while inverted, 1 otherwise.
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x, -1.0f);
    EXPECT_TRUE(device.IsStateChanged());
    // Unlike SetProjectionMatrix, the inversion also rebuilds the view-projection product at once.
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    EXPECT_EQ(Elements(device.GetBuiltinParamValues().GetMatrixParam(kShaderMatViewProj)), Elements(viewProjection));

    // Changing a sign twice loses no precision, so the original elements come back exactly.
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(Elements(device.GetDeviceProjectionMatrix()), before);
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x, 1.0f);
    SetRealGfxDevice(previousReal);
}

TEST(GfxDeviceTransforms, WorldViewIsRecomputedOnlyAfterAChange)
{
    RecordingGfxDevice device;
    device.SetViewMatrix(Translation(0, 0, -10));
    device.SetWorldMatrix(Translation(1, 0, 0));
    EXPECT_EQ(device.GetWorldViewMatrix().GetPosition(), Vector3f(1, 0, -10));
    // A restored state whose cache is clean keeps the cached product, however the view changed.
    DeviceStateRecord record;
    device.SaveDeviceState(record);
    // Writing into the record bypasses SetViewMatrix, so nothing marks the cached product as
    // stale. The restored device then has a view at -20 beside a product still computed from -10.
    record.builtinValues.GetWritableMatrixParam(kShaderMatView) = Translation(0, 0, -20);
    device.RestoreDeviceState(record);
    EXPECT_EQ(device.GetWorldViewMatrix().GetPosition(), Vector3f(1, 0, -10));
    // A new world matrix marks the product stale; the next read combines it with the restored
    // view, which gives z = -20.
    device.SetWorldMatrix(Translation(2, 0, 0));
    EXPECT_EQ(device.GetWorldViewMatrix().GetPosition(), Vector3f(2, 0, -20));
}

TEST(GfxDeviceTransforms, SaveRestoreAndCopyRoundTripEveryField)
{
    RecordingGfxDevice source;
    source.SetViewMatrix(Translation(1, 2, 3));
    source.SetProjectionMatrix(Sequence(2.0f));
    source.SetWorldMatrix(Translation(4, 5, 6));
    // Reading the product fills the cache. The next world matrix makes it stale again, so the copy
    // has to carry both an outdated product and its dirty flag.
    source.GetWorldViewMatrix();
    source.SetWorldMatrix(Translation(7, 8, 9)); // dirty again
    BuiltinShaderParamValues& values = source.GetBuiltinParamValues();
    // The index goes into each vector, so two swapped slots would not compare equal.
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        values.GetWritableVectorParam(i) = BuiltinShaderVector{float(i), 1.0f, 2.0f, 3.0f};
    // Slots 0 to 3 are not overwritten and keep what the setters above left in them.
    for (int i = 4; i < kBuiltinMatrixParamCount; ++i)
        values.GetWritableMatrixParam(i) = Sequence(float(i));
    for (int i = 0; i < kBuiltinTexEnvParamCount; ++i)
        values.GetWritableTexEnvParam(i) = BuiltinTextureBinding{TextureID(uint32_t(100 + i)), 2, 3, 4, 1, i};
    source.BeginFrame();
    RenderTargetSetup setup;
    setup.color[0] = source.GetBackBufferColorSurface();
    setup.colorCount = 1;
    // Mip, face and slice get three different values, so a mix-up between these fields would show.
    setup.mipLevel = 2;
    setup.cubemapFace = 4;
    setup.depthSlice = 5;
    source.SetRenderTargets(setup);
    source.SetSinglePassStereo(2);
    source.SetStereoActiveEye(2);
    source.SetInvertProjectionMatrix(true);
    source.SetGlobalDepthBias(0.5f, 1.5f);

    RecordingGfxDevice copy;
    copy.CopyStateFrom(source);
    DeviceStateRecord a, b;
    // Saving both devices turns their state into records whose fields can be compared one by one.
    source.SaveDeviceState(a);
    copy.SaveDeviceState(b);
    EXPECT_EQ(a.builtinValues.IsChanged(), b.builtinValues.IsChanged());
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        const BuiltinShaderVector& x = a.builtinValues.GetVectorParam(i);
        const BuiltinShaderVector& y = b.builtinValues.GetVectorParam(i);
        EXPECT_EQ(std::vector<float>({x.x, x.y, x.z, x.w}), std::vector<float>({y.x, y.y, y.z, y.w})) << i;
    }
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
        EXPECT_EQ(Elements(a.builtinValues.GetMatrixParam(i)), Elements(b.builtinValues.GetMatrixParam(i))) << i;
    for (int i = 0; i < kBuiltinTexEnvParamCount; ++i)
        EXPECT_TRUE(a.builtinValues.GetTexEnvParam(i) == b.builtinValues.GetTexEnvParam(i)) << i;
    EXPECT_EQ(Elements(a.worldMatrix), Elements(b.worldMatrix));
    EXPECT_EQ(Elements(a.projectionMatrix), Elements(b.projectionMatrix));
    EXPECT_EQ(Elements(a.worldViewMatrix), Elements(b.worldViewMatrix));
    // Checked before the products are read again below, because that read recomputes them.
    EXPECT_EQ(a.worldViewDirty, 1);
    EXPECT_EQ(b.worldViewDirty, 1);
    EXPECT_TRUE(a.state == b.state);
    EXPECT_EQ(b.state.insideFrame, 1);
    EXPECT_EQ(b.state.mipLevel, 2);
    EXPECT_EQ(b.state.cubemapFace, 4);
    EXPECT_EQ(b.state.depthSlice, 5);
    EXPECT_EQ(b.state.singlePassStereo, 2);
    EXPECT_EQ(b.state.stereoActiveEye, 2);
    EXPECT_EQ(b.state.invertProjectionMatrix, 1);
    EXPECT_EQ(b.state.globalSlopeDepthBias, 1.5f);
    EXPECT_EQ(copy.GetWorldViewMatrix().GetPosition(), source.GetWorldViewMatrix().GetPosition());
}
} // namespace
