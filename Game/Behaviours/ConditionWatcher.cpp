/*
 * Polls a condition at intervals and tells listeners when its value has changed. Update runs Tick,
 * which either counts the update or calls Evaluate and compares the result with lastValue.
 */
#include "Game/Behaviours/ConditionWatcher.h"

namespace Brelloq
{
void ConditionWatcher::cctor()
{
    StaticsStorage().doNothing = mr::New<System::Action<>>(mr::FromLambda([] {}));
}

void ConditionWatcher::ctor()
{
    changed.Add(S().doNothing);
    // Tick counts up from here to checkInterval before it evaluates. With an interval of 5, 105
    // updates only count and the 106th evaluates; after that it is every 6th.
    frameCounter = -100;
    Base::ctor();
}

void ConditionWatcher::Tick()
{
    if (frameCounter < checkInterval)
    {
        ++frameCounter;
        return;
    }
    frameCounter = 0;
    const bool value = Evaluate();
    if (value == lastValue)
        return;
    // Stored before the event is raised, because the handlers get no argument and a listener
    // reading State must see the new value.
    lastValue = value;
    changed.Invoke();
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IGameCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IGameCondition");
    MR_METHOD(c, add_Changed, mr::Public).Virtual();
    MR_METHOD(c, remove_Changed, mr::Public).Virtual();
    c.Property("State", MR_METHOD(c, get_State, mr::Public).Virtual().Info(), nullptr);
}

MR_DESCRIBE(Brelloq::ConditionWatcher, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConditionWatcher");
    c.Implements<Brelloq::IGameCondition>();
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, checkInterval, mr::Public);
    MR_FIELD(c, lastValue, mr::Private);
    MR_FIELD(c, frameCounter, mr::Private);
    MR_STATIC_FIELD(c, doNothing, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Changed, mr::Public).Virtual();
    MR_METHOD(c, remove_Changed, mr::Public).Virtual();
    c.Property("State", MR_METHOD(c, get_State, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Evaluate, mr::Public).Virtual();
    MR_METHOD(c, Tick, mr::Public);
    MR_METHOD(c, Update, mr::Private);
}
