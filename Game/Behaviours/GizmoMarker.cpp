/*
 * Fills the two shared gizmo colours in a static constructor and draws a marker's cube in one of
 * them. OnDrawGizmos reads sharedColour through GizmoColours::S() at each draw, so a change to
 * that static recolours every marker that has drawGizmo set.
 */
#include "Game/Behaviours/GizmoMarker.h"

#include "Managed/OndrelEngine/CoreModule/Gizmos.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
void GizmoColours::cctor()
{
    StaticsStorage().selectionColour = OndrelEngine::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
    StaticsStorage().sharedColour = OndrelEngine::Color(0.0f, 1.0f, 1.0f, 0.5f);
}

void GizmoMarker::OnDrawGizmos()
{
    if (!drawGizmo)
        return;
    // DrawCube takes no colour argument, so the colour has to be set before it.
    OndrelEngine::Gizmos::set_color(GizmoColours::S().sharedColour);
    OndrelEngine::Gizmos::DrawCube(get_transform()->get_position(), OndrelEngine::Vector3(1.1f, 1.1f, 1.1f));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GizmoColours, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GizmoColours");
    MR_STATIC_FIELD(c, selectionColour, mr::Public);
    MR_STATIC_FIELD(c, sharedColour, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::GizmoMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GizmoMarker");
    MR_FIELD(c, drawGizmo, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnDrawGizmos, mr::Private);
}
