/*
 * Keeps a pair of hidden helper transforms alive and projects points onto a plane.
 */
#include "Game/World/GeometryUtil.h"

#include "Game/Util/LiveObjects.h"
#include "Game/Util/PersistentObjects.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq
{
namespace
{
mr::Ref<OndrelEngine::Transform> MakeHelper(std::u16string_view name)
{
    mr::Ref<OndrelEngine::GameObject> helper = mr::New<OndrelEngine::GameObject>(mr::String::FromUtf16(name.data(), name.size()));
    helper->set_hideFlags(OndrelEngine::HideFlags::HideAndDontSave);
    // Kept across scene loads and hidden from saving, so one pair can serve every scene.
    PersistentObjects::Keep(helper);
    return helper->get_transform();
}

} // namespace

void GeometryUtil::EnsureHelpers()
{
    // StaticsStorage is used rather than S(), because the class initialiser itself calls this
    // method. If either helper is gone both are made anew, which keeps the frame helper under the
    // matching pivot.
    Statics& statics = StaticsStorage();
    if (IsLive(statics.frameHelper) && IsLive(statics.pivotHelper))
        return;
    statics.frameHelper = MakeHelper(kFrameHelperName);
    statics.pivotHelper = MakeHelper(kPivotHelperName);
    statics.frameHelper->SetParent(statics.pivotHelper);
}

// With unit normal (0, 1, 0), point (0, 2, 0) and p (1, 5, 2), the dot product is 3 and the result
// is (1, 2, 2).
OndrelEngine::Vector3 GeometryUtil::ProjectOnPlane(OndrelEngine::Vector3 p, OndrelEngine::Vector3 normal, OndrelEngine::Vector3 point)
{
    return p + OndrelEngine::Vector3::Normalize(normal) * -OndrelEngine::Vector3::Dot(normal, p - point);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GeometryUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GeometryUtil");
    MR_FIELD(c, gizmoSize, mr::Public);
    MR_FIELD(c, gizmoColor, mr::Public);
    MR_STATIC_FIELD(c, frameHelper, mr::Private);
    MR_STATIC_FIELD(c, pivotHelper, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Prepare, mr::Public);
    MR_STATIC_METHOD(c, EnsureHelpers, mr::Public);
    MR_STATIC_METHOD(c, ProjectOnPlane, mr::Public);
    MR_STATIC_METHOD(c, ProjectOnLine, mr::Public);
}
