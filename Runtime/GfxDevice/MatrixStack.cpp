/*
 * Saves and restores the device's view, world and projection matrices on fixed-depth stacks, plus
 * three matrices per eye when single-pass stereo is on. GLPushMatrix copies from the device to the
 * stacks; GLPopMatrix lowers the stacks and writes their tops back.
 */
#include "Runtime/GfxDevice/MatrixStack.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The position here is also the stack index in eyes[eye][k], so push and pop must use the same
// order.
const int kEyeStackKinds[3] = {kStereoMatrixProjection, kStereoMatrixView, kStereoMatrixWorldToCamera};
}

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Entries[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kMaxDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // The matrix goes into the current top slot before the depth grows; the new top slot is not
    // written. Depth starts at 1, which leaves room for kMaxDepth - 1 nested pushes.
    m_Entries[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

void GLMatrixStacks::Reset()
{
    world.Reset();
    view.Reset();
    projection.Reset();
    for (auto& eye : eyes)
        for (MatrixStack& stack : eye)
            stack.Reset();
}

GLMatrixStacks& GLMatrixStacks::Get()
{
    static GLMatrixStacks stacks;
    return stacks;
}

void GLPushMatrix(GfxDevice& device, GLMatrixStacks& stacks)
{
    stacks.view.Push(device.GetViewMatrix());
    stacks.world.Push(device.GetWorldMatrix());
    stacks.projection.Push(device.GetProjectionMatrix());
    if (device.GetSinglePassStereo() == 0)
        return;
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
        {
            Matrix4x4f m;
            device.GetStereoMatrix(eye, kEyeStackKinds[k], m);
            stacks.eyes[eye][k].Push(m);
        }
}

void GLPopMatrix(GfxDevice& device, GLMatrixStacks& stacks)
{
    stacks.view.Pop();
    stacks.world.Pop();
    stacks.projection.Pop();
    device.SetProjectionMatrix(stacks.projection.GetTop());
    device.SetViewMatrix(stacks.view.GetTop());
    device.SetWorldMatrix(stacks.world.GetTop());
    // Stereo must be in the same state as at the matching push, or the eye stacks lose their
    // balance.
    if (device.GetSinglePassStereo() == 0)
        return;
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
        {
            stacks.eyes[eye][k].Pop();
            device.SetStereoMatrix(eye, kEyeStackKinds[k], stacks.eyes[eye][k].GetTop());
        }
}
