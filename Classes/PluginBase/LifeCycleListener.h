// Application life-cycle listeners: an object that implements some of the six handlers (and
// answers RespondsToSelector for them: "didFinishLaunching:", "didBecomeActive:",
// "willResignActive:", "didEnterBackground:", "willEnterForeground:", "willTerminate:") is
// subscribed to the matching application notifications. Subscriptions end when the object is
// destroyed. Main thread only.
#pragma once

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSObject.h"

class LifeCycleListener
{
public:
    virtual ~LifeCycleListener() = default;
    virtual void DidFinishLaunching(const NSNotification&) {}
    virtual void DidBecomeActive(const NSNotification&) {}
    virtual void WillResignActive(const NSNotification&) {}
    virtual void DidEnterBackground(const NSNotification&) {}
    virtual void WillEnterForeground(const NSNotification&) {}
    virtual void WillTerminate(const NSNotification&) {}
};

/// For each handler the object (an NSObject that is a LifeCycleListener) responds to, in the
/// order above, observes its notification with no sender filter; anything else is ignored.
void RegisterLifeCycleListener(NSObject* object);
/// Ends the object's subscriptions to the six notifications.
void UnregisterLifeCycleListener(NSObject* object);
