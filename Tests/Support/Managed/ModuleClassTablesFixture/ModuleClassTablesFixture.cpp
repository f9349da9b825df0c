/*
 * Implements the message methods of WellFormedBehaviour, which record their integer arguments
 * through ScriptFixture, and describes the attribute and behaviour classes to the managed runtime.
 * The descriptions are split over two assemblies: the base class and the shared attribute go into
 * the animation one, the behaviours built on them into the other.
 */
#include "Tests/Support/Managed/ModuleClassTablesFixture/ModuleClassTablesFixture.h"

#include <string>

#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

using namespace ModuleClassTablesFixture;

namespace
{
// Writes the first number always and the other two only when they are zero or more, so -1 means
// "not passed". State 7 on layer 0 with handle version 3 gives "WellFormedBehaviour.OnStateEnter 7
// 0 3"; without a controller it ends after the 0.
void RecordBehaviour(const char* method, int32_t first, int32_t second = -1, int32_t third = -1)
{
    std::string text = std::string("WellFormedBehaviour.") + method + " " + std::to_string(first);
    for (int32_t value : {second, third})
        if (value >= 0)
            text += " " + std::to_string(value);
    ScriptFixture::Record(text.c_str());
}
} // namespace

void WellFormedBehaviour::OnStateEnter(mr::Ref<Animator>, AnimatorStateInfo info, int32_t layer, AnimatorControllerPlayable controller)
{
    // The controller is identified by its handle's version, which shows that the playable arrived
    // with its contents.
    RecordBehaviour("OnStateEnter", info.m_Name, layer, controller.m_Handle.m_Version);
}

void WellFormedBehaviour::OnStateExit(mr::Ref<Animator>, AnimatorStateInfo info, int32_t layer)
{
    RecordBehaviour("OnStateExit", info.m_Name, layer);
}

void WellFormedBehaviour::OnStateUpdate()
{
    ScriptFixture::Record("WellFormedBehaviour.OnStateUpdate");
}

void WellFormedBehaviour::OnStateMachineEnter(mr::Ref<Animator>, int32_t stateMachine, AnimatorControllerPlayable controller)
{
    RecordBehaviour("OnStateMachineEnter", stateMachine, controller.m_Handle.m_Version);
}

void WellFormedBehaviour::OnStateMachineExit(mr::Ref<Animator>, int32_t stateMachine)
{
    RecordBehaviour("OnStateMachineExit", stateMachine);
}

MR_DESCRIBE(SharedBetweenAnimatorsAttribute, c)
{
    c.Name(kAnimationAssembly, "OndrelEngine", "SharedBetweenAnimatorsAttribute");
}
MR_DESCRIBE(StateMachineBehaviour, c)
{
    c.Name(kAnimationAssembly, "OndrelEngine", "StateMachineBehaviour");
    // Abstract only in the runtime's metadata; the C++ class has no pure virtual method.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnStateEnter, mr::Public);
}

MR_DESCRIBE(WellFormedBehaviour, c)
{
    c.Name(kBehavioursAssembly, "StateBehaviours", "WellFormedBehaviour");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnStateEnter, mr::Public);
    MR_METHOD(c, OnStateExit, mr::Public);
    MR_METHOD(c, OnStateUpdate, mr::Public);
    MR_METHOD(c, OnStateMachineEnter, mr::Public);
    MR_METHOD(c, OnStateMachineExit, mr::Public);
}
// The described methods have empty bodies, so a call to one of them leaves no record.
MR_DESCRIBE(MisshapenBehaviour, c)
{
    c.Name(kBehavioursAssembly, "StateBehaviours", "MisshapenBehaviour");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnStateEnter, mr::Public);
    MR_METHOD(c, OnStateExit, mr::Public);
    MR_METHOD(c, OnStateMove, mr::Public);
    MR_METHOD(c, OnStateMachineExit, mr::Public);
}
MR_DESCRIBE(SharedBehaviour, c)
{
    // The attribute is set on this class alone; the other behaviours described here go without it.
    c.Name(kBehavioursAssembly, "StateBehaviours", "SharedBehaviour").Attr<SharedBetweenAnimatorsAttribute>();
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(PlainSettings, c)
{
    c.Name(kBehavioursAssembly, "StateBehaviours", "PlainSettings");
    MR_CTOR(c, ctor);
}
