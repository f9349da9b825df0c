// InteractionTarget and the three interfaces a drag handle talks to: the component type that drag
// handles move (found in a handle's parents, recognised by type), the drag-start and drag-move
// interfaces a target offers to hear a drag begin and to move itself by a world displacement, and
// the busy-state interface of the objects that block a handle while they are busy. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class IDragStart : public virtual mr::Interface
{
public:
    // A drag of a handle on this target begins.
    virtual void DragStarted() = 0;
};

class IDragMove : public virtual mr::Interface
{
public:
    // Moves the target by a world displacement (always finite).
    virtual void DragMove(OndrelEngine::Vector3 displacement) = 0;
};

class IBusyState : public virtual mr::Interface
{
public:
    virtual bool IsBusy() = 0;
};

// The base of the things a drag handle moves; the drag interfaces are its subclasses' to offer.
class InteractionTarget : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(InteractionTarget, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
