// DelegateSourceA and DelegateSourceB: the shared do-nothing handlers that the game's events start
// with, one without arguments and one taking an object; each is made once, on first use, from a
// fixed static method and kept for the run. Main thread.
#pragma once

#include "Game/Behaviours/GenericBehaviourBase.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class DelegateSourceA : public GenericBehaviourBase<OndrelEngine::Transform>
{
    MR_CLASS(DelegateSourceA, GenericBehaviourBase<OndrelEngine::Transform>)
public:
    using Handler = System::Action<>;
    struct Statics
    {
        mr::Ref<Handler> handler;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    static mr::Ref<Handler> get_Handler();
    static void Nothing() {}
};

class DelegateSourceB : public GenericBehaviourBase<OndrelEngine::Transform>
{
    MR_CLASS(DelegateSourceB, GenericBehaviourBase<OndrelEngine::Transform>)
public:
    using Handler = System::Action<mr::Ref<mr::Object>>;
    struct Statics
    {
        mr::Ref<Handler> handler;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    static mr::Ref<Handler> get_Handler();
    static void Nothing(mr::Ref<mr::Object> ignored) { (void)ignored; }
};
} // namespace Brelloq
