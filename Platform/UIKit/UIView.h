// Views, windows, view controllers and gesture recognizers of the UIKit stand-in: the view tree
// with bounds, centre and an affine transform in points (the frame is derived from them), layout
// passes (`SetNeedsLayout` lays out on the next run-loop turn, `LayoutIfNeeded` at once),
// autoresizing, first-responder state, snapshots, hit testing and the four touch callbacks (passed
// up the tree unless a view handles them), a window with its root view controller (appearance
// callbacks, and the interface turned to an orientation the controller supports), controllers with
// presentation, status-bar, home-indicator and rotation answers, and `safeAreaInsets` (11.0: the
// device profile's insets turned with the interface orientation), which exists only on systems that
// have it unless an implementation was installed. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/UIKit/CGAffineTransform.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGeometry.h"

class UIEvent;
class UIScreen;
class UIView;
class UITouch;
class UIViewController;
class UIWindow;

/// A key of a hardware keyboard going down or up: its HID usage on the keyboard page (41 is
/// escape).
struct UIPress
{
    int64_t keyCode = 0;
};

/// Autoresizing mask bits.
enum UIViewAutoresizing : uint64_t
{
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1,
    UIViewAutoresizingFlexibleWidth = 2,
    UIViewAutoresizingFlexibleRightMargin = 4,
    UIViewAutoresizingFlexibleTopMargin = 8,
    UIViewAutoresizingFlexibleHeight = 16,
    UIViewAutoresizingFlexibleBottomMargin = 32,
};

/// Gesture-recognizer states.
enum UIGestureRecognizerState : int64_t
{
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3, // also "recognized"
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
};

/// A recognizer sees the touches of its view (and of the view's subviews) before the view does.
/// Entering a state from began to ended calls its action (the target's selector).
class UIGestureRecognizer : public NSObject
{
public:
    using Action = std::function<void(UIGestureRecognizer*)>;
    UIGestureRecognizer() = default;
    explicit UIGestureRecognizer(Action action) : m_Action(std::move(action)) {}
    const char* ClassName() const override { return "UIGestureRecognizer"; }

    int64_t State() const { return m_State; }
    void SetState(int64_t state);
    /// Not retained, as the platform's delegates.
    NSObject* Delegate() const { return m_Delegate; }
    void SetDelegate(NSObject* delegate) { m_Delegate = delegate; }
    UIView* View() const { return m_View; }

    virtual void TouchesBegan(const std::vector<UITouch*>&, UIEvent*) {}
    virtual void TouchesMoved(const std::vector<UITouch*>&, UIEvent*) {}
    virtual void TouchesEnded(const std::vector<UITouch*>&, UIEvent*) {}
    virtual void TouchesCancelled(const std::vector<UITouch*>&, UIEvent*) {}

    bool delaysTouchesBegan = true;

private:
    friend class UIView;
    Action m_Action;
    int64_t m_State = UIGestureRecognizerStatePossible;
    NSObject* m_Delegate = nullptr;
    UIView* m_View = nullptr;
};

/// Recognizes a tap: a touch that began and ended (the state goes to ended, then back to possible).
class UITapGestureRecognizer : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    const char* ClassName() const override { return "UITapGestureRecognizer"; }
    void TouchesBegan(const std::vector<UITouch*>&, UIEvent*) override { m_Down = true; }
    void TouchesEnded(const std::vector<UITouch*>&, UIEvent*) override;
    void TouchesCancelled(const std::vector<UITouch*>&, UIEvent*) override { m_Down = false; }

private:
    bool m_Down = false;
};

class UIView : public NSObject
{
public:
    using SafeAreaInsetsMethod = UIEdgeInsets (*)(const UIView* view);

    explicit UIView(CGRect frame = CGRect());
    const char* ClassName() const override { return "UIView"; }
    bool RespondsToSelector(const char* name) const override;
    static bool InstancesRespondToSelector(const char* name);

    /// The bounding box of the bounds turned by the transform about the centre, in the superview.
    CGRect Frame() const;
    /// Centre and bounds size (the platform leaves this undefined for a non-identity transform:
    /// here the bounds take the frame's size then too). The layer's bounds follow.
    void SetFrame(CGRect frame);
    CGRect Bounds() const { return m_Bounds; }
    void SetBounds(CGRect bounds);
    CGPoint Center() const { return m_Center; }
    void SetCenter(CGPoint center) { m_Center = center; }
    CGAffineTransform Transform() const { return m_Transform; }
    void SetTransform(const CGAffineTransform& transform) { m_Transform = transform; }

    /// How the view follows its superview's bounds size (UIViewAutoresizing bits).
    uint64_t AutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(uint64_t mask) { m_AutoresizingMask = mask; }
    bool AutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool value) { m_AutoresizesSubviews = value; }

    /// Marks the view for layout; the pass runs on the next turn of the main run loop.
    void SetNeedsLayout();
    bool NeedsLayout() const { return m_NeedsLayout; }
    /// Lays out this view (when marked) and then its subviews; a controller's view tells its
    /// controller before and after.
    void LayoutIfNeeded();
    /// The view's own layout; by default nothing (autoresizing happens when bounds change).
    virtual void LayoutSubviews() {}
    /// The safe-area insets changed (the interface turned).
    virtual void SafeAreaInsetsDidChange() {}
    /// Every view of the tree under this one (this one first) hears of changed insets.
    void NotifySafeAreaInsetsDidChange();

    /// A plain view of the same frame standing for this view's picture (nothing is drawn).
    NSRef<UIView> SnapshotViewAfterScreenUpdates(bool afterUpdates);
    static bool AreAnimationsEnabled();
    static void SetAnimationsEnabled(bool enabled);

    /// The layer the view draws into: a plain layer, unless a subclass made another kind.
    CALayer* Layer() const { return m_Layer.Get(); }
    /// Pixels per point of the view's drawing; the layer's drawable follows it.
    double ContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(double scale);

    /// The controller whose view this is (not retained), or null.
    UIViewController* ViewController() const { return m_ViewController; }

    /// First-responder state: only views that can become first responder take it; one at a time.
    virtual bool CanBecomeFirstResponder() const { return false; }
    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const { return CurrentFirstResponder() == this; }
    static UIView* CurrentFirstResponder();

    UIView* Superview() const { return m_Superview; }
    const std::vector<NSRef<UIView>>& Subviews() const { return m_Subviews; }
    /// Moves the view here (from any other superview), on top of the others.
    void AddSubview(UIView* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIView* view);
    /// The window at the root of this view's tree, or null.
    UIWindow* Window() const;

    /// The colour behind the view's content (clear by default).
    UIColor BackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(const UIColor& color) { m_BackgroundColor = color; }

    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouchEnabled = enabled; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }

    /// The frontmost visible view under `point` (in this view's coordinates): a subview's hit,
    /// else this view; null when this view is hidden or the point lies outside its bounds.
    UIView* HitTest(CGPoint point);
    /// A point of this view in its window's coordinates (the root's, without a window), and back.
    CGPoint ConvertPointToWindow(CGPoint point) const;
    CGPoint ConvertPointFromWindow(CGPoint point) const;

    /// Touch callbacks with the changed touches and their event; by default each goes to the
    /// superview, as the responder chain passes what a view does not handle.
    virtual void TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event);
    virtual void TouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event);
    virtual void TouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event);
    virtual void TouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event);
    /// Hardware key callbacks; by default each goes to the superview, as touches do.
    virtual void PressesBegan(const std::vector<UIPress>& presses);
    virtual void PressesEnded(const std::vector<UIPress>& presses);

    const std::vector<NSRef<UIGestureRecognizer>>& GestureRecognizers() const { return m_GestureRecognizers; }
    void AddGestureRecognizer(UIGestureRecognizer* recognizer);
    /// Hands a touch change (phase as UITouchPhase: 0 began, 1 moved, 2 stationary, 3 ended,
    /// 4 cancelled) to the recognizers of this view and its superviews, innermost first.
    void OfferTouchesToGestureRecognizers(int phase, const std::vector<UITouch*>& touches, UIEvent* event);

    /// Through the slot; without one, reported and zero insets.
    UIEdgeInsets SafeAreaInsets() const;
    static RuntimeMethodSlot<SafeAreaInsetsMethod>& SafeAreaInsetsSlot();

protected:
    ~UIView() override;
    virtual UIWindow* AsWindow() { return nullptr; }
    /// Asked before the view takes first-responder state; false refuses.
    virtual bool WillBecomeFirstResponder() { return true; }
    virtual void DidBecomeFirstResponder() {}
    /// The first responder leaves.
    virtual void DidResignFirstResponder() {}
    /// For a subclass with its own kind of layer (its constructor); the layer takes the bounds.
    void SetLayer(NSRef<CALayer> layer);

private:
    friend class UIViewController;
    void ResizeSubviews(CGSize oldSize);

    CGRect m_Bounds;
    CGPoint m_Center;
    CGAffineTransform m_Transform;
    uint64_t m_AutoresizingMask = 0;
    bool m_AutoresizesSubviews = true;
    bool m_NeedsLayout = false;
    bool m_LayoutScheduled = false;
    UIViewController* m_ViewController = nullptr;
    NSRef<CALayer> m_Layer;
    double m_ContentScaleFactor = 1.0;
    bool m_Hidden = false;
    UIColor m_BackgroundColor;
    bool m_MultipleTouchEnabled = false;
    bool m_ExclusiveTouch = false;
    UIView* m_Superview = nullptr; // not retained: the superview owns its subviews
    std::vector<NSRef<UIView>> m_Subviews;
    std::vector<NSRef<UIGestureRecognizer>> m_GestureRecognizers;
};

/// What a rotation's controller gets: the transform of the turn, and animations whose completion
/// runs on the next run-loop turn, after the interface turned.
class UIViewControllerTransitionCoordinator : public NSObject
{
public:
    explicit UIViewControllerTransitionCoordinator(const CGAffineTransform& target) : m_Target(target) {}
    const char* ClassName() const override { return "UIViewControllerTransitionCoordinator"; }
    CGAffineTransform TargetTransform() const { return m_Target; }
    /// The animation runs at once (nothing is animated); the completion after the turn.
    void AnimateAlongsideTransition(const std::function<void()>& animation, std::function<void()> completion);
    /// Runs the completions (the rotation does this on the next turn).
    void Complete();

private:
    CGAffineTransform m_Target;
    std::vector<std::function<void()>> m_Completions;
};

class UIViewController : public NSObject
{
public:
    const char* ClassName() const override { return "UIViewController"; }
    bool RespondsToSelector(const char* name) const override;
    UIView* View() const { return m_View.Get(); }
    /// Also makes the view know its controller (a view has one controller at a time).
    void SetView(UIView* view);
    /// Orientation mask, bit 1 << orientation (1 to 4); all four by default.
    virtual uint64_t SupportedInterfaceOrientations() const { return 30; }
    virtual bool ShouldAutorotate() const { return true; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    /// 0 default, 1 light content.
    virtual int64_t PreferredStatusBarStyle() const { return 0; }
    /// Edge bits: 1 top, 2 left, 4 bottom, 8 right.
    virtual uint64_t PreferredScreenEdgesDeferringSystemGestures() const { return 0; }
    virtual bool PrefersHomeIndicatorAutoHidden() const { return false; }
    /// The system asks the answers above again (11.0); counted here.
    void SetNeedsUpdateOfHomeIndicatorAutoHidden() { ++m_HomeIndicatorUpdates; }
    void SetNeedsUpdateOfScreenEdgesDeferringSystemGestures() { ++m_DeferringUpdates; }
    int HomeIndicatorUpdateCount() const { return m_HomeIndicatorUpdates; }
    int DeferringUpdateCount() const { return m_DeferringUpdates; }

    // Appearance and layout callbacks (the platform's own do nothing here).
    virtual void ViewWillAppear(bool animated) {}
    virtual void ViewDidAppear(bool animated) {}
    virtual void ViewWillDisappear(bool animated) {}
    virtual void ViewDidDisappear(bool animated) {}
    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}

    // Rotation callbacks: the transition form (8.0 and newer) and the older pair.
    virtual void ViewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) {}
    virtual void WillRotateToInterfaceOrientation(int64_t orientation, double duration) {}
    virtual void DidRotateFromInterfaceOrientation(int64_t fromOrientation) {}

    /// Presentation: the controller this one presents (its view covers the presenting view's window), and the one presenting it.
    UIViewController* PresentedViewController() const { return m_Presented.Get(); }
    UIViewController* PresentingViewController() const { return m_Presenting; }
    void PresentViewController(UIViewController* controller);
    void DismissViewController();

    /// Turns the interface to the device's orientation when the key window's root controller
    /// allows it.
    static void AttemptRotationToDeviceOrientation();

protected:
    ~UIViewController() override;

private:
    NSRef<UIView> m_View;
    NSRef<UIViewController> m_Presented;
    UIViewController* m_Presenting = nullptr;
    int m_HomeIndicatorUpdates = 0;
    int m_DeferringUpdates = 0;
};

class UIWindow : public UIView
{
public:
    /// A window also tells the application, which shows it on a real screen when it has one.
    explicit UIWindow(CGRect frame);
    const char* ClassName() const override { return "UIWindow"; }

    UIViewController* RootViewController() const { return m_RootViewController.Get(); }
    /// The old controller disappears and the new one appears; its view fills the window, and the
    /// interface turns to an orientation it supports when the current one is not.
    void SetRootViewController(UIViewController* controller);
    /// Shows the window and makes it the one that touches go to.
    void MakeKeyAndVisible();
    bool IsKeyWindow() const { return KeyWindow() == this; }
    /// The window touches go to, or null (not retained: a window leaving clears it).
    static UIWindow* KeyWindow();
    /// The screen the window shows on (null: none).
    UIScreen* Screen() const { return m_Screen.Get(); }
    void SetScreen(UIScreen* screen);

protected:
    ~UIWindow() override;
    UIWindow* AsWindow() override { return this; }

private:
    NSRef<UIViewController> m_RootViewController;
    NSRef<UIScreen> m_Screen;
    bool m_Visible = false;
};
