/*
 * Builds a carrier's member list from the transform hierarchy and passes group events on to those
 * members. Initialize makes the list and walks the transforms; a node that is claimed goes through
 * ParentLinks::Attach, which sets its owner and adds it to the list in one step. AttachGroup,
 * ReleaseGroup, GetMemberPieces and AllPieces then read that list, so Initialize has to come
 * first. The descriptions at the end register the types with the managed runtime.
 */
#include "Game/World/Carrier.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/World/ParentLinks.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
// Null when no component on the transform implements IParentLink; ClaimHierarchy takes that as the
// sign to search deeper.
mr::Ref<IParentLink> OwnershipNodeOf(mr::Ref<OndrelEngine::Transform> t)
{
    return mr::As<IParentLink>(mr::Ref<mr::Object>(t->GetComponent(mr::TypeOf<IParentLink>())));
}

// Goes from the interface part back to the whole object, so that the node can be cast to an
// unrelated class or interface.
mr::Ref<mr::Object> AsObject(mr::Ref<IParentLink> node)
{
    return mr::Ref<mr::Object>::FromObject(node.ObjectStart());
}

bool Excludes(mr::Ref<IParentLink> node, Carrier* carrier)
{
    mr::Ref<IExcludedOwners> excluding = mr::As<IExcludedOwners>(AsObject(node));
    if (!excluding)
        return false;
    // A node without the interface, or with a null or empty list, excludes nobody. Owners are
    // compared by object address, so only this very carrier matches, not another of the same
    // class.
    mr::Ref<IParentLink::ChildList> owners = excluding->get_ExcludedOwners();
    for (int32_t i = 0; owners && i < owners->get_Count(); ++i)
        if (owners->get_Item(i).ObjectStart() == static_cast<mr::Object*>(carrier))
            return true;
    return false;
}

// Members [P1, carrier {P2, P3}, P4] give P1, P2, P3, P4. A nested carrier is opened through its
// own AllPieces, to any depth, and is not itself yielded; members of other types are passed over,
// and a null list yields nothing.
mr::Generator<mr::Ref<ConnectablePiece>> PiecesOf(mr::Ref<Carrier> carrier)
{
    mr::Ref<IParentLink::ChildList> members = carrier->members;
    for (int32_t i = 0; members && i < members->get_Count(); ++i)
    {
        mr::Ref<mr::Object> member = AsObject(members->get_Item(i));
        if (mr::Ref<ConnectablePiece> piece = mr::As<ConnectablePiece>(member))
            co_yield piece;
        else if (mr::Ref<Carrier> nested = mr::As<Carrier>(member))
            for (mr::Ref<ConnectablePiece> inner : mr::Foreach(nested->AllPieces()))
                co_yield inner;
    }
}
} // namespace

bool Carrier::QueryItems(int32_t mode, int32_t option)
{
    // The answer comes from the scene's walkers, not from the members; option has no influence on
    // it.
    return ParentLinks::AnyItemCarrying(mr::Ref<IParentLink>(this), mode);
}

void Carrier::Initialize()
{
    if (initialized)
    {
        OndrelEngine::Debug::LogError(u"Carrier: initialised twice"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    initialized = true;
    // Made before the claim and even if nothing is found: Attach would create a list only for a
    // first member, and a carrier without members would then look uninitialised to AttachGroup.
    members = mr::New<ChildList>();
    ClaimHierarchy(get_transform());
}

void Carrier::Claim(mr::Ref<IParentLink> node)
{
    // The walk starts at the carrier's own transform, where the node found can be the carrier
    // itself. A node with another owner is moved here by Attach, and one already owned by this
    // carrier stays as it is.
    if (node && node.ObjectStart() != static_cast<mr::Object*>(this))
        ParentLinks::Attach(node, mr::Ref<IParentLink>(this));
}

void Carrier::ClaimHierarchy(mr::Ref<OndrelEngine::Transform> t)
{
    Claim(OwnershipNodeOf(t));
    for (mr::Ref<OndrelEngine::Transform> child : mr::Foreach(ObjectUtil::GetChildren(t, false, true)))
    {
        mr::Ref<IParentLink> node = OwnershipNodeOf(child);
        // A node ends the search on its branch, whether claimed or excluded. With carrier > plain
        // transform > piece A > piece B, the walk passes through the plain transform and claims A,
        // but does not reach B.
        if (!node)
            ClaimHierarchy(child);
        else if (!Excludes(node, this))
            Claim(node);
    }
}

// Looks at direct members only, in list order; pieces inside a nested carrier are left to
// AllPieces. Once the list exists the result may be empty but is not null.
mr::Ref<Carrier::PieceList> Carrier::GetMemberPieces()
{
    if (!members)
        return nullptr;
    mr::Ref<PieceList> pieces = mr::New<PieceList>();
    for (mr::Ref<IParentLink> member : mr::Foreach(members))
        if (mr::Ref<ConnectablePiece> piece = mr::As<ConnectablePiece>(mr::Ref<mr::Object>::FromObject(member.ObjectStart())))
            pieces->Add(piece);
    return pieces;
}

mr::Ref<Carrier::PieceSequence> Carrier::AllPieces()
{
    return mr::MakeSequence<&PiecesOf>(mr::Ref<Carrier>(this));
}

void Carrier::NotifyAttached(mr::Ref<IParentLink> member)
{
    // Members that do not implement IGroupMember are skipped silently; being a member does not
    // require it.
    if (mr::Ref<IGroupMember> groupMember = mr::As<IGroupMember>(AsObject(member)))
        groupMember->OnGroupAttached();
}

void Carrier::NotifyDetached(mr::Ref<IParentLink> member)
{
    if (mr::Ref<IGroupMember> groupMember = mr::As<IGroupMember>(AsObject(member)))
        groupMember->OnGroupDetached();
}

void Carrier::AttachGroup()
{
    if (members)
    {
        // Every live direct piece loses its transient links before the first member is notified,
        // so no handler runs while some of them are still waiting to be cleared. GetMemberPieces
        // cannot return null here, as members was just tested.
        mr::Ref<PieceList> pieces = GetMemberPieces();
        for (int32_t i = 0; i < pieces->get_Count(); ++i)
            if (IsLive(pieces->get_Item(i)))
                pieces->get_Item(i)->ClearAllTransientLinks();
        // The notifications may change the member list: walk a copy.
        mr::Ref<ChildList> snapshot = mr::New<ChildList>(mr::Ref<System::Collections::Generic::IEnumerable<mr::Ref<IParentLink>>>(members));
        for (int32_t i = 0; i < snapshot->get_Count(); ++i)
            NotifyAttached(snapshot->get_Item(i));
    }
    else
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"Carrier: attached before it was initialised: "_ms, get_name()),
            mr::Ref<OndrelEngine::Object>(this));
    }
    // Runs after the members have been told, and is skipped when there is no manager.
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->NotifyGroupAttached();
}

void Carrier::ReleaseGroup()
{
    if (members)
    {
        // A copy again, for the same reason as in AttachGroup: a member removed by a handler is
        // still told, and one added meanwhile is not. Without a member list this step is skipped
        // with no error logged, and the manager is still notified.
        mr::Ref<ChildList> snapshot = mr::New<ChildList>(mr::Ref<System::Collections::Generic::IEnumerable<mr::Ref<IParentLink>>>(members));
        for (int32_t i = 0; i < snapshot->get_Count(); ++i)
            NotifyDetached(snapshot->get_Item(i));
    }
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->NotifyGroupDetached();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::Carrier, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Carrier").Implements<Brelloq::IParentLink>();
    // The ownership state is marked as not serialized, since Initialize builds it at run time.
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
    MR_METHOD(c, AllPieces, mr::Public);
    MR_STATIC_METHOD(c, NotifyAttached, mr::Public);
    MR_STATIC_METHOD(c, NotifyDetached, mr::Public);
    MR_METHOD(c, AttachGroup, mr::Public);
    MR_METHOD(c, ReleaseGroup, mr::Public);
    MR_METHOD(c, Release, mr::Public).Virtual();
    MR_METHOD(c, RaiseChanged, mr::Public);
    MR_METHOD(c, add_Changed, mr::Public);
    MR_METHOD(c, remove_Changed, mr::Public);
}

MR_DESCRIBE_INTERFACE(Brelloq::IGroupMember, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IGroupMember");
    MR_METHOD(c, OnGroupAttached, mr::Public).Virtual();
    MR_METHOD(c, OnGroupDetached, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(Brelloq::IExcludedOwners, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IExcludedOwners");
    // Described as a property with a getter and no setter, as the interface declares only the
    // getter.
    c.Property("ExcludedOwners", MR_METHOD(c, get_ExcludedOwners, mr::Public).Virtual().Info(), nullptr);
}

MR_DESCRIBE(Brelloq::SelfLinkingCarrier, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SelfLinkingCarrier");
    MR_CTOR(c, ctor);
}
