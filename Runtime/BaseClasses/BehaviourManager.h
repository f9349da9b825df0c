// The per-frame update lists: enrolled behaviours grouped by execution order, called once per pass.
// A behaviour enrolled during a pass is first called in the next pass; one withdrawn during a pass
// is not called afterwards. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/LinkedList.h"

class Behaviour;

// One node per list kind a behaviour can join; withdrawing is unlinking the node.
using BehaviourListNode = ListNode<Behaviour>;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Moves the node to the end of the pending list of its execution order.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Number of orders with list heads (heads stay once created).
    size_t GetOrderCount() const { return m_Lists.size(); }

protected:
    struct Lists
    {
        List<Behaviour> active;
        List<Behaviour> pending;
    };
    // Integrates the pending lists, then walks each order's list calling `call` on every owner.
    template <class Call>
    void CommonUpdate(Call call);

    std::map<int, Lists*> m_Lists;
};

class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The process-wide managers, made by the Behaviour class's initialise callback; null otherwise.
BehaviourManager* GetBehaviourManager();
FixedBehaviourManager* GetFixedBehaviourManager();
LateBehaviourManager* GetLateBehaviourManager();
void InitializeBehaviourManagers();
void CleanupBehaviourManagers();
