#include "Platform/UIKit/UIView.h"

#include <algorithm>
#include <cstring>

#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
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

UIWindow::UIWindow(CGRect frame) : UIView(frame)
{
    if (UIApplication* application = UIApplication::SharedApplication())
        application->NoteWindowCreated(this);
}

void UIWindow::SetRootViewController(UIViewController* controller)
{
    m_RootViewController = NSRef<UIViewController>(controller);
}
