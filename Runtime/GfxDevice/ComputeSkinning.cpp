// Skinning by compute: the bone upload into a pose buffer and the dispatch of one of the twelve
// kernels of the built-in skinning compute shader. The device's thread.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Format.h"

namespace ComputeSkinningDetail
{
constexpr const char* kSkinningShaderName = "internalskinning.compute";
// The order must match kSkinningPropertyNames; the same values index the cached name ids.
enum SkinningName
{
    kBones,
    kSourceVBO,
    kSourceSkin,
    kVertsOut,
    kVertCount,
    kSkinningNameCount
};
const char* const kSkinningPropertyNames[kSkinningNameCount] = {"g_mBones", "g_SourceVBO", "g_SourceSkin", "g_MeshVertsOut", "g_VertCount"};

constexpr uint32_t kChannelPosition = 1u << 0;
constexpr uint32_t kChannelNormal = 1u << 1;
constexpr uint32_t kChannelTangent = 1u << 7;
constexpr uint32_t kThreadsPerGroup = 64;
constexpr size_t kBoneMatrixBytes = 64;

// 4 x (bones / 2), + 1 with normals, + 2 with tangents; -1 for sets no kernel handles.
int GetComputeSkinningKernel(uint32_t bonesPerVertex, uint32_t channelMask)
{
    using namespace ComputeSkinningDetail;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return -1;
    // Positions are required and normals and tangents optional, so mask 0x83 is the fullest set
    // accepted; one further bit, as in 0x87, has no kernel.
    if ((channelMask & kChannelPosition) == 0 || (channelMask & ~(kChannelPosition | kChannelNormal | kChannelTangent)) != 0)
        return -1;
    // Integer division turns 1, 2 and 4 bones into bases 0, 4 and 8. Four bones with normals and
    // tangents give 8 + 1 + 2 = 11, the last of the twelve.
    return static_cast<int>(4 * (bonesPerVertex / 2)) + ((channelMask & kChannelNormal) != 0 ? 1 : 0) +
        ((channelMask & kChannelTangent) != 0 ? 2 : 0);
}
} // namespace ComputeSkinningDetail

void GfxDevice::SkinOnGPUCompute(GfxBuffer* sourceVertices, GfxBuffer* skinBuffer, GfxBuffer* poseBuffer, GfxBuffer* output,
    uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask)
{
    using namespace ComputeSkinningDetail;
    // Looked up until it is found, then kept.
    if (m_SkinningShader == nullptr)
        m_SkinningShader = FindBuiltinComputeShader(kSkinningShaderName);
    // Nothing is drawn into the output without the shader; the next call searches again.
    if (m_SkinningShader == nullptr)
        return;
    // The ids are registered together, so a negative first one stands for the whole set. Without a
    // registry the next call tries again.
    if (m_SkinningNameIds[0] < 0)
        if (PropertyNameRegistry* names = GetPropertyNameRegistry())
            for (int i = 0; i < kSkinningNameCount; ++i)
                m_SkinningNameIds[i] = names->Register(kSkinningPropertyNames[i]);
    // Tested ahead of the kernel choice, which would also refuse it, so that a bad bone count is
    // reported while an unsupported channel set is skipped silently.
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        ErrorString(Format("SkinOnGPUCompute: unsupported bone count per vertex %u (1, 2 or 4)", bonesPerVertex));
        return;
    }
    // Other channel sets have no kernel: the output keeps what it held.
    const int kernel = GetComputeSkinningKernel(bonesPerVertex, channelMask);
    if (kernel < 0)
        return;
    ComputeShader& shader = *m_SkinningShader;
    const int32_t count = static_cast<int32_t>(vertexCount);
    // Parameters are set for one kernel, so they follow the kernel choice and precede the
    // dispatch.
    shader.SetValueParam(kernel, FastPropertyName(m_SkinningNameIds[kVertCount]), sizeof(count), &count);
    shader.SetBufferParam(kernel, FastPropertyName(m_SkinningNameIds[kBones]), poseBuffer);
    shader.SetBufferParam(kernel, FastPropertyName(m_SkinningNameIds[kSourceVBO]), sourceVertices);
    shader.SetBufferParam(kernel, FastPropertyName(m_SkinningNameIds[kSourceSkin]), skinBuffer);
    shader.SetBufferParam(kernel, FastPropertyName(m_SkinningNameIds[kVertsOut]), output);
    // Rounds up so that a partly filled last group still runs: 64 vertices take 1 group, 65 take
    // 2. The sum is 64-bit because adding 63 could wrap a count near the 32-bit limit.
    const uint32_t groups = static_cast<uint32_t>((uint64_t(vertexCount) + kThreadsPerGroup - 1) / kThreadsPerGroup);
    shader.Dispatch(kernel, groups, 1, 1);
}

void GfxDevice::UpdateSkinBonePoses(GfxBuffer* poseBuffer, SkinningData* skin)
{
    using namespace ComputeSkinningDetail;
    if (skin == nullptr)
        return;
    // The wait comes before both the read and the release, and also when no upload follows, since
    // jobs behind the fence may still be using the poses.
    SyncFence(skin->fence);
    const int32_t bones = skin->GetBoneCount();
    if (poseBuffer != nullptr && bones > 0)
        SetComputeBufferData(poseBuffer, skin->skinMatrices, size_t(bones) * kBoneMatrixBytes, 0);
    // Reached with or without an upload, so the caller must not use the poses after this call
    // unless it holds another reference.
    SkinningData::ReleaseIfNotNull(skin);
}
