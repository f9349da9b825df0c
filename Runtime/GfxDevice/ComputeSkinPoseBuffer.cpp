/*
 * Keeps one GPU buffer sized to the current bone count and passes each set of poses to the device
 * for upload. Update takes over the caller's reference: its early exit drops it here, otherwise
 * UpdateSkinBonePoses does.
 */
#include "Runtime/GfxDevice/ComputeSkinPoseBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Logging/LogAssert.h"

namespace ComputeSkinPoseBufferDetail
{
constexpr uint32_t kBoneMatrixBytes = 64;
constexpr uint32_t kPoseBufferKind = 4;
} // namespace ComputeSkinPoseBufferDetail

void ComputeSkinPoseBuffer::Update(SkinningData* poses)
{
    using namespace ComputeSkinPoseBufferDetail;
    GfxDevice* device = GetGfxDevice();
    if (poses == nullptr)
        return;
    const int32_t bones = poses->GetBoneCount();
    if (device == nullptr || bones <= 0)
    {
        if (device == nullptr)
            ErrorString("ComputeSkinPoseBuffer: no graphics device");
        Release();
        SkinningData::ReleaseIfNotNull(poses);
        return;
    }
    // A smaller bone count also recreates the buffer, so its size stays exact: 30 bones take 30 *
    // 64 = 1920 bytes.
    if (m_Buffer == nullptr || m_BoneCount != bones)
    {
        Release();
        GfxBufferDesc desc;
        desc.size = uint64_t(bones) * kBoneMatrixBytes;
        desc.target = kPoseBufferKind;
        desc.usage = 0;
        desc.stride = kBoneMatrixBytes;
        GfxDevice* real = GetUncheckedBackendGfxDevice();
        // The ID comes from the backend device when there is one, while the buffer itself is
        // created through the main device.
        desc.computeBufferID = (real != nullptr ? real : device)->CreateComputeBufferID();
        m_Buffer = device->CreateBuffer(desc, nullptr, 0);
        m_BoneCount = bones;
    }
    device->UpdateSkinBonePoses(m_Buffer, poses);
}

void ComputeSkinPoseBuffer::Release()
{
    if (m_Buffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteBuffer(m_Buffer);
    // Reset so that a second call, or the destructor after it, does nothing.
    m_Buffer = nullptr;
    m_BoneCount = 0;
}
