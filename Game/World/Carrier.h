// Carrier: a behaviour that groups the connectable pieces (and nested carriers) of its hierarchy
// into one unit that moves and links as a whole; a node of the ownership tree whose members are
// claimed by setting their owner. The application flow initialises every carrier at scene set-up;
// attaching its group clears the member pieces' transient links and tells every group member,
// releasing tells them again, and each moves the link version on. Main thread.
#pragma once

#include "Game/Interaction/InteractionTarget.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/World/IGroupMember.h"
#include "Game/World/IParentLink.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
// A carrier is an interaction target: the drag handles under a stepped group find it as theirs.
class Carrier : public InteractionTarget, public IParentLink
{
    MR_CLASS(Carrier, InteractionTarget)
public:
    using PieceList = System::Collections::Generic::List<mr::Ref<ConnectablePiece>>;
    using PieceSequence = System::Collections::Generic::IEnumerable<mr::Ref<ConnectablePiece>>;

    mr::Ref<IParentLink> owner;
    mr::Ref<ChildList> members;
    mr::Event<System::Action<>> changed;
    bool initialized;

    void ctor() { Base::ctor(); }

    mr::Ref<IParentLink> get_Parent() override { return owner; }
    void set_Parent(mr::Ref<IParentLink> value) override { owner = value; }
    mr::Ref<ChildList> get_Children() override { return members; }
    void set_Children(mr::Ref<ChildList> value) override { members = value; }
    void Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source) override {}
    bool QueryItems(int32_t mode, int32_t option) override;

    // Once: a new member list, then the hierarchy claimed; a second call is logged.
    void Initialize();
    // The topmost ownership nodes below t on every branch become members (t's own first); a node
    // that excludes this carrier is left alone.
    void ClaimHierarchy(mr::Ref<OndrelEngine::Transform> t);
    // A new list of the members that are pieces; null before Initialize made the member list.
    mr::Ref<PieceList> GetMemberPieces();
    // The member pieces, a nested carrier's pieces in its place (depth first), lazily.
    mr::Ref<PieceSequence> AllPieces();
    // Clears the member pieces' transient links, then tells every group member; the link version
    // moves on (also when the carrier was not initialised, which is logged).
    void AttachGroup();
    // Tells every group member, then the link version moves on.
    void ReleaseGroup();
    static void NotifyAttached(mr::Ref<IParentLink> member);
    static void NotifyDetached(mr::Ref<IParentLink> member);
    virtual void Release() { ReleaseGroup(); }
    void RaiseChanged() { changed.Invoke(); }
    void add_Changed(mr::Ref<System::Action<>> handler) { changed.Add(handler); }
    void remove_Changed(mr::Ref<System::Action<>> handler) { changed.Remove(handler); }

private:
    void Claim(mr::Ref<IParentLink> node);
};

// A carrier whose pieces link by themselves: the scene set-up does not link its group.
class SelfLinkingCarrier : public Carrier
{
    MR_CLASS(SelfLinkingCarrier, Carrier)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
