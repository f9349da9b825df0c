// Delivers state-machine behaviour messages ("OnStateEnter" and its six siblings) to the
// behaviour scripts attached to the states of a controller. The behaviours are resolved and invoked through a host interface that
// the scripting side provides. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;

namespace quorrel
{
/// The behaviours attached to one (state or state machine identifier, layer) key: count
/// positions from start in the description's index array.
struct StateMachineBehaviourRange
{
    uint32_t id;
    int32_t layerIndex;
    uint32_t start;
    uint32_t count;
};

/// Ranges sorted by (id as unsigned, layer as signed) and the behaviour index of each position.
struct StateMachineBehaviourDescription
{
    dynamic_array<StateMachineBehaviourRange> ranges{kMemAnimation};
    dynamic_array<uint32_t> indices{kMemAnimation};
};
}

/// The behaviour instances of a controller, by instance identifier.
class StateMachineBehaviourVector : public dynamic_array<int32_t>
{
public:
    StateMachineBehaviourVector() : dynamic_array<int32_t>(kMemAnimation) {}
};

/// What the controller playable offers the player, in operation order.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool IsBehaviourSenderEnabled() const = 0;
    virtual const StateMachineBehaviourVector* GetStateMachineBehaviours() const = 0;
    virtual const quorrel::StateMachineBehaviourDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

/// How behaviour instances are found and called: the scripting side implements it.
class IStateMachineBehaviourHost
{
public:
    struct Behaviour
    {
        Object* object = nullptr;
        ScriptingObjectPtr instance = nullptr;
        bool enabled = false;
    };
    virtual ~IStateMachineBehaviourHost() = default;
    /// False when the behaviour is gone or has no managed instance.
    virtual bool Resolve(int32_t instanceID, Behaviour& out) = 0;
    /// The behaviour script's cached method of a method cache slot, or null.
    virtual ScriptingMethodPtr GetCachedMethod(const Behaviour& behaviour, int slot) = 0;
    virtual int GetParameterCount(ScriptingMethodPtr method) = 0;
    /// The managed object of the animator (the first argument of every message).
    virtual ScriptingObjectPtr GetManagedObject(Object* animator) = 0;
    /// Invokes with the behaviour's instance identifier as log context; false when the method
    /// threw (the host has reported the exception).
    virtual bool Invoke(const Behaviour& behaviour, ScriptingMethodPtr method, void** arguments, int argumentCount) = 0;
};

/// Installs the host (null for none: no behaviour then resolves); returns the previous one.
IStateMachineBehaviourHost* SetStateMachineBehaviourHost(IStateMachineBehaviourHost* host);
IStateMachineBehaviourHost* GetStateMachineBehaviourHost();

/// The message bits a state machine sends.
enum StateMachineMessage : uint32_t
{
    kStateEnter = 1,
    kStateExit = 2,
    kStateUpdate = 4,
    kStateMove = 8,
    kStateIK = 16,
    kStateMachineEnter = 32,
    kStateMachineExit = 64,
};

class StateMachineBehaviourPlayer
{
public:
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender) : m_Sender(sender) {}

    /// The animator (context object of messages) and the controller playable's handle.
    void Bind(Object* animator, const HPlayable& controllerPlayable)
    {
        m_Animator = animator;
        m_ControllerPlayable = controllerPlayable;
    }

    /// A state message: arguments (animator, state information by address, layer); keyed by
    /// the state information's first 32-bit word, the state identifier.
    bool SendStateMessage(void* stateInfo, uint32_t stateID, int32_t layerIndex, uint32_t messageBits);
    /// A state-machine message: arguments (animator, state machine identifier).
    bool SendStateMachineMessage(uint32_t stateMachineID, int32_t layerIndex, uint32_t messageBits);
    bool IsBehaviourSenderValid() const { return m_Sender != nullptr && m_Sender->IsValid(); }

private:
    bool Dispatch(uint32_t id, int32_t layerIndex, uint32_t messageBits, void** baseArguments, int baseCount);

    Object* m_Animator = nullptr;
    HPlayable m_ControllerPlayable;
    IStateMachineBehaviourSender* m_Sender;
};

/// The method cache slot of a message bit (22 to 28), -1 for any other value.
int StateMachineMessageSlot(uint32_t messageBits);
