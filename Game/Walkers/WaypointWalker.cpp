#include "Game/Walkers/WaypointWalker.h"

#include "Game/Util/CallRecord.h"
#include "Game/World/ParentLinks.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq
{
bool WaypointWalker::AnyCandidateFor(mr::Ref<IParentLink> object)
{
    mr::Ref<CandidateList> candidates = GetCandidates();
    for (int32_t i = 0; candidates && i < candidates->get_Count(); ++i)
    {
        mr::Ref<IParentLink> candidate = candidates->get_Item(i);
        if (candidate && ParentLinks::IsDescendantOf(candidate, object))
            return true;
    }
    return false;
}

void WaypointWalker::WakeUp()
{
    CallRecord::Add(mr::String::Concat(u"WaypointWalker.WakeUp "_ms, get_gameObject()->get_name()));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WaypointWalker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WaypointWalker");
    MR_FIELD(c, mode, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Mode);
    MR_METHOD(c, GetCandidates, mr::Public).Virtual();
    MR_METHOD(c, AnyCandidateFor, mr::Public);
    MR_METHOD(c, WakeUp, mr::Public).Virtual();
}
