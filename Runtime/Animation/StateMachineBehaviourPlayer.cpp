/*
 * Turns a message of a state machine into calls on the behaviour scripts attached to that state
 * and layer. The two send methods lay out the arguments and hand them to Dispatch, which finds the
 * key's range by binary search, walks its positions, and resolves and invokes the behaviours
 * through the installed host. The host is a plain global pointer without a lock, so it has to be
 * installed and used on the same thread. Without a host or a sender nothing is called and the
 * result is false.
 */
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
IStateMachineBehaviourHost* g_StateMachineBehaviourHost = nullptr;

// This must match the order in which the ranges are sorted, or the binary search misses keys: (5,
// 1) comes before (5, 2), and both come before (6, 0).
bool BehaviourRangeBefore(const quorrel::StateMachineBehaviourRange& range, uint32_t id, int32_t layerIndex)
{
    return range.id != id ? range.id < id : range.layerIndex < layerIndex;
}
} // namespace

IStateMachineBehaviourHost* SetStateMachineBehaviourHost(IStateMachineBehaviourHost* host)
{
    IStateMachineBehaviourHost* previous = g_StateMachineBehaviourHost;
    g_StateMachineBehaviourHost = host;
    return previous;
}

IStateMachineBehaviourHost* GetStateMachineBehaviourHost()
{
    return g_StateMachineBehaviourHost;
}

int StateMachineMessageSlot(uint32_t messageBits)
{
    // Exactly one of the seven bits: 1 -> 22, 2 -> 23, ... 64 -> 28.
    for (int bit = 0; bit < 7; ++bit)
    {
        if (messageBits == (1u << bit))
            return 22 + bit;
    }
    return -1;
}

bool StateMachineBehaviourPlayer::SendStateMessage(void* stateInfo, uint32_t stateID, int32_t layerIndex, uint32_t messageBits)
{
    IStateMachineBehaviourHost* host = g_StateMachineBehaviourHost;
    ScriptingObjectPtr animator = host != nullptr ? host->GetManagedObject(m_Animator) : nullptr;
    // The fourth element stays free for the controller playable, which Dispatch may append. The
    // layer is passed as the address of this call's parameter, so a callee must not keep it.
    void* arguments[4] = {animator, stateInfo, &layerIndex, nullptr};
    return Dispatch(stateID, layerIndex, messageBits, arguments, 3);
}

bool StateMachineBehaviourPlayer::SendStateMachineMessage(uint32_t stateMachineID, int32_t layerIndex, uint32_t messageBits)
{
    IStateMachineBehaviourHost* host = g_StateMachineBehaviourHost;
    ScriptingObjectPtr animator = host != nullptr ? host->GetManagedObject(m_Animator) : nullptr;
    // The identifier goes to the script as a signed integer, so 0xFFFFFFFF arrives as -1. The
    // layer helps to find the range but is not among the arguments.
    int32_t id = static_cast<int32_t>(stateMachineID);
    void* arguments[4] = {animator, &id, nullptr, nullptr};
    return Dispatch(stateMachineID, layerIndex, messageBits, arguments, 2);
}

bool StateMachineBehaviourPlayer::Dispatch(uint32_t id, int32_t layerIndex, uint32_t messageBits, void** arguments, int baseCount)
{
    IStateMachineBehaviourHost* host = g_StateMachineBehaviourHost;
    if (m_Sender == nullptr || host == nullptr)
        return false;
    const StateMachineBehaviourVector* behaviours = m_Sender->GetStateMachineBehaviours();
    const quorrel::StateMachineBehaviourDescription* description = m_Sender->GetBehaviourDescription();
    if (behaviours == nullptr || description == nullptr)
        return false;

    // The first range not below the key, which must equal it.
    const dynamic_array<quorrel::StateMachineBehaviourRange>& ranges = description->ranges;
    // Ranges below low sort before the key and those from high on do not, so the loop ends at the
    // first candidate, or at size() when there is none.
    size_t low = 0, high = ranges.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (BehaviourRangeBefore(ranges[middle], id, layerIndex))
            low = middle + 1;
        else
            high = middle;
    }
    if (low == ranges.size() || ranges[low].id != id || ranges[low].layerIndex != layerIndex)
        return false;

    const quorrel::StateMachineBehaviourRange& range = ranges[low];
    const int slot = StateMachineMessageSlot(messageBits);
    const int32_t context = m_Animator != nullptr ? m_Animator->GetInstanceID() : 0;
    bool completed = false;
    // The sum is formed in 64 bits so that it cannot wrap: start 4294967295 with count 2 ends at
    // 4294967297.
    for (uint64_t position = range.start; position < uint64_t(range.start) + range.count; ++position)
    {
        // A callback may unbind the animator: stop as soon as the sender turns invalid.
        if (!m_Sender->IsValid())
            return completed;
        // Positions only grow, so one past the index array ends the walk, while a bad behaviour
        // index below skips just that entry.
        if (position >= description->indices.size())
            break;
        const uint32_t index = description->indices[position];
        if (index >= behaviours->size())
            continue;
        IStateMachineBehaviourHost::Behaviour behaviour;
        if (!host->Resolve((*behaviours)[index], behaviour) || !behaviour.enabled)
            continue;
        // The check sits behind Resolve, so an unknown message is reported once for an enabled
        // behaviour and stays silent when nobody would receive it. A value with two bits set, such
        // as 3, counts as unknown.
        if (slot < 0)
        {
            WarningStringObject(Format("Unknow Message ID: %x", messageBits), context);
            continue;
        }
        ScriptingMethodPtr method = host->GetCachedMethod(behaviour, slot);
        if (method == nullptr)
            continue;
        // The count starts afresh for each behaviour, so an appended playable does not carry over.
        // With a base count of 3, a method with four parameters finds the handle in arguments[3].
        int count = baseCount;
        if (host->GetParameterCount(method) == baseCount + 1)
            arguments[count++] = &m_ControllerPlayable;
        // A failed call does not stop the rest; the result is true once at least one method has
        // completed.
        if (host->Invoke(behaviour, method, arguments, count))
            completed = true;
    }
    return completed;
}
