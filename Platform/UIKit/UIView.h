// Views, windows, view controllers and gesture recognizers of the UIKit stand-in: the view tree
// with frames in points, a window with its root view controller, and `safeAreaInsets` (11.0),
// which exists only on systems that have it unless an implementation was installed.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/UIKit/UIGeometry.h"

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

    explicit UIView(CGRect frame = CGRect()) : m_Frame(frame) {}
    const char* ClassName() const override { return "UIView"; }
    bool RespondsToSelector(const char* name) const override;
    static bool InstancesRespondToSelector(const char* name);

    CGRect Frame() const { return m_Frame; }
    void SetFrame(CGRect frame) { m_Frame = frame; }
    CGRect Bounds() const { return CGRect{{0.0, 0.0}, m_Frame.size}; }

    UIView* Superview() const { return m_Superview; }
    const std::vector<NSRef<UIView>>& Subviews() const { return m_Subviews; }
    /// Moves the view here (from any other superview), on top of the others.
    void AddSubview(UIView* view);
    void RemoveFromSuperview();
    /// The window at the root of this view's tree, or null.
    UIWindow* Window() const;

    const std::vector<NSRef<UIGestureRecognizer>>& GestureRecognizers() const { return m_GestureRecognizers; }
    void AddGestureRecognizer(UIGestureRecognizer* recognizer);

    /// Through the slot; without one, reported and zero insets.
    UIEdgeInsets SafeAreaInsets() const;
    static RuntimeMethodSlot<SafeAreaInsetsMethod>& SafeAreaInsetsSlot();

protected:
    ~UIView() override;
    virtual UIWindow* AsWindow() { return nullptr; }

private:
    CGRect m_Frame;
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
    void MakeKeyAndVisible() { m_Visible = true; }
    bool IsKeyWindow() const { return m_Visible; }

protected:
    UIWindow* AsWindow() override { return this; }

private:
    NSRef<UIViewController> m_RootViewController;
    bool m_Visible = false;
};
