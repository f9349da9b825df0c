// RollEvent: one committed roll of a hinge-rolling piece, as its move recording keeps it: the
// axis the piece rolled along and the negated up axis of the face it rolled over. Two events
// are the same roll when their directions are equal. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class RollEvent : public mr::Object
{
    MR_CLASS(RollEvent, mr::Object)
public:
    OndrelEngine::Vector3 direction;
    OndrelEngine::Vector3 normal;

    void ctor() { Base::ctor(); }
    void ctor(float dx, float dy, float dz, float nx, float ny, float nz)
    {
        Base::ctor();
        direction = OndrelEngine::Vector3(dx, dy, dz);
        normal = OndrelEngine::Vector3(nx, ny, nz);
    }
    // The directions are equal (within the script API's vector tolerance).
    bool SameRoll(mr::Ref<RollEvent> other) { return other && direction == other->direction; }
};
} // namespace Brelloq
