// Camera stacks: runs of consecutive cameras that draw into one target, and the state the render
// manager keeps while one stack draws. Every camera is its own stack here, under the names the
// render manager's frame walk calls, so that the walk's order stays as it is once neighbouring
// cameras share stacks. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

class Camera;

struct CameraStack
{
    CameraStack() : cameras(kMemRenderer) {}
    dynamic_array<int32_t> cameras; // instance ids in drawing order
};

struct CameraStackState
{
    Camera* currentCamera = nullptr;
    Camera* firstCamera = nullptr;
    Camera* lastCamera = nullptr;
    bool isFirstStack = false;

    // Everything null, zero or false.
    void Reset() { *this = CameraStackState(); }
};

// One stack per listed camera, in list order.
void BuildCameraStacks(const dynamic_array<int32_t>& cameras, dynamic_array<CameraStack>& stacks);
void BeginCameraStack(CameraStackState& state, const CameraStack& stack, bool isFirstStack);
void SetStackCurrentCamera(CameraStackState& state, Camera* camera);
inline Camera* GetStackCurrentCamera(const CameraStackState& state)
{
    return state.currentCamera;
}
// Hands a stereo intermediate to the stereo device (stacks have none yet).
void EndStereoCameraStack(CameraStackState& state);
// Returns the stack's temporary textures to the pool (stacks hold none yet).
void ReleaseStackTextures(CameraStackState& state);
