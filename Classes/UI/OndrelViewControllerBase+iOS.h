// The shell's view controllers: the base answers the status bar (read once from the Info.plist),
// home indicator, deferred system-gesture edges and autorotation, re-posts its appearance and
// layout callbacks as notifications with the root view controller as object, and gets rotation
// handlers added once (the transition form on 8.0 and newer, the will/did pair before) that tell
// the application controller and the keyboard that the interface turns. Five subclasses fix what
// a root controller allows. Also the listener registration for the eight notifications. Main
// thread only.
#pragma once

#include <cstdint>

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIView.h"

inline constexpr const char* kOndrelViewWillLayoutSubviews = "kOndrelViewWillLayoutSubviews";
inline constexpr const char* kOndrelViewDidLayoutSubviews = "kOndrelViewDidLayoutSubviews";
inline constexpr const char* kOndrelViewWillDisappear = "kOndrelViewWillDisappear";
inline constexpr const char* kOndrelViewDidDisappear = "kOndrelViewDidDisappear";
inline constexpr const char* kOndrelViewWillAppear = "kOndrelViewWillAppear";
inline constexpr const char* kOndrelViewDidAppear = "kOndrelViewDidAppear";
inline constexpr const char* kOndrelInterfaceWillChangeOrientation = "kOndrelInterfaceWillChangeOrientation";
inline constexpr const char* kOndrelInterfaceDidChangeOrientation = "kOndrelInterfaceDidChangeOrientation";

/// Rotation handlers added to a controller class at run time.
using ViewControllerWillRotateHandler = void (*)(UIViewController* self, int64_t toOrientation, double duration);
using ViewControllerDidRotateHandler = void (*)(UIViewController* self, int64_t fromOrientation);
using ViewControllerWillTransitionHandler = void (*)(UIViewController* self, CGSize size, UIViewControllerTransitionCoordinator* coordinator);

class OndrelViewControllerBase : public UIViewController
{
public:
    /// Adds the default rotation handling to this class (the first time only).
    OndrelViewControllerBase();
    const char* ClassName() const override { return "OndrelViewControllerBase"; }
    bool RespondsToSelector(const char* name) const override;

    bool ShouldAutorotate() const override { return true; }
    /// "UIStatusBarHidden", YES when missing; read once per process.
    bool PrefersStatusBarHidden() const override;
    /// 1 for "UIStatusBarStyleLightContent", else 0; read once per process.
    int64_t PreferredStatusBarStyle() const override;
    uint64_t PreferredScreenEdgesDeferringSystemGestures() const override;
    bool PrefersHomeIndicatorAutoHidden() const override;

    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

    /// The handlers added to this class (or the base's), else the platform's own.
    void ViewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) override;
    void WillRotateToInterfaceOrientation(int64_t orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int64_t fromOrientation) override;

protected:
    /// The class the rotation handlers are looked up for first.
    virtual const char* RotationClassName() const { return "OndrelViewControllerBase"; }
};

class OndrelDefaultViewController : public OndrelViewControllerBase
{
public:
    const char* ClassName() const override { return "OndrelDefaultViewController"; }
    /// The engine's autorotation mask; asked while autorotation is off, an assertion failure.
    uint64_t SupportedInterfaceOrientations() const override;
};

/// A controller allowing one orientation, which it reports to the application controller
/// before it appears.
template<int64_t kOrientation>
class OndrelFixedOrientationViewController : public OndrelViewControllerBase
{
public:
    uint64_t SupportedInterfaceOrientations() const override { return uint64_t{1} << kOrientation; }
    void ViewWillAppear(bool animated) override;
};

class OndrelPortraitOnlyViewController : public OndrelFixedOrientationViewController<1>
{
public:
    const char* ClassName() const override { return "OndrelPortraitOnlyViewController"; }
};
class OndrelPortraitUpsideDownOnlyViewController : public OndrelFixedOrientationViewController<2>
{
public:
    const char* ClassName() const override { return "OndrelPortraitUpsideDownOnlyViewController"; }
};
class OndrelLandscapeRightOnlyViewController : public OndrelFixedOrientationViewController<3>
{
public:
    const char* ClassName() const override { return "OndrelLandscapeRightOnlyViewController"; }
};
class OndrelLandscapeLeftOnlyViewController : public OndrelFixedOrientationViewController<4>
{
public:
    const char* ClassName() const override { return "OndrelLandscapeLeftOnlyViewController"; }
};

/// Adds rotation handlers to the named class: the transition handler on 8.0 and newer when one is
/// given, else the will/did pair. A class keeps the handlers it got first.
void AddViewControllerRotationHandling(const char* className, ViewControllerWillRotateHandler willRotate,
    ViewControllerDidRotateHandler didRotate, ViewControllerWillTransitionHandler willTransition);
void AddViewControllerDefaultRotationHandling(const char* className);
/// Forgets the added handlers and the cached status-bar answers (tests: a new process).
void ResetViewControllerState();

/// Listener of the eight notifications; answer RespondsToSelector for the handlers implemented
/// ("viewWillLayoutSubviews:", ..., "interfaceDidChangeOrientation:").
class ViewControllerListener
{
public:
    virtual ~ViewControllerListener() = default;
    virtual void ViewWillLayoutSubviews(const NSNotification&) {}
    virtual void ViewDidLayoutSubviews(const NSNotification&) {}
    virtual void ViewWillDisappear(const NSNotification&) {}
    virtual void ViewDidDisappear(const NSNotification&) {}
    virtual void ViewWillAppear(const NSNotification&) {}
    virtual void ViewDidAppear(const NSNotification&) {}
    virtual void InterfaceWillChangeOrientation(const NSNotification&) {}
    virtual void InterfaceDidChangeOrientation(const NSNotification&) {}
};

/// Observes each notification whose handler the object (an NSObject that is a
/// ViewControllerListener) responds to; anything else is ignored.
void RegisterViewControllerListener(NSObject* object);
/// Removes the object from all eight, registered or not.
void UnregisterViewControllerListener(NSObject* object);
/// Asks the application controller to refresh the orientations its autorotating controller allows.
void RefreshAutorotationOrientations();
