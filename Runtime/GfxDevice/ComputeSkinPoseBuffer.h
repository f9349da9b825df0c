// The GPU buffer of bone matrices that a skinned-mesh renderer on the compute skinning path keeps:
// created for the bone count, recreated when it changes, filled each frame through the main
// device. Main thread; the device calls may be recorded for the render thread.
#pragma once

#include <cstdint>

class GfxBuffer;
struct SkinningData;

class ComputeSkinPoseBuffer
{
public:
    ComputeSkinPoseBuffer() = default;
    ~ComputeSkinPoseBuffer() { Release(); }
    ComputeSkinPoseBuffer(const ComputeSkinPoseBuffer&) = delete;
    ComputeSkinPoseBuffer& operator=(const ComputeSkinPoseBuffer&) = delete;

    // (Re)creates the buffer for the poses' bone count and uploads them; the upload drops the
    // caller's reference to the poses. Poses without bones release the buffer and create none.
    void Update(SkinningData* poses);
    // Deletes the buffer, when there is one.
    void Release();

    GfxBuffer* GetBuffer() const { return m_Buffer; }
    int32_t GetBoneCount() const { return m_BoneCount; }

private:
    int32_t m_BoneCount = 0;
    GfxBuffer* m_Buffer = nullptr;
};
