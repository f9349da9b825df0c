#include "Classes/PluginBase/LifeCycleListener.h"

#include "Platform/UIKit/UIApplication.h"

namespace LifeCycleListenerDetail
{
const SelectorObserverRow<LifeCycleListener> kRows[] = {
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
    ObserveRespondedSelectors(object, LifeCycleListenerDetail::kRows);
}

void UnregisterLifeCycleListener(NSObject* object)
{
    StopObservingSelectors(object, LifeCycleListenerDetail::kRows);
}
