#include "Runtime/Camera/CameraStack.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"

namespace
{
Camera* StackCameraFromId(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Camera) ? static_cast<Camera*>(object) : nullptr;
}
} // namespace

void BuildCameraStacks(const dynamic_array<int32_t>& cameras, dynamic_array<CameraStack>& stacks)
{
    stacks.clear();
    stacks.resize_initialized(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i)
        stacks[i].cameras.push_back(cameras[i]);
}

void BeginCameraStack(CameraStackState& state, const CameraStack& stack, bool isFirstStack)
{
    state.isFirstStack = isFirstStack;
    if (!stack.cameras.empty())
    {
        state.firstCamera = StackCameraFromId(stack.cameras.front());
        state.lastCamera = StackCameraFromId(stack.cameras.back());
    }
}

void SetStackCurrentCamera(CameraStackState& state, Camera* camera)
{
    state.currentCamera = camera;
}

void EndStereoCameraStack(CameraStackState&)
{
}

void ReleaseStackTextures(CameraStackState&)
{
}
