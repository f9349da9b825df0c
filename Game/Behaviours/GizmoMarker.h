// GizmoMarker: a carrier that draws an editor-only cube in the shared gizmo colour, with
// GizmoColours, the two colour settings of the picking code's gizmos. Main thread.
#pragma once

#include "Game/World/Carrier.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"

namespace Brelloq
{
// The two colour settings of the picking code's gizmos.
class GizmoColours : public mr::Object
{
    MR_CLASS(GizmoColours, mr::Object)
public:
    struct Statics
    {
        OndrelEngine::Color selectionColour;
        OndrelEngine::Color sharedColour;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }
};


class GizmoMarker : public Carrier
{
    MR_CLASS(GizmoMarker, Carrier)
public:
    bool drawGizmo;

    void ctor() { Base::ctor(); }
    // A solid cube of 1.1 in the shared gizmo colour at the object's position, when drawGizmo.
    void OnDrawGizmos();
};
} // namespace Brelloq
