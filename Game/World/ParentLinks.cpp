/*
 * Keeps the two sides of the ownership tree, a node's parent and its parent's child list, in step,
 * and sends messages and queries along it. Attach and Detach change both sides, while SetParent
 * writes only one. Upward walks share WalkOwners, which also guards against cycles. Problems are
 * logged and the call returns, without throwing on its own account. The scene's walkers are asked
 * through the application flow manager, and CompareCandidates gives a sort order for candidates.
 */
#include "Game/World/ParentLinks.h"

#include <cmath>

#include "Game/App/AppFlowManager.h"
#include "Game/App/AppHelpers.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
using Node = mr::Ref<IParentLink>;

void LogLinkError(mr::String text)
{
    OndrelEngine::Debug::LogError(text);
}

// Walks the owner chain above node, nearest first, calling visit(owner) until it returns true.
// A chain that comes back on itself (a cycle made through SetParent) is reported and ends the
// walk, so no caller can loop for ever.
template <class Visit>
bool WalkOwners(Node node, Visit visit)
{
    // slow moves one owner for every two that at moves, so in a cycle the two must meet. For N > A
    // > B > A, at reaches A on step 3 while slow stands on A, and the walk ends; A has then been
    // visited twice. The test against node catches a cycle through the start sooner.
    Node slow = node;
    int32_t steps = 0;
    for (Node at = node->get_Parent(); at; at = at->get_Parent())
    {
        if (visit(at))
            return true;
        if ((++steps & 1) == 0)
            slow = slow->get_Parent();
        if (at == slow || at == node)
        {
            LogLinkError(u"The ownership chain is a cycle; the walk stops"_ms);
            return false;
        }
    }
    return false;
}
} // namespace

// Writes the node's side only: no child list is changed and no cycle is looked for. Use Attach or
// Detach to keep both sides in step.
void ParentLinks::SetParent(Node node, Node parent)
{
    if (!node)
    {
        LogLinkError(u"There is no node to set the parent of"_ms);
        return;
    }
    node->set_Parent(parent);
}

void ParentLinks::Detach(Node node)
{
    if (!node)
    {
        LogLinkError(u"There is no node to detach"_ms);
        return;
    }
    if (Node parent = node->get_Parent())
    {
        mr::Ref<IParentLink::ChildList> children = parent->get_Children();
        // A missing list or entry is logged but does not stop the detach; the node ends without an
        // owner either way.
        if (!children || !children->Remove(node))
            LogLinkError(u"The parent does not list the node it owns; the link is cleared"_ms);
    }
    node->set_Parent(nullptr);
}

void ParentLinks::Attach(Node node, Node parent)
{
    if (!node)
    {
        LogLinkError(u"There is no node to attach"_ms);
        return;
    }
    // Leaves early so that attaching twice does not list the node twice; it also covers a node
    // without an owner attached to null.
    if (node->get_Parent() == parent)
        return;
    // Tested before the old link is cut, so a refused call leaves the node with its present owner.
    // If A owns B, attaching A to B is refused, because A is found among B's owners.
    if (parent && (parent == node || IsDescendantOf(parent, node)))
    {
        LogLinkError(u"A node cannot be owned by itself or by what it owns; nothing changes"_ms);
        return;
    }
    if (node->get_Parent())
        Detach(node);
    // Attaching to null is therefore the same as detaching.
    if (!parent)
        return;
    node->set_Parent(parent);
    mr::Ref<IParentLink::ChildList> children = parent->get_Children();
    // Child lists are made on first use, so a node that never owned anything may still have a null
    // one.
    if (!children)
    {
        children = mr::New<IParentLink::ChildList>();
        parent->set_Children(children);
    }
    children->Add(node);
}

void ParentLinks::SendUp(Node node, mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source)
{
    if (!node)
    {
        LogLinkError(u"There is no node to send a message up from"_ms);
        return;
    }
    // The node receives the message first, then its owners from the nearest to the root.
    node->Receive(message, kind, source);
    SendToAncestors(node, message, kind, source);
}

void ParentLinks::SendToAncestors(Node node, mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source)
{
    if (!node)
    {
        LogLinkError(u"There is no node to send a message up from"_ms);
        return;
    }
    WalkOwners(node, [&](Node owner) {
        owner->Receive(message, kind, source);
        // Returning false keeps the walk going: no owner can stop the message from reaching those
        // above it.
        return false;
    });
}

bool ParentLinks::IsDescendantOf(Node node, Node ancestor)
{
    if (!node)
    {
        LogLinkError(u"There is no node to test the ancestry of"_ms);
        return false;
    }
    // The walk starts at the owner, so in a chain without a cycle a node is not its own
    // descendant; Attach tests that case separately. A null ancestor gives false, since only
    // existing owners are visited.
    return WalkOwners(node, [&](Node owner) { return owner == ancestor; });
}

mr::Ref<mr::Object> ParentLinks::GetParentOfType(Node node)
{
    Node parent = node->get_Parent();
    return AppHelpers::AsTarget(mr::Ref<mr::Object>::FromObject(parent.ObjectStart()));
}

bool ParentLinks::AnyItemCarrying(Node object, int32_t mode)
{
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    if (!OndrelEngine::Object::op_Implicit(manager))
    {
        LogLinkError(u"There is no application flow manager to ask for the scene's items"_ms);
        return false;
    }
    mr::Array<mr::Ref<WaypointWalker>> items = manager->get_Items();
    for (int32_t i = 0; items && i < items.get_Length(); ++i)
    {
        mr::Ref<WaypointWalker> walker = items[i];
        // The cheap tests come first, and the first walker in the given mode with a candidate for
        // the object settles the answer. A null item array gives false.
        if (OndrelEngine::Object::op_Implicit(walker) && walker->get_Mode() == mode && walker->AnyCandidateFor(object))
            return true;
    }
    return false;
}

// Negative puts a first. Kind 1 comes before all other kinds whatever the score, then higher
// scores come first. Written as (kind, score), the order is (1, 0.2), (0, 0.9), (0, 0.5), (0,
// NaN).
int32_t ParentLinks::CompareCandidates(Candidate a, Candidate b)
{
    const bool aFirst = a.kind == 1;
    const bool bFirst = b.kind == 1;
    if (aFirst != bFirst)
        return aFirst ? -1 : 1;
    // A score that is not a number is the lowest: without this the answers would contradict
    // each other and not be an order.
    const bool aNaN = std::isnan(a.score);
    const bool bNaN = std::isnan(b.score);
    // Two NaN scores count as equal, which keeps the comparison consistent when the arguments are
    // swapped.
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    if (a.score < b.score)
        return 1;
    return a.score == b.score ? 0 : -1;
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IParentLink, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IParentLink");
    MR_METHOD(c, get_Parent, mr::Public).Virtual();
    MR_METHOD(c, set_Parent, mr::Public).Virtual();
    MR_METHOD(c, get_Children, mr::Public).Virtual();
    MR_METHOD(c, set_Children, mr::Public).Virtual();
    MR_METHOD(c, Receive, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
}

MR_DESCRIBE_VALUE(Brelloq::ParentLinks::Candidate, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Candidate");
    MR_FIELD(c, kind, mr::Public);
    MR_FIELD(c, item, mr::Public);
    MR_FIELD(c, score, mr::Public);
}

MR_DESCRIBE(Brelloq::ParentLinks, c)
{
    // Candidate is registered as a type nested in ParentLinks, matching its C++ scope; the
    // file-local helpers are not registered.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ParentLinks").Nested<Brelloq::ParentLinks::Candidate>();
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, SetParent, mr::Public);
    MR_STATIC_METHOD(c, Detach, mr::Public);
    MR_STATIC_METHOD(c, Attach, mr::Public);
    MR_STATIC_METHOD(c, SendUp, mr::Public);
    MR_STATIC_METHOD(c, SendToAncestors, mr::Public);
    MR_STATIC_METHOD(c, IsDescendantOf, mr::Public);
    MR_STATIC_METHOD(c, GetParentOfType, mr::Public);
    MR_STATIC_METHOD(c, AnyItemCarrying, mr::Public);
    MR_STATIC_METHOD(c, CompareCandidates, mr::Public);
}
