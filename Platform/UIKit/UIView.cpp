/*
 * Runs the view tree: layout, touch delivery, first responder, windows and the life cycle of
 * controllers. A view holds references to its subviews and recognizers, while the links back up
 * are raw pointers that destructors clear. A new size goes from SetFrame to SetBounds, which
 * resizes the subviews and queues a layout pass on the main run loop. Hooks and actions may change
 * the tree while it is being walked, so several methods work on held references and copied lists.
 */
#include "Platform/UIKit/UIView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
UIWindow* g_KeyWindow = nullptr;
UIView* g_FirstResponder = nullptr; // not retained: a view leaving resigns
bool g_AnimationsEnabled = true;

// The profile's insets of the main screen, turned with the interface.
UIEdgeInsets BuiltInSafeAreaInsets(const UIView*)
{
    return CurrentInterfaceSafeAreaInsets();
}
}

RuntimeMethodSlot<UIView::SafeAreaInsetsMethod>& UIView::SafeAreaInsetsSlot()
{
    static RuntimeMethodSlot<SafeAreaInsetsMethod> slot("11.0", &BuiltInSafeAreaInsets);
    return slot;
}

bool UIView::InstancesRespondToSelector(const char* name)
{
    if (std::strcmp(name, "safeAreaInsets") == 0)
        return SafeAreaInsetsSlot().IsPresent();
    return std::strcmp(name, "addSubview:") == 0 || std::strcmp(name, "removeFromSuperview") == 0 || std::strcmp(name, "frame") == 0;
}

bool UIView::RespondsToSelector(const char* name) const
{
    return InstancesRespondToSelector(name);
}

// The place is stored as bounds and centre, not as a frame: a frame at (10, 20) of 100 x 50
// becomes bounds of 100 x 50 and centre (60, 45).
UIView::UIView(CGRect frame)
    : m_Bounds{{0.0, 0.0}, frame.size}, m_Center{frame.origin.x + frame.size.width / 2.0, frame.origin.y + frame.size.height / 2.0}
{
    SetLayer(MakeNSRef<CALayer>());
}

CGRect UIView::Frame() const
{
    const CGSize size = m_Bounds.size;
    if (CGAffineTransformIsIdentity(m_Transform))
        return CGRect{{m_Center.x - size.width / 2.0, m_Center.y - size.height / 2.0}, size};
    // The transform is applied to the two edges, and the frame is the box around the result. For
    // 100 x 50 centred at (60, 45) and a quarter turn, the edges become (0, 100) and (-50, 0), so
    // the frame is 50 x 100 at (35, -5).
    const CGSize a = CGSizeApplyAffineTransform(CGSize{size.width, 0.0}, m_Transform);
    const CGSize b = CGSizeApplyAffineTransform(CGSize{0.0, size.height}, m_Transform);
    const double w = std::fabs(a.width) + std::fabs(b.width);
    const double h = std::fabs(a.height) + std::fabs(b.height);
    return CGRect{{m_Center.x - w / 2.0, m_Center.y - h / 2.0}, CGSize{w, h}};
}

void UIView::SetLayer(NSRef<CALayer> layer)
{
    m_Layer = std::move(layer);
    // The new layer takes over the view's bounds and, if it is a CAEAGLLayer, the scale set
    // earlier.
    m_Layer->SetBounds(Bounds());
    if (auto* eagl = dynamic_cast<CAEAGLLayer*>(m_Layer.Get()))
        eagl->SetContentsScale(m_ContentScaleFactor);
}

void UIView::SetFrame(CGRect frame)
{
    m_Center = CGPoint{frame.origin.x + frame.size.width / 2.0, frame.origin.y + frame.size.height / 2.0};
    SetBounds(CGRect{m_Bounds.origin, frame.size});
}

void UIView::SetBounds(CGRect bounds)
{
    // Saved before m_Bounds is overwritten, because ResizeSubviews works from the difference. A
    // change of origin alone resizes nothing and asks for no layout.
    const CGSize old = m_Bounds.size;
    m_Bounds = bounds;
    m_Layer->SetBounds(CGRect{{0.0, 0.0}, bounds.size});
    if (old.width != bounds.size.width || old.height != bounds.size.height)
    {
        ResizeSubviews(old);
        SetNeedsLayout();
    }
}

void UIView::ResizeSubviews(CGSize oldSize)
{
    if (!m_AutoresizesSubviews)
        return;
    const double dw = m_Bounds.size.width - oldSize.width;
    const double dh = m_Bounds.size.height - oldSize.height;
    for (const NSRef<UIView>& keep : std::vector<NSRef<UIView>>(m_Subviews))
    {
        const uint64_t mask = keep->m_AutoresizingMask;
        if (mask == 0)
            continue;
        CGRect frame = keep->Frame();
        // Growing wins over moving when both flags are set. If the parent goes from 100 to 140
        // wide, a flexible width gains 40, while a flexible left margin alone shifts the subview
        // right by 40.
        if (mask & UIViewAutoresizingFlexibleWidth)
            frame.size.width += dw;
        else if (mask & UIViewAutoresizingFlexibleLeftMargin)
            frame.origin.x += dw;
        if (mask & UIViewAutoresizingFlexibleHeight)
            frame.size.height += dh;
        else if (mask & UIViewAutoresizingFlexibleTopMargin)
            frame.origin.y += dh;
        keep->SetFrame(frame);
    }
}

void UIView::SetNeedsLayout()
{
    m_NeedsLayout = true;
    if (m_LayoutScheduled)
        return;
    // One queued block serves many requests. It holds the view until it has run, and it clears
    // this flag before the layout so that a request made during the layout queues a new block.
    m_LayoutScheduled = true;
    NSRunLoop::Main().PerformBlock([keep = NSRef<UIView>(this)] {
        keep->m_LayoutScheduled = false;
        keep->LayoutIfNeeded();
    });
}

void UIView::LayoutIfNeeded()
{
    NSRef<UIView> keep(this);
    if (m_NeedsLayout)
    {
        // Cleared first, so that SetNeedsLayout called from LayoutSubviews counts for the next
        // pass instead of being wiped out.
        m_NeedsLayout = false;
        NSRef<UIViewController> controller(m_ViewController);
        if (controller)
            controller->ViewWillLayoutSubviews();
        LayoutSubviews();
        if (controller)
            controller->ViewDidLayoutSubviews();
    }
    // Subviews are visited even when this view needed nothing, since one of them may.
    for (const NSRef<UIView>& subview : std::vector<NSRef<UIView>>(m_Subviews))
        subview->LayoutIfNeeded();
}

void UIView::NotifySafeAreaInsetsDidChange()
{
    NSRef<UIView> keep(this);
    SafeAreaInsetsDidChange();
    for (const NSRef<UIView>& subview : std::vector<NSRef<UIView>>(m_Subviews))
        subview->NotifySafeAreaInsetsDidChange();
}

NSRef<UIView> UIView::SnapshotViewAfterScreenUpdates(bool)
{
    return MakeNSRef<UIView>(Frame());
}

bool UIView::AreAnimationsEnabled()
{
    return g_AnimationsEnabled;
}

void UIView::SetAnimationsEnabled(bool enabled)
{
    g_AnimationsEnabled = enabled;
}

UIView* UIView::CurrentFirstResponder()
{
    return g_FirstResponder;
}

bool UIView::BecomeFirstResponder()
{
    if (!CanBecomeFirstResponder())
        return false;
    if (g_FirstResponder == this)
        return true;
    // The newcomer is asked before the current responder resigns, so a refusal leaves the current
    // one in place.
    if (!WillBecomeFirstResponder())
        return false;
    if (g_FirstResponder != nullptr && !g_FirstResponder->ResignFirstResponder())
        return false;
    g_FirstResponder = this;
    DidBecomeFirstResponder();
    return true;
}

bool UIView::ResignFirstResponder()
{
    if (g_FirstResponder != this)
        return true;
    // Cleared before the hook, which therefore no longer finds this view in
    // CurrentFirstResponder().
    g_FirstResponder = nullptr;
    DidResignFirstResponder();
    return true;
}

void UIView::SetContentScaleFactor(double scale)
{
    m_ContentScaleFactor = scale;
    if (auto* eagl = dynamic_cast<CAEAGLLayer*>(m_Layer.Get()))
        eagl->SetContentsScale(scale);
}

UIView::~UIView()
{
    // Subviews and recognizers can outlive this view through other references, so their links back
    // are cut below. The first responder is dropped without a call to DidResignFirstResponder.
    if (g_FirstResponder == this)
        g_FirstResponder = nullptr;
    for (const NSRef<UIView>& subview : m_Subviews)
        subview->m_Superview = nullptr;
    for (const NSRef<UIGestureRecognizer>& recognizer : m_GestureRecognizers)
        recognizer->m_View = nullptr;
}

void UIView::AddSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
    // Held because leaving the old parent may drop the last reference. A view already in this
    // parent moves to the end of the list, which is the front.
    NSRef<UIView> keep(view);
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(keep);
}

void UIView::RemoveFromSuperview()
{
    UIView* superview = m_Superview;
    if (superview == nullptr)
        return;
    m_Superview = nullptr;
    auto& siblings = superview->m_Subviews;
    // Erasing may drop the last reference to this view: nothing may follow.
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const NSRef<UIView>& v) { return v.Get() == this; });
    if (it != siblings.end())
        siblings.erase(it);
}

void UIView::BringSubviewToFront(UIView* view)
{
    auto it = std::find_if(m_Subviews.begin(), m_Subviews.end(), [view](const NSRef<UIView>& v) { return v.Get() == view; });
    if (it == m_Subviews.end())
        return;
    NSRef<UIView> keep = *it;
    m_Subviews.erase(it);
    m_Subviews.push_back(keep);
}

UIWindow* UIView::Window() const
{
    UIView* view = const_cast<UIView*>(this);
    while (view->m_Superview != nullptr)
        view = view->m_Superview;
    return view->AsWindow();
}

void UIView::AddGestureRecognizer(UIGestureRecognizer* recognizer)
{
    if (recognizer == nullptr)
        return;
    recognizer->m_View = this;
    m_GestureRecognizers.push_back(NSRef<UIGestureRecognizer>(recognizer));
}

void UIView::OfferTouchesToGestureRecognizers(int phase, const std::vector<UITouch*>& touches, UIEvent* event)
{
    // Held for the walk: an action may take the views (and their recognizers) out of the tree.
    std::vector<NSRef<UIGestureRecognizer>> recognizers;
    // The view's own recognizers come first, then those of each ancestor up to the root.
    for (UIView* view = this; view != nullptr; view = view->m_Superview)
        recognizers.insert(recognizers.end(), view->m_GestureRecognizers.begin(), view->m_GestureRecognizers.end());
    for (const NSRef<UIGestureRecognizer>& recognizer : recognizers)
    {
        switch (phase)
        {
        case 0: recognizer->TouchesBegan(touches, event); break;
        // Phases 1 and 2 both count as movement; a value other than 0 to 3 cancels.
        case 1:
        case 2: recognizer->TouchesMoved(touches, event); break;
        case 3: recognizer->TouchesEnded(touches, event); break;
        default: recognizer->TouchesCancelled(touches, event); break;
        }
    }
}

void UIGestureRecognizer::SetState(int64_t state)
{
    m_State = state;
    // States from began to ended run the action; going back to possible does not.
    if (state >= UIGestureRecognizerStateBegan && state <= UIGestureRecognizerStateEnded && m_Action)
    {
        NSRef<UIGestureRecognizer> keep(this);
        Action action = m_Action; // the action may drop this recognizer
        action(this);
    }
}

void UITapGestureRecognizer::TouchesEnded(const std::vector<UITouch*>&, UIEvent*)
{
    if (!m_Down)
        return;
    m_Down = false;
    // The ended state runs the action, and the possible state readies the recognizer again without
    // running it. The caller must hold a reference, since the action may drop this recognizer
    // before the second call; OfferTouchesToGestureRecognizers does so.
    SetState(UIGestureRecognizerStateEnded);
    SetState(UIGestureRecognizerStatePossible);
}

UIEdgeInsets UIView::SafeAreaInsets() const
{
    if (SafeAreaInsetsMethod method = SafeAreaInsetsSlot().Get())
        return method(this);
    NSLog("-[UIView safeAreaInsets]: unrecognized selector sent to instance %p", static_cast<const void*>(this));
    return UIEdgeInsetsZero;
}

UIView* UIView::HitTest(CGPoint point)
{
    const CGSize size = m_Bounds.size;
    // The right and bottom edges are outside: in a view 100 wide, x may be 99.9 but not 100.
    // Returning here also skips the subviews, so those of a hidden view, or parts that stick out
    // of this one, get no touch.
    if (m_Hidden || !(point.x >= 0.0 && point.y >= 0.0 && point.x < size.width && point.y < size.height))
        return nullptr;
    // Starts at the last subview, the frontmost, so that of two overlapping ones the upper gets
    // the touch.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        const CGRect frame = (*it)->Frame();
        if (UIView* hit = (*it)->HitTest(CGPoint{point.x - frame.origin.x, point.y - frame.origin.y}))
            return hit;
    }
    return this;
}

CGPoint UIView::ConvertPointToWindow(CGPoint point) const
{
    // A window's own frame places it on the screen, not inside itself.
    for (const UIView* view = this; view->m_Superview != nullptr; view = view->m_Superview)
    {
        const CGRect frame = view->Frame();
        point.x += frame.origin.x;
        point.y += frame.origin.y;
    }
    return point;
}

CGPoint UIView::ConvertPointFromWindow(CGPoint point) const
{
    // The way up only adds offsets, so taking off the window position of this view's (0, 0)
    // reverses it. If that is (15, 25), the window point (20, 30) becomes (5, 5).
    const CGPoint origin = ConvertPointToWindow(CGPoint());
    return CGPoint{point.x - origin.x, point.y - origin.y};
}

void UIView::TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event)
{
    // By default a touch climbs from parent to parent until a view overrides the method; at the
    // root it is dropped. The other touch and press methods below do the same.
    if (m_Superview != nullptr)
        m_Superview->TouchesBegan(touches, event);
}

void UIView::TouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesMoved(touches, event);
}

void UIView::TouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesEnded(touches, event);
}

void UIView::TouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesCancelled(touches, event);
}

void UIView::PressesBegan(const std::vector<UIPress>& presses)
{
    if (m_Superview != nullptr)
        m_Superview->PressesBegan(presses);
}

void UIView::PressesEnded(const std::vector<UIPress>& presses)
{
    if (m_Superview != nullptr)
        m_Superview->PressesEnded(presses);
}

UIWindow::UIWindow(CGRect frame) : UIView(frame)
{
    if (UIApplication* application = UIApplication::SharedApplication())
        application->NoteWindowCreated(this);
}

UIWindow::~UIWindow()
{
    if (g_KeyWindow == this)
        g_KeyWindow = nullptr;
}

void UIWindow::MakeKeyAndVisible()
{
    m_Visible = true;
    g_KeyWindow = this;
}

UIWindow* UIWindow::KeyWindow()
{
    return g_KeyWindow;
}

void UIWindow::SetRootViewController(UIViewController* controller)
{
    NSRef<UIViewController> old = m_RootViewController;
    // Both controllers are held, since the hooks may release either. Setting the current one again
    // does nothing, so its hooks do not run twice.
    NSRef<UIViewController> next(controller);
    if (old == next)
        return;
    if (old)
    {
        old->ViewWillDisappear(false);
        if (UIView* view = old->View(); view != nullptr && view->Superview() == this)
            view->RemoveFromSuperview();
        old->ViewDidDisappear(false);
    }
    m_RootViewController = next;
    if (!next)
        return;
    // A window without a screen counts as one on the main screen. The turn comes before Bounds()
    // is read below, so the view gets the size that holds after it.
    if (UIScreen::MainScreen() == m_Screen.Get() || !m_Screen)
        TurnInterfaceToSupportedOrientation(next.Get());
    if (UIView* view = next->View())
    {
        AddSubview(view);
        view->SetFrame(Bounds());
    }
    next->ViewWillAppear(false);
    next->ViewDidAppear(false);
}

void UIViewControllerTransitionCoordinator::AnimateAlongsideTransition(const std::function<void()>& animation,
    std::function<void()> completion)
{
    if (animation)
        animation();
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void UIViewControllerTransitionCoordinator::Complete()
{
    std::vector<std::function<void()>> completions;
    // Swapped out first, so a completion added by a running one waits for the next Complete(), and
    // each runs once.
    completions.swap(m_Completions);
    for (const std::function<void()>& completion : completions)
        completion();
}

bool UIViewController::RespondsToSelector(const char* name) const
{
    if (std::strcmp(name, "setNeedsUpdateOfHomeIndicatorAutoHidden") == 0
        || std::strcmp(name, "setNeedsUpdateOfScreenEdgesDeferringSystemGestures") == 0)
        return IsVersionAtLeast(GetDeviceProfile().systemVersion, "11.0");
    return NSObject::RespondsToSelector(name);
}

void UIViewController::SetView(UIView* view)
{
    if (m_View && m_View->m_ViewController == this)
        m_View->m_ViewController = nullptr;
    m_View = NSRef<UIView>(view);
    if (view != nullptr)
    {
        // A view belongs to one controller: taking it leaves the former one without a view. m_View
        // already holds it, so that reset cannot destroy it.
        if (view->m_ViewController != nullptr && view->m_ViewController != this)
            view->m_ViewController->m_View.Reset();
        view->m_ViewController = this;
    }
}

UIViewController::~UIViewController()
{
    // The view and the presented controller may outlive this one, so their raw pointers to it are
    // cleared.
    if (m_View && m_View->m_ViewController == this)
        m_View->m_ViewController = nullptr;
    if (m_Presented)
        m_Presented->m_Presenting = nullptr;
}

void UIViewController::PresentViewController(UIViewController* controller)
{
    if (controller == nullptr || m_Presented)
        return;
    m_Presented = NSRef<UIViewController>(controller);
    controller->m_Presenting = this;
    controller->ViewWillAppear(false);
    // The presented view covers the presenting one's window (when it has one), on top.
    UIWindow* window = m_View ? m_View->Window() : nullptr;
    if (window && controller->View())
    {
        controller->View()->SetFrame(window->Bounds());
        window->AddSubview(controller->View());
    }
    controller->ViewDidAppear(false);
}

void UIViewController::DismissViewController()
{
    // Taken into a local that keeps the controller alive through both hooks and the removal of its
    // view.
    NSRef<UIViewController> presented = std::move(m_Presented);
    if (!presented)
        return;
    presented->ViewWillDisappear(false);
    if (presented->View() && presented->View()->Window())
        presented->View()->RemoveFromSuperview();
    presented->m_Presenting = nullptr;
    presented->ViewDidDisappear(false);
}

void UIViewController::AttemptRotationToDeviceOrientation()
{
    RotateInterfaceToDeviceOrientation();
}

void UIWindow::SetScreen(UIScreen* screen)
{
    // Set this before the root controller: SetRootViewController reads m_Screen while it installs
    // one, and a later change here turns nothing.
    m_Screen = NSRef<UIScreen>(screen);
}
