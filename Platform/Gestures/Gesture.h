// The gesture kit's gesture base: a component that receives every pointer change the touch
// manager reports while it is enabled (no hit testing: each gesture sees all pointers) and
// recognises its gesture from them. Its cancelled event, and after it its state-change event, fire
// when a gesture in progress loses a pointer to a cancellation or the gesture is disabled. Main
// thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/Gestures/Pointer.h"
#include "Platform/ManagedRuntime/Corlib/AppDomain.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Gestures
{
// A gesture event: the gesture as sender, and empty arguments.
class GestureEventHandler : public mr::Delegate<void(mr::Ref<mr::Object>, mr::Ref<System::EventArgs>)>
{
    MR_CLASS(GestureEventHandler, MulticastDelegate)
};

class Gesture : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Gesture, OndrelEngine::MonoBehaviour)
public:
    using GestureList = System::Collections::Generic::List<mr::Ref<Gesture>>;
    struct Statics
    {
        // The enabled gestures, in the order they were enabled: the touch manager reports to them.
        mr::Ref<GestureList> enabled;
        mr::Ref<System::EventArgs> emptyArguments;
    };
    MR_STATICS(Statics)
public:
    mr::Event<GestureEventHandler> cancelled;
    // Raised with the cancelled event: the gesture left its progress other than by completing.
    mr::Event<GestureEventHandler> stateChanged;

    void ctor() { Base::ctor(); }
    void add_Cancelled(mr::Ref<GestureEventHandler> handler) { cancelled.Add(handler); }
    void remove_Cancelled(mr::Ref<GestureEventHandler> handler) { cancelled.Remove(handler); }
    void add_StateChanged(mr::Ref<GestureEventHandler> handler) { stateChanged.Add(handler); }
    void remove_StateChanged(mr::Ref<GestureEventHandler> handler) { stateChanged.Remove(handler); }

    // Overrides call the base first (OnEnable) or last (OnDisable).
    virtual void OnEnable();
    virtual void OnDisable();

    virtual void PointerBegan(mr::Ref<Pointer> pointer) {}
    virtual void PointerMoved(mr::Ref<Pointer> pointer) {}
    virtual void PointerEnded(mr::Ref<Pointer> pointer) {}
    virtual void PointerCancelled(mr::Ref<Pointer> pointer) {}

    // The enabled gestures (never null).
    static mr::Ref<GestureList> Enabled();

protected:
    void Raise(const mr::Event<GestureEventHandler>& event);
    // The cancelled event, then the state change.
    void RaiseCancelled()
    {
        Raise(cancelled);
        Raise(stateChanged);
    }
};
} // namespace Gestures
