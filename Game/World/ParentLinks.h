// ParentLinks: the operations every owner and owned node uses on the ownership tree (IParentLink):
// attach and detach keep a parent's child list and the child's parent in step (a node stands in
// at most one list, and its parent lists it), messages pass up the owner chain, and the ancestry
// test answers whether a node is owned, directly or not, by another. A missing node or a cycle
// is refused with an error line and nothing changes. Main thread.
#pragma once

#include "Game/World/IParentLink.h"

namespace Brelloq
{
class ParentLinks : public mr::Object
{
    MR_CLASS(ParentLinks, mr::Object)
public:
    // A record sorted by CompareCandidates: its kind first, its score at offset 16.
    struct Candidate
    {
        int32_t kind;
        mr::Ref<mr::Object> item;
        float score;
    };

    void ctor() { Base::ctor(); }

    // The parent only; no list is touched.
    static void SetParent(mr::Ref<IParentLink> node, mr::Ref<IParentLink> parent);
    // Off the parent's list (an error when the list lacks it) and the parent cleared either way.
    static void Detach(mr::Ref<IParentLink> node);
    // Off the current parent's list and appended to the new parent's (made when missing); a null
    // parent only detaches. The node itself or one of its descendants is refused as parent.
    static void Attach(mr::Ref<IParentLink> node, mr::Ref<IParentLink> parent);
    // The node receives the message, then each ancestor, nearest first.
    static void SendUp(mr::Ref<IParentLink> node, mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source);
    // Each ancestor of the node receives the message, nearest first; the node itself does not.
    static void SendToAncestors(mr::Ref<IParentLink> node, mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source);
    // Whether ancestor stands above the node (a node is not its own descendant); a missing node
    // logs and gives false.
    static bool IsDescendantOf(mr::Ref<IParentLink> node, mr::Ref<IParentLink> ancestor);
    // The node's parent when it is an interaction target, else null.
    static mr::Ref<mr::Object> GetParentOfType(mr::Ref<IParentLink> node);
    // Whether a walker of the mode among the scene's items has the object above one of its
    // candidates; false (logged) without the application flow manager.
    static bool AnyItemCarrying(mr::Ref<IParentLink> object, int32_t mode);
    // A sort order: a lone kind 1 first, then the larger score first; a score that is not a
    // number counts as the lowest.
    static int32_t CompareCandidates(Candidate a, Candidate b);
};
} // namespace Brelloq
