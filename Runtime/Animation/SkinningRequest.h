// The request through which renderers ask the animation module for the bone matrices of an
// animator's skeleton, and the process-wide slot where the module publishes its routine. The slot
// is written by the module's start-up and shutdown (main thread); the routine runs on any thread.
#pragma once

#include <cstdint>

#include "Runtime/Transform/TransformHierarchy.h"

class Component;
class Matrix4x4f;
struct SharedMeshData;
class SkinnedMeshRenderer;

struct SkinningRequest
{
    Component* animator;          // the animator whose pose is read
    const uint16_t* boneIndices;  // skeleton node of each bone
    int32_t rootBone;             // skeleton node of the renderer's root bone
    int32_t boneCount;            // bones, and output matrices
    SharedMeshData* meshData;     // bind poses for skin matrices, or null
    uint8_t rawMatrices;          // 1: the bones' global matrices as they are
    TransformAccess animatorTransform;
    uint8_t releaseAfterUse;      // 1: the routine releases the mesh data and frees the request
    Matrix4x4f* output;           // boneCount matrices, 16-byte aligned
    SkinnedMeshRenderer* renderer; // told when its bone map no longer fits the skeleton, or null

    // Reports "Skin matrices must be 16-byte aligned" for a misaligned pointer (and keeps it).
    void SetOutput(Matrix4x4f* matrices);
};

using SkinningFunction = void (*)(SkinningRequest* request);

// Null while the animation module is absent: nothing is skinned from animator skeletons then.
SkinningFunction GetSkinningFunction();
SkinningFunction SetSkinningFunction(SkinningFunction function);
