// What the device needs to skin one mesh on the GPU without compute: the source stream, the
// per-vertex bone influences, the pose buffer with the pass's skin matrices and the buffer the
// deformed vertices go to. Filled on the main thread; the threaded device copies it.
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class GfxBuffer;
struct GPUSkinPoseBuffer;

struct VertexSkinningInfo
{
    GfxBuffer* sourceVertices = nullptr;  // the mesh's stream 0
    GfxBuffer* boneInfluences = nullptr;  // the mesh's influences for bonesPerVertex
    GPUSkinPoseBuffer* poseBuffer = nullptr;
    GfxBuffer* destination = nullptr;     // the renderer's skinned vertex buffer
    uint32_t vertexCount = 0;
    uint32_t bonesPerVertex = 0;          // 1, 2 or 4
    uint32_t channelMask = 0;             // position, normal and tangent bits of stream 0
    uint32_t stride = 0;                  // bytes per vertex in both vertex buffers
    uint32_t normalOffset = 0;
    uint32_t tangentOffset = 0;
    bool lastOfBatch = false;             // the last GPU pass of the frame's batch
    const Matrix4x4f* poses = nullptr;    // the skin matrices UpdateSkinPoseBuffer uploads
    int32_t boneCount = 0;
};
