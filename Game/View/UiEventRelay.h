// UiEventRelay: a UI component that carries one parameterless event, Raised, for scene data and
// the UI library's event interfaces to fire (no game code raises it). It starts with one shared
// empty handler, so raising it never finds it empty. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class UiEventRelay : public OndrelEngine::UI::UiComponent
{
    MR_CLASS(UiEventRelay, OndrelEngine::UI::UiComponent)
public:
    mr::Event<System::Action<>> raised;

    struct Statics
    {
        mr::Ref<System::Action<>> emptyHandler;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();

    void add_Raised(mr::Ref<System::Action<>> handler) { raised.Add(handler); }
    void remove_Raised(mr::Ref<System::Action<>> handler) { raised.Remove(handler); }
    void Raise() { raised.Invoke(); }
    // The refresh hook that ObjectUtil::RefreshTextComponent reaches; subclasses override it (the
    // UI base has no refresh of its own to run).
    virtual void Refresh() {}
};
} // namespace Brelloq
