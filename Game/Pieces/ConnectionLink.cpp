/*
 * Joins two connection points by one link object that both of them hold, so either side can find
 * the other. Create is where the ends are checked and the link is registered with them; the
 * constructor just stores its arguments. The order of the ends matters, as the sight test looks
 * from the first to the second. An end can be destroyed while its link still exists, so the sight
 * test and the text check for that.
 */
#include "Game/Pieces/ConnectionLink.h"

#include <limits>

#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Pieces/ConnectionPoint.h"
#include "Game/Util/LiveObjects.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace Brelloq
{
void ConnectionLink::ctor(mr::Ref<ConnectionPoint> a, mr::Ref<ConnectionPoint> b, bool isPermanent, bool isCoincident, float linkAngle)
{
    Base::ctor();
    ends = mr::Array<mr::Ref<ConnectionPoint>>::New(2);
    ends[0] = a;
    ends[1] = b;
    permanent = isPermanent;
    coincident = isCoincident;
    angle = linkAngle;
}

mr::Ref<ConnectionLink> ConnectionLink::Create(mr::Ref<ConnectionPoint> a, mr::Ref<ConnectionPoint> b, bool isPermanent, bool isCoincident, float linkAngle)
{
    // A refused pair gives null and leaves both points unchanged, so callers must allow for a null
    // result. The error is logged against whichever end exists.
    if (!a || !b || a == b)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ConnectionLink: a link needs two different points"_ms), mr::Ref<OndrelEngine::Object>(a ? a : b));
        return nullptr;
    }
    mr::Ref<ConnectionLink> link = mr::New<ConnectionLink>(a, b, isPermanent, isCoincident, linkAngle);
    a->AddLink(link);
    b->AddLink(link);
    return link;
}

bool ConnectionLink::Equals(mr::Ref<mr::Object> other)
{
    mr::Ref<ConnectionLink> link = mr::As<ConnectionLink>(other);
    return link && SameEnds(*link);
}

int32_t ConnectionLink::GetHashCode()
{
    // Throwing makes a link used as a hash key fail at once, rather than be filed under a hash
    // that disagrees with Equals.
    mr::Throw<System::NotSupportedException>(u"ConnectionLink has no hash code: links are never used as keys"_ms);
}

bool ConnectionLink::IsSecondInSight()
{
    mr::Ref<ConnectionPoint> first = ends[0].Get();
    mr::Ref<ConnectionPoint> second = ends[1].Get();
    if (!IsLive(first) || !IsLive(second) || !IsLive(first->piece) || !IsLive(second->piece))
        return false;
    mr::Ref<OndrelEngine::Transform> from = first->piece->get_transform();
    mr::Ref<OndrelEngine::Transform> to = second->piece->get_transform();
    // The ray starts 0.1 below the first piece along its own up: a piece at (0,2,0) with up
    // (0,1,0) looks from (0,1.9,0) towards the second piece's position.
    const OndrelEngine::Vector3 origin = from->get_position() - from->get_up() * 0.1f;
    OndrelEngine::RaycastHit hit{};
    if (!OndrelEngine::Physics::Raycast(origin, to->get_position() - origin, hit, std::numeric_limits<float>::infinity(), LayerTable::get_rayMask()))
        return false;
    mr::Ref<OndrelEngine::Transform> struck = hit.get_transform();
    // Pieces sit on children of their colliders, so the ray usually strikes a parent of the second
    // piece; that counts as seeing it. Anything else struck first blocks the view.
    return IsLive(struck) && (struck == to || to->IsChildOf(struck));
}

mr::String ConnectionLink::ToString()
{
    // Destroyed or null ends are named "(missing)", so a link can still be printed after its
    // points are gone.
    auto name = [](mr::Ref<ConnectionPoint> end) { return IsLive(end) ? end->get_gameObject()->get_name() : u"(missing)"_ms; };
    return mr::String::Concat(u"Link "_ms, name(ends[0].Get()), u" - "_ms, name(ends[1].Get()));
}
} // namespace Brelloq

MR_DESCRIBE_DELEGATE(Brelloq::LinkFilter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LinkFilter");
}

MR_DESCRIBE(Brelloq::ConnectionLink, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConnectionLink");
    MR_FIELD(c, ends, mr::Public);
    MR_FIELD(c, permanent, mr::Public);
    MR_FIELD(c, coincident, mr::Public);
    MR_FIELD(c, angle, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Create, mr::Public);
    MR_PROPERTY_GET(c, First);
    MR_PROPERTY_GET(c, Second);
    MR_METHOD(c, Other, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_METHOD(c, IsSecondInSight, mr::Public);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
