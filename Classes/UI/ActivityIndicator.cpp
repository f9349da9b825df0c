/*
 * Shows and hides a single activity indicator, held in one global reference from show to hide.
 * While that reference is set, further requests to show are ignored.
 */
#include "Classes/UI/ActivityIndicator.h"

#include "Platform/UIKit/UIScreen.h"

namespace ActivityIndicatorDetail
{
NSRef<ActivityIndicator> g_Indicator;
}

void ActivityIndicator::Show(UIView* parent)
{
    _parent = NSRef<UIView>(parent);
    if (parent != nullptr)
        parent->AddSubview(this);
    StartAnimating();
}

void ActivityIndicator::LayoutSubviews()
{
    if (_parent)
    {
        // The centre is in the parent's own coordinates: bounds of 320 by 480 give (160, 240).
        const CGRect bounds = _parent->Bounds();
        SetCenter(CGPoint{bounds.size.width / 2.0, bounds.size.height / 2.0});
    }
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return ActivityIndicatorDetail::g_Indicator.Get();
}

void ShowActivityIndicator(UIView* parent, int style)
{
    // A negative style asks for no indicator.
    if (style < 0 || ActivityIndicatorDetail::g_Indicator)
        return;
    NSRef<ActivityIndicator> indicator = MakeNSRef<ActivityIndicator>(style);
    indicator->SetContentScaleFactor(UIScreen::MainScreen()->Scale());
    indicator->Show(parent);
    indicator->SetNeedsLayout();
    ActivityIndicatorDetail::g_Indicator = indicator;
}

void HideActivityIndicator()
{
    // Moving the reference out empties the global first, so Instance answers null during the
    // removal and a second hide does nothing.
    NSRef<ActivityIndicator> indicator = std::move(ActivityIndicatorDetail::g_Indicator);
    if (!indicator)
        return;
    indicator->StopAnimating();
    indicator->RemoveFromSuperview();
}
