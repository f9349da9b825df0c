/*
 * Connects a listener object to the application's life-cycle notifications through one table that
 * pairs selector, notification and handler. Registration walks the table and subscribes the
 * handlers the object responds to; removal walks the same table, so the two cannot drift apart.
 */
#include "Classes/PluginBase/LifeCycleListener.h"

#include "Platform/UIKit/UIApplication.h"

namespace LifeCycleListenerDetail
{
struct Row
{
    const char* selector;
    const char* notification;
    void (LifeCycleListener::*handler)(const NSNotification&);
};
const Row kRows[] = {
    {"didFinishLaunching:", UIApplicationDidFinishLaunchingNotification, &LifeCycleListener::DidFinishLaunching},
    {"didBecomeActive:", UIApplicationDidBecomeActiveNotification, &LifeCycleListener::DidBecomeActive},
    {"willResignActive:", UIApplicationWillResignActiveNotification, &LifeCycleListener::WillResignActive},
    {"didEnterBackground:", UIApplicationDidEnterBackgroundNotification, &LifeCycleListener::DidEnterBackground},
    {"willEnterForeground:", UIApplicationWillEnterForegroundNotification, &LifeCycleListener::WillEnterForeground},
    {"willTerminate:", UIApplicationWillTerminateNotification, &LifeCycleListener::WillTerminate},
};
} // namespace LifeCycleListenerDetail

void RegisterLifeCycleListener(NSObject* object)
{
    // A cast across to an unrelated base class, so it needs the object's real type. Null or an
    // object that is no listener yields null.
    auto* listener = dynamic_cast<LifeCycleListener*>(object);
    if (listener == nullptr)
        return;
    // The handler is called through a member pointer to a virtual method, so a subclass's override
    // runs.
    for (const LifeCycleListenerDetail::Row& row : LifeCycleListenerDetail::kRows)
        if (object->RespondsToSelector(row.selector))
            NSNotificationCenter::DefaultCenter().AddObserver(object, row.notification, nullptr,
                [listener, handler = row.handler](const NSNotification& n) { (listener->*handler)(n); });
}

void UnregisterLifeCycleListener(NSObject* object)
{
    // Removes all six without asking the object. This also runs from a base class destructor,
    // where RespondsToSelector would no longer reach the subclass's answers.
    for (const LifeCycleListenerDetail::Row& row : LifeCycleListenerDetail::kRows)
        NSNotificationCenter::DefaultCenter().RemoveObserver(object, row.notification);
}
