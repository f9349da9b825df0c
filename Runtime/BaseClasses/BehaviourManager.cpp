#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
        delete entry.second;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    Lists*& lists = m_Lists[executionOrder];
    if (lists == nullptr)
        lists = new Lists();
    lists->pending.push_back(node);
}

template <class Call>
void BaseBehaviourManager::CommonUpdate(Call call)
{
    for (auto& entry : m_Lists)
        entry.second->active.splice_back(entry.second->pending);

    for (auto& entry : m_Lists)
    {
        List<Behaviour>& active = entry.second->active;
        // The walk takes the nodes into a private list; each goes back to the active list just
        // before its call, so a node withdrawn or re-enrolled meanwhile is simply no longer here.
        List<Behaviour> remaining;
        remaining.splice_back(active);
        while (!remaining.empty())
        {
            BehaviourListNode* node = remaining.front();
            remaining.MoveFrontToBack(active);
            call(*node->GetOwner());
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
