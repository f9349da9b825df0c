// The per-frame update lists: enrolled behaviours grouped by execution order, called once per pass.
// A behaviour enrolled during a pass is first called in the next pass; one withdrawn during a pass
// is not called afterwards. Main thread only.
//
// Each execution order keeps its behaviours in one dense array of entries, so a pass walks
// contiguous memory. An entry names its owner and may carry a direct call that stands in for the
// owner's virtual per-phase operation (script behaviours set one once they know the call needs
// nothing else of them, so the pass need not touch the behaviour itself).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/LinkedList.h"

class Behaviour;
class BaseBehaviourManager;

// The node of the plain intrusive behaviour lists (the GUI list, the render-object list).
using BehaviourListNode = ListNode<Behaviour>;

// (owner, target, data): what an entry calls in place of the owner's per-phase operation.
using BehaviourDirectCall = void (*)(Behaviour& owner, void* target, const void* data);

struct BehaviourUpdateEntry;

// A behaviour's place in one update manager (one node per manager a behaviour can join).
// Withdrawing is unlinking the node; a node destroyed while linked unlinks itself.
class BehaviourUpdateNode
{
public:
    explicit BehaviourUpdateNode(Behaviour* owner = nullptr) : m_Owner(owner) {}
    ~BehaviourUpdateNode() { RemoveFromList(); }
    BehaviourUpdateNode(const BehaviourUpdateNode&) = delete;
    BehaviourUpdateNode& operator=(const BehaviourUpdateNode&) = delete;

    Behaviour* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_Group != nullptr; }
    void RemoveFromList();
    // Gives the node's entry a direct call (null: the owner's virtual operation again). Nothing
    // when the node is not linked; a node linked again starts without one.
    void SetDirectCall(BehaviourDirectCall call, void* target, const void* data);
    void ClearDirectCall() { SetDirectCall(nullptr, nullptr, nullptr); }

private:
    friend class BaseBehaviourManager;
    // Drops the withdrawn (empty) entries of an array, keeping the order and each node's index.
    static void CloseGaps(std::vector<BehaviourUpdateEntry>& entries);
    Behaviour* m_Owner;
    struct BehaviourUpdateGroup* m_Group = nullptr;
    uint32_t m_Index = 0;   // the entry's position in the group's active or pending array
    bool m_Pending = false; // enrolled since the last pass began
};

struct BehaviourUpdateEntry
{
    BehaviourUpdateNode* node; // null once withdrawn (the entry is skipped, then compacted away)
    Behaviour* owner;
    BehaviourDirectCall call;
    void* target;
    const void* data;
};

// One execution order's behaviours: those called by the pass, and those enrolled since it began.
struct BehaviourUpdateGroup
{
    std::vector<BehaviourUpdateEntry> active;
    std::vector<BehaviourUpdateEntry> pending;
    uint32_t withdrawnActive = 0; // entries left empty by a withdrawal
    uint32_t withdrawnPending = 0;
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Moves the node to the end of the pending list of its execution order.
    void AddBehaviour(BehaviourUpdateNode& node, int executionOrder);
    // Number of orders with list heads (heads stay once created).
    size_t GetOrderCount() const { return m_Lists.size(); }

protected:
    // Integrates the pending lists, then walks each order's list calling `call` on every owner
    // whose entry has no direct call.
    template <class Call>
    void CommonUpdate(Call call);

    // Drops the entries withdrawn from `active` (the others keep their order) and appends the
    // live pending ones.
    static void IntegrateGroup(BehaviourUpdateGroup& group);

    std::map<int, BehaviourUpdateGroup*> m_Lists;
    // Passes running (a pass may start another from inside a call); the arrays are reshaped only
    // when none runs, so a running walk never sees its array move.
    int m_WalkDepth = 0;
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
