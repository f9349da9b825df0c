/*
 * Makes the link nodes of a transform hierarchy the members of one carrier. Initialize creates the
 * member list, then ClaimHierarchy walks the transforms and Claim attaches the nodes it finds
 * through ParentLinks, with this carrier as the parent. GetMemberPieces filters the members
 * afterwards, while AttachGroup and ReleaseGroup only notify the app flow manager, if there is
 * one. Initialize has to come first, as there is no member list before it.
 */
#include "Game/Walkers/Carrier.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/World/ParentLinks.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
mr::Ref<IParentLink> OwnershipNodeOf(mr::Ref<OndrelEngine::Transform> t)
{
    return mr::As<IParentLink>(mr::Ref<mr::Object>(t->GetComponent(mr::TypeOf<IParentLink>())));
}
} // namespace

bool Carrier::QueryItems(int32_t mode, int32_t option)
{
    return ParentLinks::AnyItemCarrying(mr::Ref<IParentLink>(this), mode);
}

void Carrier::Initialize()
{
    // A second run would put an empty list in place of the members already claimed.
    if (initialized)
    {
        OndrelEngine::Debug::LogError(u"Carrier: initialised twice"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    initialized = true;
    members = mr::New<ChildList>();
    ClaimHierarchy(get_transform());
}

void Carrier::Claim(mr::Ref<IParentLink> node)
{
    // The walk starts at the carrier's own transform, where the lookup can find the carrier
    // itself; without this test it would become its own parent.
    if (node && node.ObjectStart() != static_cast<mr::Object*>(this))
        ParentLinks::Attach(node, mr::Ref<IParentLink>(this));
}

void Carrier::ClaimHierarchy(mr::Ref<OndrelEngine::Transform> t)
{
    Claim(OwnershipNodeOf(t));
    for (mr::Ref<OndrelEngine::Transform> child : mr::Foreach(ObjectUtil::GetChildren(t, false, true)))
    {
        // A child that is a node is claimed and not descended into. A child that is not gets the
        // same walk, so nodes below plain grouping transforms are still found.
        mr::Ref<IParentLink> node = OwnershipNodeOf(child);
        if (!node)
            ClaimHierarchy(child);
        else
            Claim(node);
    }
}

mr::Ref<Carrier::PieceList> Carrier::GetMemberPieces()
{
    // Null means not initialised; an empty list means that no member is a piece.
    if (!members)
        return nullptr;
    mr::Ref<PieceList> pieces = mr::New<PieceList>();
    for (mr::Ref<IParentLink> member : mr::Foreach(members))
        if (mr::Ref<ConnectablePiece> piece = mr::As<ConnectablePiece>(mr::Ref<mr::Object>::FromObject(member.ObjectStart())))
            pieces->Add(piece);
    return pieces;
}

void Carrier::AttachGroup()
{
    // Only reported: the manager is still notified below.
    if (!members)
        OndrelEngine::Debug::LogError(mr::String::Concat(u"Carrier: attached before it was initialised: "_ms, get_name()),
            mr::Ref<OndrelEngine::Object>(this));
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->NotifyGroupAttached();
}

void Carrier::ReleaseGroup()
{
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->NotifyGroupDetached();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::Carrier, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Carrier").Implements<Brelloq::IParentLink>();
    MR_FIELD(c, owner, mr::Private).NonSerialized();
    MR_FIELD(c, members, mr::Private).NonSerialized();
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, initialized, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Parent, mr::Public).Virtual();
    MR_METHOD(c, set_Parent, mr::Public).Virtual();
    MR_METHOD(c, get_Children, mr::Public).Virtual();
    MR_METHOD(c, set_Children, mr::Public).Virtual();
    MR_METHOD(c, Receive, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
    MR_METHOD(c, Initialize, mr::Public);
    MR_METHOD(c, ClaimHierarchy, mr::Public);
    MR_METHOD(c, GetMemberPieces, mr::Public);
    MR_METHOD(c, AttachGroup, mr::Public);
    MR_METHOD(c, ReleaseGroup, mr::Public);
    MR_METHOD(c, Release, mr::Public).Virtual();
    MR_METHOD(c, RaiseChanged, mr::Public);
    MR_METHOD(c, add_Changed, mr::Public);
    MR_METHOD(c, remove_Changed, mr::Public);
}

MR_DESCRIBE(Brelloq::SelfLinkingCarrier, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SelfLinkingCarrier");
    MR_CTOR(c, ctor);
}
