// TapEventSource: the scene's source of single taps. Once per single tap that ends (one touch with
// a tap count of 1 in its ended phase) it raises Tapped with the touch's screen position. The
// handlers are added and removed with the lock-free event accessors. Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class TapEventSource : public Singleton<TapEventSource>
{
    MR_CLASS(TapEventSource, Singleton<TapEventSource>)
public:
    // (screen x, screen y) in pixels.
    using TapHandler = System::Action<float, float>;

    mr::Event<TapHandler> tapped;

    void ctor() { Base::ctor(); }
    void add_Tapped(mr::Ref<TapHandler> handler) { tapped.Add(handler); }
    void remove_Tapped(mr::Ref<TapHandler> handler) { tapped.Remove(handler); }
    // Raises Tapped (when it has handlers) with the position.
    void RaiseTapped(float x, float y) { tapped.Invoke(x, y); }

    // Every frame: a single tap that ended this frame is raised.
    void Update();
};
} // namespace Brelloq
