/*
 * Answers questions about a command kind from one constant table, using the kind's number as the
 * row index. Each query first passes the number through Valid, so an id outside the table gets a
 * neutral answer: the name "Unknown", false or 0. The payload sizes come from the structures
 * themselves, and the static assertions pin those sizes, so a layout change that alters one stops
 * the build instead of silently changing the stream.
 */
#include "Runtime/Camera/CommandBuffer/CommandBufferCommands.h"

namespace
{
struct KindInfo
{
    const char* name;
    // Counts neither the id nor the gap that alignment may put after it.
    size_t payload;
    // Has to be true for each payload with a 64-bit field, since the structures are packed to 4
    // bytes and do not ask for the alignment themselves.
    bool eightAligned;
    bool computeSuitable;
    bool target;
};

namespace P = CommandPayload;
// Rows must follow the order of CommandBufferCommandKind. The compiler rejects a surplus row but
// not a missing one: the rows after the gap would describe the wrong kinds and the last would have
// a null name. The three array kinds share one payload structure, and ClearRandomWriteTargets has
// size 0 because it consists of its id alone.
const KindInfo kKinds[kCommandBufferCommandKindCount] = {
    {"DrawRenderer", sizeof(P::DrawRenderer), false, false, false},
    {"DrawMesh", sizeof(P::DrawMesh), false, false, false},
    {"DrawProcedural", sizeof(P::DrawProcedural), false, false, false},
    {"DrawProceduralIndirect", sizeof(P::DrawProceduralIndirect), false, false, false},
    {"DrawMeshInstanced", sizeof(P::DrawMeshInstanced), false, false, false},
    {"DrawMeshInstancedIndirect", sizeof(P::DrawMeshInstancedIndirect), false, false, false},
    {"SetComputeValueParam", sizeof(P::SetComputeValueParam), false, true, false},
    {"SetComputeTextureParam", sizeof(P::SetComputeTextureParam), false, true, false},
    {"SetComputeBufferParam", sizeof(P::SetComputeBufferParam), false, true, false},
    {"DispatchCompute", sizeof(P::DispatchCompute), false, true, false},
    {"CopyCounterValue", sizeof(P::CopyCounterValue), true, true, false},
    {"SetRenderTarget", sizeof(P::SetRenderTarget), false, false, true},
    {"SetRenderTargetMultiple", sizeof(P::SetRenderTargetMultiple), false, false, true},
    {"SetRandomWriteTarget", sizeof(P::SetRandomWriteTarget), false, false, false},
    {"SetRandomWriteTargetBuffer", sizeof(P::SetRandomWriteTargetBuffer), true, false, false},
    {"ClearRandomWriteTargets", 0, false, false, false},
    {"SetViewport", sizeof(P::SetViewport), false, false, false},
    {"CopyTexture", sizeof(P::CopyTexture), false, true, false},
    {"BlitTexture", sizeof(P::BlitTexture), false, false, true},
    {"ClearRenderTarget", sizeof(P::ClearRenderTarget), false, false, false},
    {"GetTemporaryRT", sizeof(P::GetTemporaryRT), false, false, false},
    {"ReleaseTemporaryRT", sizeof(P::ReleaseTemporaryRT), false, false, false},
    {"SetGlobalFloat", sizeof(P::SetGlobalFloat), false, false, false},
    {"SetGlobalVector", sizeof(P::SetGlobalVector), false, false, false},
    {"SetGlobalMatrix", sizeof(P::SetGlobalMatrix), false, false, false},
    {"SetGlobalTexture", sizeof(P::SetGlobalTexture), false, false, false},
    {"SetGlobalBuffer", sizeof(P::SetGlobalBuffer), false, false, false},
    {"SetGlobalFloatArray", sizeof(P::SetGlobalArray), false, false, false},
    {"SetGlobalVectorArray", sizeof(P::SetGlobalArray), false, false, false},
    {"SetGlobalMatrixArray", sizeof(P::SetGlobalArray), false, false, false},
    {"SetShaderKeyword", sizeof(P::SetShaderKeyword), false, false, false},
    {"SetViewProjectionMatrices", sizeof(P::SetViewProjectionMatrices), false, false, false},
    {"SetGlobalDepthBias", sizeof(P::SetGlobalDepthBias), false, false, false},
    {"SetShadowSamplingMode", sizeof(P::SetShadowSamplingMode), false, false, false},
    {"IssuePluginEvent", sizeof(P::IssuePluginEvent), true, true, false},
    {"Reserved35", sizeof(P::Reserved), true, true, false},
    {"Reserved36", sizeof(P::Reserved), true, true, false},
    {"CreateGPUFence", sizeof(P::GPUFence), true, true, false},
    {"WaitOnGPUFence", sizeof(P::GPUFence), true, true, false},
    {"GenerateMips", sizeof(P::GenerateMips), false, false, false},
    {"IssuePluginEventAndData", sizeof(P::IssuePluginEventAndData), true, false, false},
    {"IssuePluginCustomBlit", sizeof(P::IssuePluginCustomBlit), true, false, false},
    {"IssuePluginCustomTextureUpdate", sizeof(P::IssuePluginCustomTextureUpdate), true, false, false},
};

// The whole commands of the encoding, id included (the eight-aligned kinds by payload).
static_assert(sizeof(P::DrawRenderer) + 4 == 16 && sizeof(P::DrawMesh) + 4 == 84 && sizeof(P::DrawProcedural) + 4 == 92 &&
              sizeof(P::DrawProceduralIndirect) + 4 == 92 && sizeof(P::DrawMeshInstanced) + 4 == 20 && sizeof(P::DrawMeshInstancedIndirect) + 4 == 28);
// DispatchCompute has seven 4-byte fields, 28 bytes, and 32 with its id. CopyCounterValue is
// eight-aligned and counted without the id: 8 + 8 + 4 + 4 = 24.
static_assert(sizeof(P::SetComputeValueParam) + 4 == 16 && sizeof(P::SetComputeTextureParam) + 4 == 28 && sizeof(P::SetComputeBufferParam) + 4 == 20 &&
              sizeof(P::DispatchCompute) + 4 == 32 && sizeof(P::CopyCounterValue) == 24);
// SetRenderTargetMultiple always stores all eight colour slots, whatever its count: 4 + 3 * 32 +
// 12 + 12 = 124, and 128 with the id.
static_assert(sizeof(P::SetRenderTarget) + 4 == 28 && sizeof(P::SetRenderTargetMultiple) + 4 == 128 && sizeof(P::SetRandomWriteTarget) + 4 == 20 &&
              sizeof(P::SetRandomWriteTargetBuffer) == 16 && sizeof(P::SetViewport) + 4 == 20 && sizeof(P::CopyTexture) + 4 == 72 &&
              sizeof(P::BlitTexture) + 4 == 52 && sizeof(P::ClearRenderTarget) + 4 == 32);
// GetTemporaryRT depends on a structure defined elsewhere: 64 less the id and three 4-byte fields
// leaves 48 bytes for RenderTextureDescriptor, so growth there fails here.
static_assert(sizeof(P::GetTemporaryRT) + 4 == 64 && sizeof(P::ReleaseTemporaryRT) + 4 == 8 && sizeof(P::SetGlobalFloat) + 4 == 12 &&
              sizeof(P::SetGlobalVector) + 4 == 24 && sizeof(P::SetGlobalMatrix) + 4 == 72 && sizeof(P::SetGlobalTexture) + 4 == 20 &&
              sizeof(P::SetGlobalBuffer) + 4 == 12 && sizeof(P::SetGlobalArray) + 4 == 12 && sizeof(P::SetShaderKeyword) + 4 == 12 &&
              sizeof(P::SetViewProjectionMatrices) + 4 == 136 && sizeof(P::SetGlobalDepthBias) + 4 == 12 && sizeof(P::SetShadowSamplingMode) + 4 == 20);
// The explicit padding fields keep the eight-aligned payloads at multiples of 8.
// IssuePluginCustomBlit is 8 + 4 + 12 + 12 + 4 + 4 + 4 = 48.
static_assert(sizeof(P::IssuePluginEvent) == 16 && sizeof(P::Reserved) == 8 && sizeof(P::GPUFence) == 16 && sizeof(P::GenerateMips) + 4 == 8 &&
              sizeof(P::IssuePluginEventAndData) == 24 && sizeof(P::IssuePluginCustomBlit) == 48 && sizeof(P::IssuePluginCustomTextureUpdate) == 16);

// Guards each table access: 0 and 42 pass, while -1 and 43, the count itself, do not.
bool Valid(int kind)
{
    return kind >= 0 && kind < kCommandBufferCommandKindCount;
}
} // namespace

const char* GetCommandBufferCommandName(int kind)
{
    return Valid(kind) ? kKinds[kind].name : "Unknown";
}

bool IsCommandBufferCommandComputeSuitable(int kind)
{
    return Valid(kind) && kKinds[kind].computeSuitable;
}

bool IsCommandBufferCommandTargetKind(int kind)
{
    return Valid(kind) && kKinds[kind].target;
}

// Decides where the payload begins: after an id at byte 8, which ends at 12, it starts at 16 if
// this is true and at 12 if not.
bool IsCommandBufferCommandEightAligned(int kind)
{
    return Valid(kind) && kKinds[kind].eightAligned;
}

// A result of 0 does not prove the id unknown, as ClearRandomWriteTargets also has no payload.
size_t GetCommandBufferPayloadSize(int kind)
{
    return Valid(kind) ? kKinds[kind].payload : 0;
}
