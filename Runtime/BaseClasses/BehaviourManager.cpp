/*
 * Runs the update passes over dense arrays while letting behaviours join and leave from inside the
 * calls. Joining appends to a group's pending array, leaving empties the entry, and an outermost
 * CommonUpdate folds both changes into the active array before it walks. Node and entry refer to
 * each other, so code that moves an entry must also rewrite its node's index.
 */
#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
} // namespace

// Stable compaction in place. With entries A, empty, C: A stays at 0, C is copied to 1 and its
// node's index becomes 1, then the array shrinks to 2.
void BehaviourUpdateNode::CloseGaps(std::vector<BehaviourUpdateEntry>& entries)
{
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].node == nullptr)
            continue;
        if (kept != i)
        {
            entries[kept] = entries[i];
            entries[kept].node->m_Index = static_cast<uint32_t>(kept);
        }
        ++kept;
    }
    entries.resize(kept);
}

void BehaviourUpdateNode::RemoveFromList()
{
    if (m_Group == nullptr)
        return;
    BehaviourUpdateGroup& group = *m_Group;
    if (!m_Pending)
    {
        // Emptied but not erased: a pass may be walking this array, and the other nodes' indexes
        // must stay valid.
        group.active[m_Index] = BehaviourUpdateEntry{};
        ++group.withdrawnActive;
    }
    else
    {
        group.pending[m_Index] = BehaviourUpdateEntry{};
        // The pending array is never walked: it may shrink at once, so enrolling and withdrawing
        // again and again between passes does not make it grow.
        ++group.withdrawnPending;
        // Compacts once more than half is empty. Of 3 entries, the first withdrawal gives 2 > 3
        // and leaves the gap; the second gives 4 > 3 and closes both.
        if (group.withdrawnPending * 2 > group.pending.size())
        {
            CloseGaps(group.pending);
            group.withdrawnPending = 0;
        }
    }
    // A null group marks the node as unlinked, which makes a repeated withdrawal do nothing.
    m_Group = nullptr;
    m_Index = 0;
    m_Pending = false;
}

void BehaviourUpdateNode::SetDirectCall(BehaviourDirectCall call, void* target, const void* data)
{
    if (m_Group == nullptr)
        return;
    BehaviourUpdateEntry& entry = m_Pending ? m_Group->pending[m_Index] : m_Group->active[m_Index];
    entry.call = call;
    entry.target = call != nullptr ? target : nullptr;
    entry.data = call != nullptr ? data : nullptr;
}

// Call only while no pass is walking. Gaps close before the append, so the array's size is the
// right index for each newcomer: active A, empty, C with pending D becomes A, C, D, and D's node
// gets index 2.
void BaseBehaviourManager::IntegrateGroup(BehaviourUpdateGroup& group)
{
    std::vector<BehaviourUpdateEntry>& active = group.active;
    if (group.withdrawnActive != 0)
    {
        BehaviourUpdateNode::CloseGaps(active);
        group.withdrawnActive = 0;
    }
    for (const BehaviourUpdateEntry& entry : group.pending)
    {
        if (entry.node == nullptr)
            continue;
        entry.node->m_Index = static_cast<uint32_t>(active.size());
        entry.node->m_Pending = false;
        active.push_back(entry);
    }
    group.pending.clear();
    group.withdrawnPending = 0;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& order : m_Lists)
    {
        for (std::vector<BehaviourUpdateEntry>* entries : {&order.second->active, &order.second->pending})
        {
            for (BehaviourUpdateEntry& entry : *entries)
            {
                // A node may outlive its manager; without this its destructor would reach into the
                // deleted group.
                if (entry.node != nullptr)
                    entry.node->m_Group = nullptr;
            }
        }
        delete order.second;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourUpdateNode& node, int executionOrder)
{
    // Leaves the old place first, so enrolling a linked node again moves it and never gives it two
    // entries.
    node.RemoveFromList();
    // A map insertion keeps iterators valid, so a new order may appear during a walk; if the walk
    // reaches it, its active array is still empty.
    BehaviourUpdateGroup*& group = m_Lists[executionOrder];
    if (group == nullptr)
        group = new BehaviourUpdateGroup();
    node.m_Group = group;
    node.m_Index = static_cast<uint32_t>(group->pending.size());
    node.m_Pending = true;
    group->pending.push_back(BehaviourUpdateEntry{&node, node.GetOwner(), nullptr, nullptr, nullptr});
}

template <class Call>
void BaseBehaviourManager::CommonUpdate(Call call)
{
    // A nested pass must not integrate: the outer one still holds a pointer and a count for these
    // arrays.
    if (m_WalkDepth == 0)
    {
        for (auto& order : m_Lists)
            IntegrateGroup(*order.second);
    }

    struct WalkScope
    {
        int& depth;
        explicit WalkScope(int& d) : depth(d) { ++depth; }
        ~WalkScope() { --depth; }
    } scope(m_WalkDepth);

    for (auto& order : m_Lists)
    {
        // The array keeps its place and size while any pass runs: an entry withdrawn meanwhile
        // is emptied in place, and one enrolled meanwhile waits in the pending array.
        const BehaviourUpdateEntry* entries = order.second->active.data();
        const size_t count = order.second->active.size();
        for (size_t i = 0; i < count; ++i)
        {
            // Copied, because the call may withdraw this very behaviour and empty the entry. The
            // slot is read only when its turn comes, so a behaviour withdrawn earlier in the pass
            // is skipped.
            const BehaviourUpdateEntry entry = entries[i];
            if (entry.node == nullptr)
                continue;
            if (entry.call != nullptr)
                entry.call(*entry.owner, entry.target, entry.data);
            else
                call(*entry.owner);
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour& b) { b.Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& b) { b.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& b) { b.LateUpdate(); });
}

BehaviourManager* GetBehaviourManager()
{
    return g_BehaviourManager;
}

FixedBehaviourManager* GetFixedBehaviourManager()
{
    return g_FixedBehaviourManager;
}

LateBehaviourManager* GetLateBehaviourManager()
{
    return g_LateBehaviourManager;
}

void InitializeBehaviourManagers()
{
    // Makes a repeated initialisation replace the managers instead of leaking them; nodes enrolled
    // in the old ones end up unlinked and are not carried over.
    CleanupBehaviourManagers();
    g_BehaviourManager = new BehaviourManager();
    g_FixedBehaviourManager = new FixedBehaviourManager();
    g_LateBehaviourManager = new LateBehaviourManager();
}

void CleanupBehaviourManagers()
{
    delete g_BehaviourManager;
    delete g_FixedBehaviourManager;
    delete g_LateBehaviourManager;
    g_BehaviourManager = nullptr;
    g_FixedBehaviourManager = nullptr;
    g_LateBehaviourManager = nullptr;
}
