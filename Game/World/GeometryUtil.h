// GeometryUtil: the game's 3-D geometry helpers. Here the least the application flow needs: the
// two hidden scratch transforms (made by the class initialiser, kept across scene loads, the frame
// helper under the pivot helper) and the projections onto a plane and onto a line; the tests,
// intersections, frames and the gizmo come with the geometry helpers' own work. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
class GeometryUtil : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GeometryUtil, OndrelEngine::MonoBehaviour)
public:
    static constexpr std::u16string_view kFrameHelperName = u"GeometryUtil.FrameHelper";
    static constexpr std::u16string_view kPivotHelperName = u"GeometryUtil.PivotHelper";

    float gizmoSize;
    OndrelEngine::Color gizmoColor;

    struct Statics
    {
        mr::Ref<OndrelEngine::Transform> frameHelper;
        mr::Ref<OndrelEngine::Transform> pivotHelper;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { EnsureHelpers(); }
    void ctor()
    {
        gizmoSize = 0.5f;
        Base::ctor();
    }

    // Runs the class initialiser (once), which makes the scratch transforms; a pair destroyed
    // since is made again, so one pair exists afterwards.
    static void Prepare()
    {
        (void)S();
        EnsureHelpers();
    }
    // Makes the pair again when either was destroyed; otherwise nothing.
    static void EnsureHelpers();

    // p moved along the plane's normal onto the plane through point with that normal.
    static OndrelEngine::Vector3 ProjectOnPlane(OndrelEngine::Vector3 p, OndrelEngine::Vector3 normal, OndrelEngine::Vector3 point);
    // p onto the line through origin along direction (used as given: callers pass a unit vector).
    static OndrelEngine::Vector3 ProjectOnLine(OndrelEngine::Vector3 p, OndrelEngine::Vector3 origin, OndrelEngine::Vector3 direction)
    {
        return origin + direction * OndrelEngine::Vector3::Dot(direction, p - origin);
    }
};
} // namespace Brelloq
