// Start-up steps the renderer benchmarks share: registered classes, both transform change
// dispatches, the message table and the transform and renderer class hooks. The caller adds its
// own renderer class's hooks, then resolves the message table. Main thread, once per program.
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

inline void InitializeRendererWorld()
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    GetTypeManager()->InitializeAllTypes();
    GameObject::InitializeClass();
    if (GetTransformChangeDispatch() == nullptr)
        SetTransformChangeDispatch(new TransformChangeDispatch);
    if (GetTransformHierarchyChangeDispatch() == nullptr)
        SetTransformHierarchyChangeDispatch(new TransformHierarchyChangeDispatch);
    GetMessageHandler().Initialize(&ClassType::Object, GetMessageIdentifierRegistry());
    Transform::InitializeClass();
    Renderer::InitializeClass();
}
