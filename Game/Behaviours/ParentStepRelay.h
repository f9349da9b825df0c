// ParentStepRelay: passes the step event of the step behaviour on its parent object on as its own
// Triggered event, and tells whether that step is running. Without a parent step it logs once
// and never raises. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class ParentStepRelay : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ParentStepRelay, OndrelEngine::MonoBehaviour)
public:
    mr::Event<System::Action<>> triggered;
    mr::Ref<GameBehaviourBase> parentStep;

    void ctor() { Base::ctor(); }
    void add_Triggered(mr::Ref<System::Action<>> handler) { triggered.Add(handler); }
    void remove_Triggered(mr::Ref<System::Action<>> handler) { triggered.Remove(handler); }
    void Awake();
    bool IsParentRunning();
    void Raise() { triggered.Invoke(); }
};

// Runs coroutines on an object kept across scene loads.
class CoroutineHost : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CoroutineHost, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Awake();
    void Run(mr::Ref<System::Collections::IEnumerator> routine) { StartCoroutine(routine); }
};

// Activates every listed game object that still exists.
class ActivateObjects : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ActivateObjects, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<System::Collections::Generic::List<mr::Ref<OndrelEngine::GameObject>>> objects;

    void ctor();
    void Run();
};

// Four designer colours; the static getters read those of the current palette.
class ColorPalette : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ColorPalette, OndrelEngine::MonoBehaviour)
public:
    OndrelEngine::Color color1;
    OndrelEngine::Color color2;
    OndrelEngine::Color color3;
    OndrelEngine::Color color4;

    struct Statics
    {
        mr::Ref<ColorPalette> current;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    // The palette becomes current when it wakes and when it is enabled.
    void Awake() { MakeCurrent(); }
    void OnEnable() { MakeCurrent(); }
    void MakeCurrent() { S().current = mr::Ref<ColorPalette>(this); }
    static OndrelEngine::Color get_Color1();
    static OndrelEngine::Color get_Color2();
    static OndrelEngine::Color get_Color3();
    static OndrelEngine::Color get_Color4();
};
} // namespace Brelloq
