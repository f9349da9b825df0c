// The view-handling side of the application controller: the root view, the choice and swap of
// the root view controller (one autorotating controller, or one fixed controller per
// orientation), the window's content at launch, the game view once the engine runs, the
// orientation changes the engine asks for, and the home-indicator and system-gesture refreshes.
// Main thread only.
#include <cstdlib>
#include <cstring>

#include "Classes/ApplicationShell.h"
#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/OndrelAppController.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OndrelView.h"
#include "Classes/UI/OndrelViewControllerBase+iOS.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/QuartzCore/Transaction.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace ViewHandlingDetail
{
constexpr const char* kSourceFile = "Classes/UI/OndrelAppController+ViewHandling.cpp";

// The line number is a parameter because __LINE__ written in here would report this helper instead
// of the failing check.
void AssertViewHandling(const char* method, const void* object, int line, const char* description)
{
    NSAssertionHandler::CurrentHandler().HandleFailureInMethod(method, object, kSourceFile, line, description);
}

// The platform's intValue of an Info.plist value: a number's integer, a string's leading integer
// (blanks, an optional sign, digits; 0 when there are none), 0 for anything else.
int InfoIntValue(const PropertyListValue& value)
{
    if (value.IsNumber())
    {
        const int64_t n = value.GetInteger();
        return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
    }
    if (value.GetKind() != PropertyListValue::Kind::kString)
        return 0;
    const char* text = value.GetString().c_str();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t n = 0;
    // Once the total passes INT32_MAX it is pinned at INT32_MAX + 1, so a long digit string cannot
    // overflow the 64-bit total. The pin is one above the maximum so that negating it gives
    // exactly INT32_MIN; the final clamp brings the positive case back to INT32_MAX.
    for (; *text >= '0' && *text <= '9'; ++text)
        n = n * 10 + (*text - '0') > INT32_MAX ? int64_t{INT32_MAX} + 1 : n * 10 + (*text - '0');
    if (negative)
        n = -n;
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
}
} // namespace ViewHandlingDetail

::OndrelView* OndrelAppController::OndrelRootView() const
{
    // Yields null when _ondrelView is empty or holds some other kind of UIView, which is why
    // callers test the result before use.
    return dynamic_cast<::OndrelView*>(_ondrelView.Get());
}

NSRef<UIView> OndrelAppController::CreateOndrelView()
{
    return ::OndrelView::InitFromMainScreen();
}

NSRef<UIViewController> OndrelAppController::CreateOndrelViewControllerDefault()
{
    return MakeNSRef<OndrelDefaultViewController>();
}

NSRef<UIViewController> OndrelAppController::CreateOndrelViewControllerForOrientation(int64_t orientation)
{
    // The cases follow UIInterfaceOrientation, where 3 is landscape right and 4 is landscape left.
    // Each controller made here is tied to one orientation; the autorotating one comes from
    // CreateOndrelViewControllerDefault.
    switch (orientation)
    {
        case 1: return MakeNSRef<OndrelPortraitOnlyViewController>();
        case 2: return MakeNSRef<OndrelPortraitUpsideDownOnlyViewController>();
        case 3: return MakeNSRef<OndrelLandscapeRightOnlyViewController>();
        case 4: return MakeNSRef<OndrelLandscapeLeftOnlyViewController>();
        default:
            ViewHandlingDetail::AssertViewHandling("-[OndrelAppController createOndrelViewControllerForOrientation:]", this, __LINE__,
                "bad UIInterfaceOrientation provided");
            return nullptr;
    }
}

// Fixed controllers are created on first use and kept in the table, indexed by orientation, so
// asking for 3 twice returns the same object. The table keeps ownership and the caller gets a
// plain pointer. Slot 0 belongs to the autorotating controller, hence the assertion on 0.
UIViewController* OndrelAppController::CreateRootViewControllerForOrientation(int64_t orientation)
{
    if (orientation == 0)
        ViewHandlingDetail::AssertViewHandling("-[OndrelAppController createRootViewControllerForOrientation:]", this, __LINE__,
            "Bad UIInterfaceOrientation provided");
    if (orientation < 0 || orientation > 4)
        return nullptr; // outside the table (the callers pass converted values)
    NSRef<UIViewController>& slot = _viewControllerForOrientation[orientation];
    if (!slot)
        slot = CreateOndrelViewControllerForOrientation(orientation);
    return slot.Get();
}

// The autorotation request decides the kind of controller: slot 0 when it is set, otherwise the
// fixed controller for the requested orientation after conversion to the 1 to 4 scale.
UIViewController* OndrelAppController::CreateRootViewController()
{
    if (IsAutoRotationRequested())
    {
        if (!_viewControllerForOrientation[0])
            _viewControllerForOrientation[0] = CreateOndrelViewControllerDefault();
        return _viewControllerForOrientation[0].Get();
    }
    return CreateRootViewControllerForOrientation(ToScreenOrientation(GetRequestedOrientation()));
}

UIViewController* OndrelAppController::CreateSecondaryAutorotatingViewController()
{
    if (!_secondaryAutorotatingViewController)
        _secondaryAutorotatingViewController = CreateOndrelViewControllerDefault();
    // The swap makes the spare controller the current autorotating one and keeps the former as the
    // next spare, so repeated calls alternate between two objects. Slot 0 must hold the current
    // one, because CheckOrientationRequest and OrientInterface compare the root controller with
    // it.
    _secondaryAutorotatingViewController.Swap(_viewControllerForOrientation[0]);
    return _viewControllerForOrientation[0].Get();
}

UIViewController* OndrelAppController::TopMostController()
{
    // Follows the chain of presented controllers from the window's root: if A presents B and B
    // presents C, the result is C. Null without a window or a root controller.
    UIViewController* controller = _window ? _window->RootViewController() : nullptr;
    while (controller != nullptr && controller->PresentedViewController() != nullptr)
        controller = controller->PresentedViewController();
    return controller;
}

// The argument is ignored and _rootController is used instead, so that field has to be assigned
// before the call. _ondrelView must already exist, as it is dereferenced without a test.
void OndrelAppController::WillStartWithViewController(UIViewController*)
{
    _ondrelView->SetContentScaleFactor(ScreenScaleFactor(UIScreen::MainScreen()));
    _ondrelView->SetAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    _rootView = _ondrelView;
    if (_rootController)
        _rootController->SetView(_rootView.Get());
}

NSRef<UIView> OndrelAppController::CreateSnapshotView()
{
    // Callers have to accept a null result, which also covers the time before the root view is
    // set.
    if (!g_SystemVersionFlags.ios80orNewer || !_rootView)
        return nullptr;
    return _rootView->SnapshotViewAfterScreenUpdates(true);
}

void OndrelAppController::CreateUI()
{
    if (!_ondrelView)
        ViewHandlingDetail::AssertViewHandling("-[OndrelAppController createUI]", this, __LINE__, "_ondrelView should be inited at this point");
    if (!_window)
        ViewHandlingDetail::AssertViewHandling("-[OndrelAppController createUI]", this, __LINE__, "_window should be inited at this point");
    // Repeats the two conditions as a plain exit, so nothing below touches a null view or window
    // if the assertion handler returns.
    if (!_ondrelView || !_window)
        return;
    _rootController = NSRef<UIViewController>(CreateRootViewController());
    WillStartWithViewController(_rootController.Get());
    if (!_rootView)
        ViewHandlingDetail::AssertViewHandling("-[OndrelAppController createUI]", this, __LINE__, "_rootView  should be inited at this point");
    if (!_rootController)
        ViewHandlingDetail::AssertViewHandling("-[OndrelAppController createUI]", this, __LINE__, "_rootController should be inited at this point");
    _window->MakeKeyAndVisible();
    // Animations stay off for the whole launch phase; ShowGameUI turns them on again as its last
    // step.
    UIView::SetAnimationsEnabled(false);
    ShowSplashScreen(_window.Get());
    // The orientation is read from whichever controller the window has at this moment, not from
    // _rootController, which this method does not install in the window.
    UpdateAppOrientation(CurrentScreenOrientation(_window->RootViewController()));
    const PropertyListValue* style = NSBundle::MainBundle()->ObjectForInfoDictionaryKey("Ondrel_LoadingActivityIndicatorStyle");
    // The fallback of -1 applies only when the key is absent. A value that is present but has no
    // leading number gives 0.
    ShowActivityIndicator(SplashScreen::Instance(), style != nullptr ? ViewHandlingDetail::InfoIntValue(*style) : -1);
}

// Replaces the launch content with the game view. CreateUI must have run first, since the root
// view and root controller installed here are the ones it prepared.
void OndrelAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // A pending request is settled before the surface is recreated and the view is placed, so both
    // follow the controller finally chosen. isEngineStarted is still false here, so
    // OrientInterface skips FinishRendering.
    CheckOrientationRequest();
    if (::OndrelView* view = OndrelRootView())
        view->RecreateRenderingSurface();
    if (_window && _rootView)
    {
        _window->AddSubview(_rootView.Get());
        _window->SetRootViewController(_rootController.Get());
        _window->BringSubviewToFront(_rootView.Get());
    }
    UpdateAppOrientation(CurrentScreenOrientation(_rootController.Get()));
    isEngineStarted = true;
    // The flag covers just this first RepaintFrame and is cleared before the ordinary Repaint
    // below. A paused player skips the first frame but still reaches Repaint.
    repaintWithoutPresent = true;
    if (!ShellEngine().IsPlayerPaused())
        RepaintFrame();
    repaintWithoutPresent = false;
    Repaint();
    UIView::SetAnimationsEnabled(true);
}

void OndrelAppController::TransitionToViewController(UIViewController* controller)
{
    // Holds a reference for the length of the swap, so the controller stays alive while the window
    // and _rootController let go of the old one.
    NSRef<UIViewController> next(controller);
    WillTransitionToViewController(controller, _rootController.Get());
    if (!_window)
        return;
    _window->SetBounds(CGRect{{0.0, 0.0}, {1.0, 1.0}});
    // The shared root view is taken from the old controller before the new one receives it, since
    // a UIKit view should belong to one view controller at a time.
    if (_rootController)
        _rootController->SetView(nullptr);
    _window->SetRootViewController(nullptr);
    // The view's controller went: it is placed in the window again by the new one.
    _window->SetRootViewController(controller);
    _rootController = next;
    if (_rootController)
    {
        _rootController->SetView(_rootView.Get());
        // Adds the view only if installing the controller has not already made it a direct child
        // of the window.
        if (_rootView && _rootView->Superview() != _window.Get())
            _window->AddSubview(_rootView.Get());
    }
    // Restores the full screen size after the temporary 1 by 1 bounds; the root view is then
    // fitted to the window, so this has to come first.
    _window->SetBounds(UIScreen::MainScreen()->Bounds());
    if (_rootView)
    {
        _rootView->SetBounds(_window->Bounds());
        _rootView->SetCenter(_window->Center());
    }
    _window->MakeKeyAndVisible();
    _window->LayoutSubviews();
}

// Records an orientation and runs the view through both rotation steps at once, with 0 as the
// previous orientation. Used where no controller is being swapped.
void OndrelAppController::UpdateAppOrientation(int64_t orientation)
{
    _curOrientation = orientation;
    if (::OndrelView* view = OndrelRootView())
    {
        view->WillRotateToOrientation(orientation, 0);
        view->DidRotate();
    }
}

// First half of a pair: InterfaceDidChangeOrientationFrom must follow so that the view also gets
// DidRotate. _curOrientation already holds the new value when the view is told.
void OndrelAppController::InterfaceWillChangeOrientationTo(int64_t orientation)
{
    const int64_t old = _curOrientation;
    _curOrientation = orientation;
    if (::OndrelView* view = OndrelRootView())
        view->WillRotateToOrientation(orientation, old);
}

void OndrelAppController::InterfaceDidChangeOrientationFrom(int64_t)
{
    if (::OndrelView* view = OndrelRootView())
        view->DidRotate();
}

// Visits the cached controllers as well as the one on screen, so one that is installed later has
// been notified too. Empty slots are skipped, and the spare autorotating controller lives outside
// the table, so it is handled separately.
void OndrelAppController::ExecuteForEveryViewController(const std::function<void(UIViewController*)>& block)
{
    for (const NSRef<UIViewController>& controller : _viewControllerForOrientation)
        if (controller)
            block(controller.Get());
    if (_secondaryAutorotatingViewController)
        block(_secondaryAutorotatingViewController.Get());
}

void OndrelAppController::NotifyHideHomeButtonChange()
{
    // The UIKit call behind this exists only from iOS 11 on.
    if (g_SystemVersionFlags.ios110orNewer)
        ExecuteForEveryViewController([](UIViewController* c) { c->SetNeedsUpdateOfHomeIndicatorAutoHidden(); });
}

void OndrelAppController::NotifyDeferSystemGesturesChange()
{
    if (g_SystemVersionFlags.ios110orNewer)
        ExecuteForEveryViewController([](UIViewController* c) { c->SetNeedsUpdateOfScreenEdgesDeferringSystemGestures(); });
}

void OndrelAppController::ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded()
{
    if (!IsAutoRotationRequested() || !_window)
        return;
    const int64_t orientation = InterfaceOrientationFromCoordinateSpaces(_window->RootViewController());
    // Each orientation is the bit of its own number: orientation 3 tests mask value 8. If the
    // current orientation is still allowed, asking UIKit to rotate is enough; if not, the spare
    // autorotating controller is swapped in.
    if (EnabledAutorotationOrientationMask() & (uint64_t{1} << orientation))
    {
        UIViewController::AttemptRotationToDeviceOrientation();
        return;
    }
    TransitionToViewController(CreateSecondaryAutorotatingViewController());
}

void OndrelAppController::CheckOrientationRequest()
{
    if (!IsOrientationRequestPending())
        return;
    if (IsAutoRotationRequested())
    {
        // Root equal to slot 0 means autorotation is already active and only the allowed
        // orientations may have changed. Otherwise a fixed controller is showing and must be
        // replaced first.
        if (_rootController.Get() == _viewControllerForOrientation[0].Get())
            ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
        else
        {
            TransitionToViewController(CreateRootViewController());
            UIViewController::AttemptRotationToDeviceOrientation();
        }
    }
    else
        OrientInterface(ToScreenOrientation(GetRequestedOrientation()));
    // Cleared after every handled request, including one that led to no change, so the same
    // request is not processed again on the next check.
    ClearOrientationRequest();
}

void OndrelAppController::OrientInterface(int64_t orientation)
{
    // Matching orientation alone is not enough to stop. With the autorotating controller showing
    // orientation 3, a request for 3 still goes on, to replace it with the controller fixed to 3.
    if (orientation == _curOrientation && _rootController.Get() != _viewControllerForOrientation[0].Get())
        return;
    // Rendering is finished before the view is detached and resized below; before the engine
    // starts there is nothing to finish.
    if (isEngineStarted)
        FinishRendering();
    KeyboardDelegate::StartReorientation();
    CATransaction::Begin();
    // Saved first because the next call overwrites _curOrientation.
    const int64_t old = _curOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    SetStatusBarOrientation(orientation);
    CATransaction::Commit();
    KeyboardDelegate::FinishReorientation();
}

void OndrelAppController::OrientOndrel(int64_t orientation)
{
    // OrientInterface has no range check of its own. A value of 5 would get a null controller from
    // the table, and the transition would leave the window without a root controller.
    if (orientation < 1 || orientation > 4)
    {
        NSLog("orientOndrel: orientation %lld is not 1 to 4; refused", static_cast<long long>(orientation));
        return;
    }
    OrientInterface(orientation);
}

void OndrelAppController::RecreateRenderingSurfaceIfNeeded()
{
    if (::OndrelView* view = OndrelRootView())
        view->RecreateRenderingSurfaceIfNeeded();
}

void OndrelAppController::InitializeRenderingViewForAPI(int api)
{
    OndrelRenderingView::InitializeForAPI(api);
}

void OndrelAppController::InitializeKeyboardDelegate()
{
    KeyboardDelegate::Initialize();
}

int GetContentOrientation()
{
    ::OndrelView* view = AppController != nullptr ? AppController->OndrelRootView() : nullptr;
    // Falls back to 1, portrait, when there is no controller, no view or no content orientation
    // yet, so callers never receive 0.
    return view != nullptr && view->ContentOrientation() != 0 ? view->ContentOrientation() : 1;
}

// Free-function entry that forwards to the controller's method of the same name; a call made while
// AppController is null is dropped, not queued.
void NotifyHideHomeButtonChange()
{
    if (AppController != nullptr)
        AppController->NotifyHideHomeButtonChange();
}

void NotifyDeferSystemGesturesChange()
{
    if (AppController != nullptr)
        AppController->NotifyDeferSystemGesturesChange();
}
