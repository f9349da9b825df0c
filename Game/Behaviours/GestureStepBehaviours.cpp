/*
 * Connects gestures, a toggle and registry picks to handlers, mostly by subscribing once and then
 * reacting to events. The trigger and the toggle binding wait in Awake for the flow manager's
 * scene-ready event before Bind looks up components, while the relay subscribes directly in Start.
 * A completed gesture then either goes out as screen coordinates or completes a target step.
 * Separately, storing a pick in a holder raises its event, which the match condition passes on;
 * IsMet compares picks only when asked. The descriptions at the end register the types with the
 * managed runtime and mark the fields kept out of stored data.
 */
#include "Game/Behaviours/GestureStepBehaviours.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void GestureRelay::Start()
{
    mr::Ref<Gestures::TransformGesture> gesture = GetComponent<Gestures::TransformGesture>();
    if (IsLive(gesture))
        gesture->add_TransformCompleted(mr::New<Gestures::GestureEventHandler>(mr::Bind<&GestureRelay::OnRecognised>(mr::Ref<GestureRelay>(this))));
}

void GestureRelay::OnRecognised(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    if (!onGesture || !AppFlowManager::IsInteractionEnabled())
        return;
    // A sender of another type casts to null, and the handler then gets the default vector's
    // coordinates. Only x and y are passed on: a centre of (640, 360, 0) arrives as (640, 360).
    mr::Ref<Gestures::TransformGesture> gesture = mr::As<Gestures::TransformGesture>(sender);
    const OndrelEngine::Vector3 at = gesture ? gesture->get_ScreenCenter() : OndrelEngine::Vector3();
    onGesture->Invoke(at.x, at.y);
}

void GestureStepTrigger::Awake()
{
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&GestureStepTrigger::Bind>(mr::Ref<GestureStepTrigger>(this))));
}

void GestureStepTrigger::Bind()
{
    // A live target from scene data wins; otherwise the step on this same object is used.
    if (!IsLive(target))
        target = GetComponent<GameBehaviourBase>();
    mr::Ref<Gestures::TransformGesture> gesture = GetComponent<Gestures::TransformGesture>();
    if (!IsLive(target) || !IsLive(gesture))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"GestureStepTrigger: no step or gesture to bind"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    gesture->add_TransformCompleted(mr::New<Gestures::GestureEventHandler>(mr::Bind<&GestureStepTrigger::OnGesture>(mr::Ref<GestureStepTrigger>(this))));
}

void GestureStepTrigger::OnGesture(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    // The target is tested again because it can be destroyed after Bind. A gesture made while
    // interaction is off is dropped, not kept for later.
    if (AppFlowManager::IsInteractionEnabled() && IsLive(target))
        target->Complete();
}

void ToggleBinding::Awake()
{
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&ToggleBinding::Bind>(mr::Ref<ToggleBinding>(this))));
}

void ToggleBinding::Bind()
{
    mr::Ref<OndrelEngine::UI::CheckToggle> toggle = GetComponent<OndrelEngine::UI::CheckToggle>();
    if (!IsLive(toggle))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ToggleBinding: the object has no toggle"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // OnToggle is virtual, so the bound pointer reaches a subclass's override; the base version
    // does nothing.
    ObjectUtil::BindToggle(toggle, mr::New<System::Action<bool>>(mr::Bind<&ToggleBinding::OnToggle>(mr::Ref<ToggleBinding>(this))));
}

void PrefabRegistryHolder::set_Current(mr::Ref<OndrelEngine::GameObject> value)
{
    // Stored before the event is raised, so a handler that reads current sees the new pick. Equal
    // values are not filtered: storing the same object again raises the event again.
    current = value;
    currentChanged.Invoke();
}

void PrefabRegistry::ctor()
{
    requiredItems = mr::New<ObjectList>();
    Base::ctor();
}

void RegistryMatchCondition::ctor()
{
    // An empty list lets Matches run before Setup and return false.
    holders = mr::New<HolderList>();
    Base::ctor();
}

void RegistryMatchCondition::Setup()
{
    Base::Setup();
    holders = mr::New<HolderList>();
    // Only holders found at this moment are listed and listened to; one created later is not
    // considered.
    mr::Array<mr::Ref<PrefabRegistryHolder>> found = OndrelEngine::Object::FindObjectsOfType<PrefabRegistryHolder>();
    for (int32_t i = 0; i < found.get_Length(); ++i)
    {
        mr::Ref<PrefabRegistryHolder> holder = found[i].Get();
        holders->Add(holder);
        holder->add_CurrentChanged(mr::New<System::Action<>>(mr::Bind<&RegistryMatchCondition::OnHolderChanged>(mr::Ref<RegistryMatchCondition>(this))));
    }
    // Set last, and also when no holder was found; IsMet then runs its loops and returns false.
    ready = true;
}

bool RegistryMatchCondition::Matches(mr::Ref<OndrelEngine::GameObject> item)
{
    for (int32_t i = 0; i < holders->get_Count(); ++i)
    {
        mr::Ref<PrefabRegistryHolder> holder = holders->get_Item(i);
        // Destroyed holders stay in the list and are skipped here. The test for an empty pick
        // keeps a null item from matching a holder that has no pick.
        if (IsLive(holder) && holder->current && holder->current == item)
            return true;
    }
    return false;
}

bool RegistryMatchCondition::IsMet()
{
    if (!ready)
        return false;
    // One match is enough, and an empty list is never met. With required items A, B and picks B,
    // C, A fails against both, then B matches the first holder and the result is true.
    for (int32_t i = 0; i < requiredItems->get_Count(); ++i)
        if (Matches(requiredItems->get_Item(i)))
            return true;
    return false;
}

void IdleStep::OnSkipped()
{
    // CanActivate refuses while a step runs and a forced activation does not complete it, so a
    // skip has to come from an explicit request such as Complete.
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"IdleStep: an idle step was skipped"_ms), mr::Ref<OndrelEngine::Object>(this));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GestureRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GestureRelay");
    // Not part of stored data, so a handler has to be assigned at run time.
    MR_FIELD(c, onGesture, mr::Public).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnRecognised, mr::Private);
}

MR_DESCRIBE(Brelloq::GestureStepTrigger, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GestureStepTrigger");
    MR_FIELD(c, target, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Bind, mr::Public);
    MR_METHOD(c, OnGesture, mr::Private);
}

MR_DESCRIBE(Brelloq::ToggleBinding, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ToggleBinding");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Bind, mr::Public);
    MR_METHOD(c, OnToggle, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::PrefabRegistryHolder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PrefabRegistryHolder");
    // Stored with the scene, so a pick can be present from loading without currentChanged having
    // been raised.
    MR_FIELD(c, current, mr::Public);
    MR_FIELD(c, currentChanged, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Current);
    MR_METHOD(c, add_CurrentChanged, mr::Public);
    MR_METHOD(c, remove_CurrentChanged, mr::Public);
}

MR_DESCRIBE(Brelloq::PrefabRegistry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PrefabRegistry");
    MR_FIELD(c, requiredItems, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Setup, mr::Public).Virtual();
    MR_PROPERTY_GET(c, RequiredItems);
}

MR_DESCRIBE(Brelloq::RegistryMatchCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RegistryMatchCondition");
    MR_FIELD(c, holders, mr::Private).NonSerialized();
    // Kept out of stored data, so a loaded condition stays unmet until Setup runs.
    MR_FIELD(c, ready, mr::Private).NonSerialized();
    MR_FIELD(c, changed, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Setup, mr::Public).Virtual();
    MR_METHOD(c, IsMet, mr::Public);
    MR_METHOD(c, Matches, mr::Public);
    MR_METHOD(c, OnHolderChanged, mr::Private);
}

MR_DESCRIBE(Brelloq::IdleStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IdleStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CompleteWhenForced, mr::Public).Virtual();
    MR_METHOD(c, CanActivate, mr::Public).Virtual();
    MR_METHOD(c, OnSkipped, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ReadyStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ReadyStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::SilentStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SilentStep");
    MR_CTOR(c, ctor);
    // ForceActivate bypasses activationEnabled and activateOnce but not this gate, so the refusal
    // covers forced activations too.
    MR_METHOD(c, CanActivate, mr::Public).Virtual();
}
