// Behaviours that connect gestures and the game's registries to step behaviours: a relay of the
// recognised gesture's position, a trigger that completes a step on a gesture, the prefab
// registry's match condition over the scene's holders, and small steps that only answer their
// hooks. Gestures do nothing while the flow manager's interaction is off. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Singletons/Singleton.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Platform/Gestures/TransformGesture.h"

namespace Brelloq
{
class GestureRelay : public Singleton<GestureRelay>
{
    MR_CLASS(GestureRelay, Singleton<GestureRelay>)
public:
    // (x, y) of the recognised gesture, in pixels; none by default.
    mr::Ref<System::Action<float, float>> onGesture;

    void ctor() { Base::ctor(); }
    void Start();
    void OnRecognised(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
};

class GestureStepTrigger : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GestureStepTrigger, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<GameBehaviourBase> target;

    void ctor() { Base::ctor(); }
    // Binds once the flow manager's scene is ready.
    void Awake();
    void Bind();
    void OnGesture(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
};

// Binds the toggle control on its object to its handler (the current value first, then every
// change) once the flow manager's scene is ready.
class ToggleBinding : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ToggleBinding, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Awake();
    void Bind();
    virtual void OnToggle(bool value) {}
};

// The scene's current pick of a prefab registry, with a change event.
class PrefabRegistryHolder : public Singleton<PrefabRegistryHolder>
{
    MR_CLASS(PrefabRegistryHolder, Singleton<PrefabRegistryHolder>)
public:
    mr::Ref<OndrelEngine::GameObject> current;
    mr::Event<System::Action<>> currentChanged;

    void ctor() { Base::ctor(); }
    mr::Ref<OndrelEngine::GameObject> get_Current() { return current; }
    void set_Current(mr::Ref<OndrelEngine::GameObject> value);
    void add_CurrentChanged(mr::Ref<System::Action<>> handler) { currentChanged.Add(handler); }
    void remove_CurrentChanged(mr::Ref<System::Action<>> handler) { currentChanged.Remove(handler); }
};

class PrefabRegistry : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PrefabRegistry, OndrelEngine::MonoBehaviour)
public:
    using ObjectList = System::Collections::Generic::List<mr::Ref<OndrelEngine::GameObject>>;
    mr::Ref<ObjectList> requiredItems;

    void ctor();
    virtual void Setup() {}
    mr::Ref<ObjectList> get_RequiredItems() { return requiredItems; }
};

// Met when a holder of the scene currently holds one of the required items; never before Setup.
class RegistryMatchCondition : public PrefabRegistry
{
    MR_CLASS(RegistryMatchCondition, PrefabRegistry)
public:
    using HolderList = System::Collections::Generic::List<mr::Ref<PrefabRegistryHolder>>;
    mr::Ref<HolderList> holders;
    bool ready;
    // Raised when a holder's pick changes.
    mr::Event<System::Action<>> changed;

    void ctor();
    void Setup() override;
    bool IsMet();
    bool Matches(mr::Ref<OndrelEngine::GameObject> item);
    void OnHolderChanged() { changed.Invoke(); }
};

// Never completes when forced, runs only while idle, and reports a skip as an error.
class IdleStep : public GameBehaviourBase
{
    MR_CLASS(IdleStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    bool CompleteWhenForced() override { return false; }
    bool CanActivate() override { return !get_IsRunning(); }
    void OnSkipped() override;
};

class ReadyStep : public GameBehaviourBase
{
    MR_CLASS(ReadyStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    bool CanActivate() override { return true; }
};

class SilentStep : public GameBehaviourBase
{
    MR_CLASS(SilentStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    bool CanActivate() override { return false; }
};
} // namespace Brelloq
