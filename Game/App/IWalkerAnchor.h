// IWalkerAnchor: what a walker can stand on or be aimed at (a connection point or a connectable
// piece): its world position, the normal of its surface, its axis and axis mode, and the frame in
// whose local space positions on it are given (the transform a walker standing on it hangs from).
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class IWalkerAnchor : public virtual mr::Interface
{
public:
    virtual OndrelEngine::Vector3 GetBasePoint() = 0;
    virtual OndrelEngine::Vector3 GetSurfaceNormal() = 0;
    virtual OndrelEngine::Vector3 GetAnchorAxis() = 0;
    // 1 and 2 select the standoff rules of the attach position; other values use the base point.
    virtual int32_t GetAnchorAxisMode() = 0;
    virtual mr::Ref<OndrelEngine::Transform> GetAnchorFrame() = 0;
};
} // namespace Brelloq
