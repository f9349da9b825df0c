/*
 * Checks the fixed-depth matrix stack on its own, then the GL-style push and pop that save a
 * device's matrices and put them back. Matrices carry a tag in one element, so a test can tell
 * which one came back. The second test sets known matrices, pushes, overwrites them all and pops,
 * once with stereo off and once with it on.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
Matrix4x4f Tagged(float tag)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Element 12 is the only one that differs from identity, so comparing that single float
    // identifies the matrix.
    m[12] = tag;
    return m;
}

bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares all 16 floats bit for bit, so a restored matrix must be an exact copy, not merely
    // close.
    return std::memcmp(a.GetPtr(), b.GetPtr(), 64) == 0;
}

TEST(MatrixStack, DepthLimitsAndOrder)
{
    LogCapture log;
    MatrixStack stack;
    EXPECT_EQ(stack.GetDepth(), 1);
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(Same(stack.GetTop(), identity));
    // The bottom entry cannot be removed: the pop logs a message and the depth stays at 1.
    stack.Pop();
    EXPECT_EQ(log.Count("Matrix stack empty"), 1u);
    EXPECT_EQ(stack.GetDepth(), 1);

    stack.Push(Tagged(1));
    stack.Push(Tagged(2));
    // Push writes into the current top slot and then raises the depth. Tags 1 and 2 go into slots
    // 0 and 1 with the depth at 3, so the first pop uncovers 2 and the second uncovers 1, which
    // has replaced the initial identity.
    stack.Pop();
    EXPECT_EQ(stack.GetTop()[12], 2.0f);
    stack.Pop();
    EXPECT_EQ(stack.GetTop()[12], 1.0f);
    EXPECT_EQ(stack.GetDepth(), 1);

    // The depth starts at 1, so 15 pushes reach the limit of 16 without a message, and the next
    // one is refused.
    for (int i = 0; i < 15; ++i)
        stack.Push(Tagged(float(i)));
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 0u);
    EXPECT_EQ(stack.GetDepth(), 16);
    stack.Push(Tagged(99));
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 1u);
    EXPECT_EQ(stack.GetDepth(), 16);
    stack.Pop();
    EXPECT_EQ(stack.GetTop()[12], 14.0f) << "the refused push stored nothing";
}

TEST(MatrixStack, GLPushAndPopRestoreTheDeviceMatrices)
{
    // Mode 0 has stereo off; in mode 2 the matrices of both eyes must be saved as well.
    for (int mode : {0, 2})
    {
        RecordingGfxDevice device;
        device.SetSinglePassStereo(mode);
        GLMatrixStacks stacks;
        Matrix4x4f projection;
        projection.SetOrtho(-2, 2, -1, 1, 0.5f, 20);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Tagged(5));
        device.SetWorldMatrix(Tagged(6));
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
            // Each eye gets its own tag, which would expose a restore that swaps the eyes.
            device.SetStereoMatrix(eye, kStereoMatrixView, Tagged(10.0f + eye));
            device.SetStereoMatrix(eye, kStereoMatrixWorldToCamera, Tagged(20.0f + eye));
        }

        GLPushMatrix(device, stacks);
        Matrix4x4f other;
        other.SetPerspective(90, 1, 1, 2);
        device.SetProjectionMatrix(other);
        device.SetViewMatrix(Tagged(7));
        device.SetWorldMatrix(Tagged(8));
        // Overwrites the eye matrices in both modes, so a 30 found after the pop means that
        // nothing was restored.
        for (int eye = 0; eye < 2; ++eye)
            for (int kind : {0, 1, 4})
                device.SetStereoMatrix(eye, kind, Tagged(30));
        device.ClearCalls();

        GLPopMatrix(device, stacks);
        EXPECT_TRUE(Same(device.GetProjectionMatrix(), projection));
        EXPECT_EQ(device.GetViewMatrix()[12], 5.0f);
        EXPECT_EQ(device.GetWorldMatrix()[12], 6.0f) << "world is set after view, which resets it";
        for (int eye = 0; eye < 2; ++eye)
        {
            Matrix4x4f p, v, w;
            device.GetStereoMatrix(eye, kStereoMatrixProjection, p);
            device.GetStereoMatrix(eye, kStereoMatrixView, v);
            device.GetStereoMatrix(eye, kStereoMatrixWorldToCamera, w);
            if (mode == 0)
                EXPECT_EQ(v[12], 30.0f) << "stereo off: the eyes are not saved";
            else
            {
                EXPECT_TRUE(Same(p, projection));
                EXPECT_EQ(v[12], 10.0f + eye);
                EXPECT_EQ(w[12], 20.0f + eye);
            }
        }
        // Back at the starting depth, which shows that the pop took off as many entries as the
        // push added.
        EXPECT_EQ(stacks.world.GetDepth(), 1);
        EXPECT_EQ(stacks.eyes[1][2].GetDepth(), 1);
    }
}
} // namespace
