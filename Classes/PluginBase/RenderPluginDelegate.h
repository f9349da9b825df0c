// Render-plugin delegates: native plug-ins that render by themselves attach an object with the
// render-delegate protocol as the application controller's render delegate. The shell tells it
// when the main display's surface exists, before (with the request, which it may change) and
// after that surface is recreated, and when a frame was resolved into the screen's buffer. The
// base class keeps the surface and subscribes itself to the life-cycle notifications it handles;
// the array delegate fans every call out to a list of delegates. Optional methods are answered
// by RespondsToSelector ("onBeforeMainDisplaySurfaceRecreate:", "onAfterMainDisplaySurfaceRecreate",
// "onFrameResolved"). Main thread only.
#pragma once

#include <vector>

#include "Classes/PluginBase/LifeCycleListener.h"

struct OndrelDisplaySurfaceBase;
struct RenderingSurfaceParams;

/// The protocol.
class IRenderPluginDelegate : public LifeCycleListener
{
public:
    virtual void MainDisplayInited(OndrelDisplaySurfaceBase* surface) = 0;
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
};

class RenderPluginDelegate : public NSObject, public IRenderPluginDelegate
{
public:
    const char* ClassName() const override { return "RenderPluginDelegate"; }
    bool RespondsToSelector(const char* name) const override;
    /// Keeps the surface (not owned) and subscribes this object to the handlers it implements.
    void MainDisplayInited(OndrelDisplaySurfaceBase* surface) override;
    OndrelDisplaySurfaceBase* MainDisplaySurface() const { return mainDisplaySurface; }

protected:
    /// Ends the subscriptions, so nothing reaches a destroyed delegate.
    ~RenderPluginDelegate() override;

    OndrelDisplaySurfaceBase* mainDisplaySurface = nullptr;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    const char* ClassName() const override { return "RenderPluginArrayDelegate"; }
    bool RespondsToSelector(const char* name) const override;

    const std::vector<NSRef<NSObject>>& DelegateArray() const { return delegateArray; }
    void SetDelegateArray(std::vector<NSRef<NSObject>> delegates) { delegateArray = std::move(delegates); }

    /// The base's, then to every member that responds.
    void MainDisplayInited(OndrelDisplaySurfaceBase* surface) override;
    /// Each goes to every member that responds, in array order.
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const NSNotification& notification) override;
    void WillResignActive(const NSNotification& notification) override;
    void DidEnterBackground(const NSNotification& notification) override;
    void WillEnterForeground(const NSNotification& notification) override;
    void WillTerminate(const NSNotification& notification) override;

private:
    std::vector<NSRef<NSObject>> delegateArray;
};

/// Sends the call to `delegate` when it has the protocol and responds to `selector`.
bool RenderDelegateResponds(NSObject* delegate, const char* selector);
IRenderPluginDelegate* AsRenderPluginDelegate(NSObject* delegate);
