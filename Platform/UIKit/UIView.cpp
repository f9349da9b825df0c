#include "Platform/UIKit/UIView.h"

#include <algorithm>
#include <cstring>

#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
UIWindow* g_KeyWindow = nullptr;

UIEdgeInsets BuiltInSafeAreaInsets(const UIView*)
{
    return UIEdgeInsetsZero;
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

UIView::UIView(CGRect frame) : m_Frame(frame)
{
    SetLayer(MakeNSRef<CALayer>());
}

void UIView::SetLayer(NSRef<CALayer> layer)
{
    m_Layer = std::move(layer);
    m_Layer->SetBounds(Bounds());
    if (auto* eagl = dynamic_cast<CAEAGLLayer*>(m_Layer.Get()))
        eagl->SetContentsScale(m_ContentScaleFactor);
}

void UIView::SetFrame(CGRect frame)
{
    m_Frame = frame;
    m_Layer->SetBounds(Bounds());
}

void UIView::SetContentScaleFactor(double scale)
{
    m_ContentScaleFactor = scale;
    if (auto* eagl = dynamic_cast<CAEAGLLayer*>(m_Layer.Get()))
        eagl->SetContentsScale(scale);
}

UIView::~UIView()
{
    for (const NSRef<UIView>& subview : m_Subviews)
        subview->m_Superview = nullptr;
}

void UIView::AddSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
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

UIWindow* UIView::Window() const
{
    UIView* view = const_cast<UIView*>(this);
    while (view->m_Superview != nullptr)
        view = view->m_Superview;
    return view->AsWindow();
}

void UIView::AddGestureRecognizer(UIGestureRecognizer* recognizer)
{
    if (recognizer != nullptr)
        m_GestureRecognizers.push_back(NSRef<UIGestureRecognizer>(recognizer));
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
    const CGSize size = m_Frame.size;
    if (m_Hidden || !(point.x >= 0.0 && point.y >= 0.0 && point.x < size.width && point.y < size.height))
        return nullptr;
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        const CGRect frame = (*it)->m_Frame;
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
        point.x += view->m_Frame.origin.x;
        point.y += view->m_Frame.origin.y;
    }
    return point;
}

CGPoint UIView::ConvertPointFromWindow(CGPoint point) const
{
    const CGPoint origin = ConvertPointToWindow(CGPoint());
    return CGPoint{point.x - origin.x, point.y - origin.y};
}

void UIView::TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event)
{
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
    m_RootViewController = NSRef<UIViewController>(controller);
}

void UIWindow::SetScreen(UIScreen* screen)
{
    m_Screen = NSRef<UIScreen>(screen);
}
