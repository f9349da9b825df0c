// Views, windows, view controllers and gesture recognizers of the UIKit stand-in: the view tree
// with frames in points, hit testing and the four touch callbacks (passed up the tree unless a
// view handles them), a window with its root view controller, and `safeAreaInsets` (11.0),
// which exists only on systems that have it unless an implementation was installed.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/UIKit/UIGeometry.h"

class UIEvent;
class UIScreen;
class UITouch;
class UIWindow;

class UIGestureRecognizer : public NSObject
{
public:
    const char* ClassName() const override { return "UIGestureRecognizer"; }
    bool delaysTouchesBegan = true;
};

class UIView : public NSObject
{
public:
    using SafeAreaInsetsMethod = UIEdgeInsets (*)(const UIView* view);

    explicit UIView(CGRect frame = CGRect());
    const char* ClassName() const override { return "UIView"; }
    bool RespondsToSelector(const char* name) const override;
    static bool InstancesRespondToSelector(const char* name);

    CGRect Frame() const { return m_Frame; }
    /// The layer's bounds follow the frame's size.
    void SetFrame(CGRect frame);
    CGRect Bounds() const { return CGRect{{0.0, 0.0}, m_Frame.size}; }

    /// The layer the view draws into: a plain layer, unless a subclass made another kind.
    CALayer* Layer() const { return m_Layer.Get(); }
    /// Pixels per point of the view's drawing; the layer's drawable follows it.
    double ContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(double scale);

    UIView* Superview() const { return m_Superview; }
    const std::vector<NSRef<UIView>>& Subviews() const { return m_Subviews; }
    /// Moves the view here (from any other superview), on top of the others.
    void AddSubview(UIView* view);
    void RemoveFromSuperview();
    /// The window at the root of this view's tree, or null.
    UIWindow* Window() const;

    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouchEnabled = enabled; }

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

    const std::vector<NSRef<UIGestureRecognizer>>& GestureRecognizers() const { return m_GestureRecognizers; }
    void AddGestureRecognizer(UIGestureRecognizer* recognizer);

    /// Through the slot; without one, reported and zero insets.
    UIEdgeInsets SafeAreaInsets() const;
    static RuntimeMethodSlot<SafeAreaInsetsMethod>& SafeAreaInsetsSlot();

protected:
    ~UIView() override;
    virtual UIWindow* AsWindow() { return nullptr; }
    /// For a subclass with its own kind of layer (its constructor); the layer takes the bounds.
    void SetLayer(NSRef<CALayer> layer);

private:
    CGRect m_Frame;
    NSRef<CALayer> m_Layer;
    double m_ContentScaleFactor = 1.0;
    bool m_Hidden = false;
    bool m_MultipleTouchEnabled = false;
    UIView* m_Superview = nullptr; // not retained: the superview owns its subviews
    std::vector<NSRef<UIView>> m_Subviews;
    std::vector<NSRef<UIGestureRecognizer>> m_GestureRecognizers;
};

class UIViewController : public NSObject
{
public:
    const char* ClassName() const override { return "UIViewController"; }
    UIView* View() const { return m_View.Get(); }
    void SetView(UIView* view) { m_View = NSRef<UIView>(view); }
    /// Orientation mask, bit 1 << orientation (1 to 4); all four by default.
    virtual uint64_t SupportedInterfaceOrientations() const { return 30; }

private:
    NSRef<UIView> m_View;
};

class UIWindow : public UIView
{
public:
    /// A window also tells the application, which shows it on a real screen when it has one.
    explicit UIWindow(CGRect frame);
    const char* ClassName() const override { return "UIWindow"; }

    UIViewController* RootViewController() const { return m_RootViewController.Get(); }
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
