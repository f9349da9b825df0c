/*
 * Implements four steps on top of GameBehaviourBase. The first three do their work in CanActivate
 * and return true even after an error, so the activation goes on to start the usual step.
 * InverseStateLink works in its step body instead: a coroutine that sets the partner's state and
 * then waits for it.
 */
#include "Game/Behaviours/FlowSteps.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void ActiveToggleStep::OnInitialized()
{
    Base::OnInitialized();
    if (!targets)
        targets = mr::New<TargetList>();
    // The fallback is stored in the list itself, so CanActivate needs no special case for an empty
    // one.
    if (targets->get_Count() == 0)
        targets->Add(get_gameObject());
}

bool ActiveToggleStep::CanActivate()
{
    // The list and its count are tested again on each pass, because flipping an object can run
    // code that changes them.
    for (int32_t i = 0; targets && i < targets->get_Count(); ++i)
    {
        mr::Ref<OndrelEngine::GameObject> target = targets->get_Item(i);
        if (IsLive(target))
            ObjectUtil::ToggleActive(target);
        else
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ActiveToggleStep: a target is missing or destroyed"_ms), OndrelEngine::LogContextRef(this));
    }
    return true;
}

bool InteractionLockSwitch::CanActivate()
{
    const bool on = interactionOn;
    // The flag changes before the call: starting from true, the first activation stores false and
    // takes a lock, the next stores true and gives it back.
    interactionOn = !on;
    AppFlowManager::SetInteractionEnabled(!on);
    return true;
}

void InteractableToggleStep::OnInitialized()
{
    Base::OnInitialized();
    // Looked up once at initialisation; a control added to the object later is not picked up.
    control = GetComponent<OndrelEngine::UI::InteractiveControl>();
}

bool InteractableToggleStep::CanActivate()
{
    if (!IsLive(control))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"InteractableToggleStep: no UI control on the object"_ms), OndrelEngine::LogContextRef(this));
        return true;
    }
    control->set_interactionEnabled(!control->get_interactionEnabled());
    return true;
}

void InverseStateLink::Awake()
{
    // Must be set before Initialize, which reads it once to decide on the scene-ready
    // subscription.
    listenToAppFlow = true;
    if (!IsLive(partner))
    {
        partner = nullptr;
        mr::Array<mr::Ref<GameBehaviourBase>> found = GetComponents<GameBehaviourBase>();
        // The search also returns this behaviour, which is passed over so that the link never
        // becomes its own partner.
        for (int32_t i = 0; i < found.get_Length() && !partner; ++i)
            if (found[i].Get().get() != this)
                partner = found[i].Get();
        if (!partner)
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"InverseStateLink: no partner behaviour on "_ms,
                                              ObjectUtil::GetObjectPath(get_transform()))),
                OndrelEngine::LogContextRef(this));
    }
    Initialize();
}

GameBehaviourBase::StepSequence InverseStateLink::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return FollowPartner(mr::Ref<InverseStateLink>(this));
}

mr::Enumerator InverseStateLink::FollowPartner(mr::Ref<InverseStateLink> link)
{
    // Without a partner (reported at wake-up, or destroyed since) the step has nothing to follow.
    mr::Ref<GameBehaviourBase> partner = link->partner;
    if (!IsLive(partner))
        co_return;
    // Starts a step on the partner only when its state really changes; if it is already opposite,
    // the loop below just waits for a step that is still running.
    partner->set_State(!link->get_State());
    // Liveness is tested before each use, since the partner can be destroyed between two frames.
    while (IsLive(partner) && partner->get_IsRunning())
        co_yield nullptr;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ActiveToggleStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ActiveToggleStep");
    MR_FIELD(c, targets, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::InteractionLockSwitch, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "InteractionLockSwitch");
    MR_FIELD(c, interactionOn, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::InteractableToggleStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "InteractableToggleStep");
    MR_FIELD(c, control, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::InverseStateLink, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "InverseStateLink");
    MR_FIELD(c, partner, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}
