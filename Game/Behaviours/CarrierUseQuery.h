// The carrier conditions of the scene set-ups: CarrierUseQuery answers whether a walker among the
// scene's items uses a piece of a carrier (its standing piece left out by default);
// StepDoneCondition whether another behaviour's step counts as done for one of its arguments;
// CarrierEventRelay forwards its carrier's Changed event, and hears the scene-ready event. Main
// thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/World/Carrier.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

namespace Brelloq
{
class CarrierUseQuery : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CarrierUseQuery, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<Carrier> carrier;
    // The first of each walker's owned pieces (the one it stands on) does not count.
    bool skipFirst;
    void ctor()
    {
        skipFirst = true;
        Base::ctor();
    }
    bool IsInUse();
};

class StepDoneCondition : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(StepDoneCondition, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<GameBehaviourBase> target;
    mr::Array<mr::Ref<mr::Object>> arguments;
    void ctor()
    {
        arguments = mr::Array<mr::Ref<mr::Object>>::New(1);
        Base::ctor();
    }
    // False without a target; true when its step counts as done for one of the arguments.
    bool IsMet();
};

class CarrierEventRelay : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CarrierEventRelay, OndrelEngine::MonoBehaviour)
public:
    mr::Event<System::Action<>> relayed;
    mr::Ref<Carrier> carrier;

    struct Statics
    {
        // The text encoding the game's other code encodes texts with (UTF-8).
        mr::Ref<System::Text::Encoding> textEncoding;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }
    // The carrier of the same object, its Changed relayed; the scene-ready event heard. Without a
    // carrier an error and no subscription.
    void WakeUp();
    void Awake() { WakeUp(); }
    void RaiseRelayed() { relayed.Invoke(); }
    void add_Relayed(mr::Ref<System::Action<>> handler) { relayed.Add(handler); }
    void remove_Relayed(mr::Ref<System::Action<>> handler) { relayed.Remove(handler); }
    virtual void OnSceneReady() {}
};
} // namespace Brelloq
