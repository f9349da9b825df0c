/*
 * Decides which render-delegate calls an object receives and passes them on, either to the object
 * itself or through an array delegate to a list of members. A call goes out only if the target is
 * non-null, has the protocol and answers for the selector. MainDisplayInited is the starting
 * point: it stores the surface and subscribes the object to life-cycle notifications, and the
 * destructor ends those subscriptions.
 */
#include "Classes/PluginBase/RenderPluginDelegate.h"

#include <cstring>

namespace RenderPluginDelegateDetail
{
// The array answers for these whatever its members support, since the list can be replaced after
// the array has subscribed. Each member is asked when a call arrives.
const char* const kArrayForwarded[] = {
    "onBeforeMainDisplaySurfaceRecreate:",
    "onAfterMainDisplaySurfaceRecreate",
    "onFrameResolved",
    "didBecomeActive:",
    "willResignActive:",
    "didEnterBackground:",
    "willEnterForeground:",
    "willTerminate:",
};

// The copied references also keep the members alive during the calls. Additions and removals made
// meanwhile count from the next call on.
template<class Call>
void ForEachResponding(const std::vector<NSRef<NSObject>>& delegates, const char* selector, Call call)
{
    // A copy: a member may change the list while it is called.
    const std::vector<NSRef<NSObject>> members = delegates;
    for (const NSRef<NSObject>& member : members)
        if (RenderDelegateResponds(member.Get(), selector))
            call(*AsRenderPluginDelegate(member.Get()));
}
} // namespace RenderPluginDelegateDetail

// NSObject and the protocol are separate bases, so only a dynamic cast can get from one to the
// other. Null gives null.
IRenderPluginDelegate* AsRenderPluginDelegate(NSObject* delegate)
{
    return dynamic_cast<IRenderPluginDelegate*>(delegate);
}

bool RenderDelegateResponds(NSObject* delegate, const char* selector)
{
    // The checks run left to right, so the object is asked about the selector only after it is
    // known to be non-null and to have the protocol.
    return delegate != nullptr && AsRenderPluginDelegate(delegate) != nullptr && delegate->RespondsToSelector(selector);
}

bool RenderPluginDelegate::RespondsToSelector(const char* name) const
{
    // A subclass that handles a life-cycle notification has to answer for its selector as well;
    // overriding the handler alone does not get it subscribed.
    return std::strcmp(name, "mainDisplayInited:") == 0 || NSObject::RespondsToSelector(name);
}

void RenderPluginDelegate::MainDisplayInited(OndrelDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    // Subscribing asks the virtual RespondsToSelector, which in a constructor would not yet reach
    // a subclass's version. By this call the object is complete.
    RegisterLifeCycleListener(this);
}

RenderPluginDelegate::~RenderPluginDelegate()
{
    UnregisterLifeCycleListener(this);
}

bool RenderPluginArrayDelegate::RespondsToSelector(const char* name) const
{
    for (const char* forwarded : RenderPluginDelegateDetail::kArrayForwarded)
        if (std::strcmp(name, forwarded) == 0)
            return true;
    return RenderPluginDelegate::RespondsToSelector(name);
}

void RenderPluginArrayDelegate::MainDisplayInited(OndrelDisplaySurfaceBase* surface)
{
    // The base goes first, so the array has its surface and subscriptions before a member is told.
    RenderPluginDelegate::MainDisplayInited(surface);
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "mainDisplayInited:",
        [surface](IRenderPluginDelegate& d) { d.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The members get the same request in turn, so a later one sees the changes made by an earlier
    // one.
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "onBeforeMainDisplaySurfaceRecreate:",
        [params](IRenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "onAfterMainDisplaySurfaceRecreate",
        [](IRenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "onFrameResolved", [](IRenderPluginDelegate& d) { d.OnFrameResolved(); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const NSNotification& n)
{
    // Arrives through the array's own subscription, made in the base's MainDisplayInited, and is
    // passed on by reference within the call.
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "didBecomeActive:", [&n](IRenderPluginDelegate& d) { d.DidBecomeActive(n); });
}

void RenderPluginArrayDelegate::WillResignActive(const NSNotification& n)
{
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "willResignActive:", [&n](IRenderPluginDelegate& d) { d.WillResignActive(n); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const NSNotification& n)
{
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "didEnterBackground:", [&n](IRenderPluginDelegate& d) { d.DidEnterBackground(n); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const NSNotification& n)
{
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "willEnterForeground:", [&n](IRenderPluginDelegate& d) { d.WillEnterForeground(n); });
}

void RenderPluginArrayDelegate::WillTerminate(const NSNotification& n)
{
    RenderPluginDelegateDetail::ForEachResponding(delegateArray, "willTerminate:", [&n](IRenderPluginDelegate& d) { d.WillTerminate(n); });
}
