// Render-plugin delegates and life-cycle listeners: subscription of only the implemented handlers,
// the array delegate's fan-out, double delivery to a member that subscribed itself, and nothing
// reaching a destroyed delegate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
// Shared by the members of a test, so that it records the order of calls between members as well
// as within one.
std::vector<std::string> g_Calls;

// A member answering only the selectors it was given; every call is recorded with its name.
class Member : public RenderPluginDelegate
{
public:
    Member(std::string name, std::vector<std::string> selectors) : m_Name(std::move(name)), m_Selectors(std::move(selectors)) {}
    // Does not ask the base class: a handler that is overridden below but missing from the list
    // counts as not implemented.
    bool RespondsToSelector(const char* selector) const override
    {
        for (const std::string& s : m_Selectors)
            if (s == selector)
                return true;
        return false;
    }
    void MainDisplayInited(OndrelDisplaySurfaceBase* surface) override
    {
        Note("mainDisplayInited");
        // The base call stores the surface and subscribes the member to the life-cycle
        // notifications. Without it the later checks on the surface and on double delivery would
        // fail.
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        Note("before");
        // Written through the pointer so that a test can see the change arrive in the caller's own
        // parameters.
        params->sampleCount = 2;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { Note("after"); }
    void OnFrameResolved() override { Note("resolved"); }
    void DidFinishLaunching(const NSNotification&) override { Note("didFinishLaunching"); }
    void DidBecomeActive(const NSNotification&) override { Note("didBecomeActive"); }
    void WillTerminate(const NSNotification&) override { Note("willTerminate"); }

private:
    void Note(const char* what) { g_Calls.push_back(m_Name + " " + what); }
    std::string m_Name;
    std::vector<std::string> m_Selectors;
};

class RenderPluginDelegateTest : public ::testing::Test
{
protected:
    // The list is global, so calls from the previous test are dropped here.
    void SetUp() override { g_Calls.clear(); }
    static void Post(const char* name) { NSNotificationCenter::DefaultCenter().PostNotification(name, nullptr); }
};

// Registration asks the listener for each selector and subscribes just those it answers. Calls
// then arrive in the order of posting, and the launch notification, which is not in the list,
// leaves no trace.
TEST_F(RenderPluginDelegateTest, OnlyImplementedHandlersAreSubscribedInTableOrder)
{
    // The selector strings include the trailing colon; without it the comparison in `Member` would
    // not match.
    NSRef<Member> listener = MakeNSRef<Member>("l", std::vector<std::string>{"willTerminate:", "didBecomeActive:"});
    RegisterLifeCycleListener(listener.Get());
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    EXPECT_EQ(center.ObserverCount(listener.Get()), 2u);
    Post(UIApplicationDidFinishLaunchingNotification);
    Post(UIApplicationWillTerminateNotification);
    Post(UIApplicationDidBecomeActiveNotification);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"l willTerminate", "l didBecomeActive"}));

    // An object without the protocol, or implementing nothing, is not registered.
    NSRef<Member> none = MakeNSRef<Member>("n", std::vector<std::string>{});
    RegisterLifeCycleListener(none.Get());
    EXPECT_EQ(center.ObserverCount(none.Get()), 0u);

    // Destroyed: nothing reaches it any more.
    const Member* address = listener.Get();
    listener.Reset();
    EXPECT_EQ(center.ObserverCount(address), 0u);
    g_Calls.clear();
    Post(UIApplicationWillTerminateNotification);
    EXPECT_TRUE(g_Calls.empty());
}

// The array calls a member only if it answers the selector, and passes on the life-cycle
// notifications it has subscribed to, which leave out the launch.
TEST_F(RenderPluginDelegateTest, TheArrayForwardsToRespondingMembersOnlyAndNotTheLaunch)
{
    OndrelDisplaySurfaceBase surface;
    NSRef<RenderPluginArrayDelegate> array = MakeNSRef<RenderPluginArrayDelegate>();
    // Runs with no members set: the array still stores the surface and subscribes itself.
    array->MainDisplayInited(&surface);
    EXPECT_EQ(array->MainDisplaySurface(), &surface);
    EXPECT_EQ(NSNotificationCenter::DefaultCenter().ObserverCount(array.Get()), 5u) << "all but didFinishLaunching:";
    RenderingSurfaceParams params;
    array->OnBeforeMainDisplaySurfaceRecreate(&params);
    Post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(g_Calls.empty()) << "an empty list forwards nothing";

    // Each mainDisplayInited: subscribes again: a fresh array for the fan-out.
    array = MakeNSRef<RenderPluginArrayDelegate>();
    NSRef<Member> resolvedOnly = MakeNSRef<Member>("r", std::vector<std::string>{"onFrameResolved"});
    // Answers the launch as well as the activation, so that the two ways of delivery can be told
    // apart below.
    NSRef<Member> full = MakeNSRef<Member>("f", std::vector<std::string>{"mainDisplayInited:", "onBeforeMainDisplaySurfaceRecreate:",
        "onAfterMainDisplaySurfaceRecreate", "onFrameResolved", "didFinishLaunching:", "didBecomeActive:"});
    // Set before `MainDisplayInited`, otherwise the members would not hear of the display.
    array->SetDelegateArray({NSRef<NSObject>(resolvedOnly.Get()), NSRef<NSObject>(full.Get())});
    array->MainDisplayInited(&surface);
    EXPECT_EQ(full->MainDisplaySurface(), &surface);
    array->OnBeforeMainDisplaySurfaceRecreate(&params);
    EXPECT_EQ(params.sampleCount, 2) << "a member may change the request";
    array->OnAfterMainDisplaySurfaceRecreate();
    array->OnFrameResolved();
    // Calls go member by member in array order, `r` before `f`. The first three handlers skip `r`,
    // which answers `onFrameResolved` alone.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"f mainDisplayInited", "f before", "f after", "r resolved", "f resolved"}));

    // The member subscribed itself on mainDisplayInited: each activation reaches it twice.
    g_Calls.clear();
    // One delivery comes from the member's own subscription and one through the array.
    Post(UIApplicationDidBecomeActiveNotification);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"f didBecomeActive", "f didBecomeActive"}));
    g_Calls.clear();
    Post(UIApplicationDidFinishLaunchingNotification);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"f didFinishLaunching"}) << "directly only: the array does not forward it";

    // Destroying the array and its members leaves nothing subscribed.
    const NSObject* arrayAddress = array.Get();
    // Both addresses serve as lookup keys for the observer counts once the objects are released.
    const NSObject* fullAddress = full.Get();
    // The array goes first, since it was given references to the members.
    array.Reset();
    full.Reset();
    resolvedOnly.Reset();
    EXPECT_EQ(NSNotificationCenter::DefaultCenter().ObserverCount(arrayAddress), 0u);
    EXPECT_EQ(NSNotificationCenter::DefaultCenter().ObserverCount(fullAddress), 0u);
    g_Calls.clear();
    Post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(g_Calls.empty());
}
} // namespace
